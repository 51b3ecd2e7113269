#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

#include "engine/core/Debug.h"
#include "engine/data/Fields.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/render/MeshFilter.h"
#include "tests/support/Fixtures.h"

using namespace engine;
using testsupport::EngineTest;
using testsupport::TempDir;

namespace {

// A flat quad in the XZ plane, centred on the origin, facing up (clockwise seen from above).
std::shared_ptr<Mesh> Quad(float sizeX, float sizeZ) {
    auto m = std::make_shared<Mesh>();
    m->name = "NavTestQuad";
    const float x = sizeX * 0.5f, z = sizeZ * 0.5f;
    m->vertices = {Vector3(-x, 0, -z), Vector3(-x, 0, z), Vector3(x, 0, z), Vector3(x, 0, -z)};
    m->indices = {0, 1, 2, 0, 2, 3};
    return m;
}

int GroundLayer() { return LayerMask::NameToLayer("Ground"); }

class NavigationTest : public EngineTest {
protected:
    void SetUp() override {
        LoadProjectSettings(GLOOPOLIS_SOURCE_DATA_DIR);
        ASSERT_GE(GroundLayer(), 0);
        NavMeshModule::ClearCache();
    }

    GameObject* Floor(std::shared_ptr<const Mesh> mesh, Vector3 position, std::optional<int> layer = std::nullopt) {
        GameObject* o = engine.CreateGameObject("Floor");
        o->layer = layer.value_or(GroundLayer());
        o->AddComponent<MeshFilter>()->mesh = std::move(mesh);
        o->transform().SetPosition(position);
        return o;
    }

    NavMeshAgent* Agent(Vector3 position) {
        GameObject* o = engine.CreateGameObject("Slime");
        o->transform().SetPosition(position);
        return o->AddComponent<NavMeshAgent>();
    }

    static bool OnMesh(const Vector3& p) {
        NavMeshHit hit;
        return NavMesh::SamplePosition(p, hit, 0.02f);
    }
};

// ---------------------------------------------------------------- sampling

TEST_F(NavigationTest, SamplePositionFindsTheFloorAndMissesPointsAwayFromIt) {
    Floor(Quad(10, 10), Vector3(0, 0, 0));
    struct Case {
        Vector3 point;
        float maxDistance;
        bool found;
        float distance;  // expected when found
    };
    const Case cases[] = {
        {Vector3(0, 0, 0), 0.2f, true, 0.0f},       // on the floor
        {Vector3(2, 0, -3), 0.2f, true, 0.0f},
        {Vector3(2, 0.15f, 1), 0.2f, true, 0.15f},  // a little above
        {Vector3(2, 0.3f, 1), 0.2f, false, 0},      // 0.3 above
        {Vector3(2, -0.3f, 1), 0.2f, false, 0},     // 0.3 below
        {Vector3(5.3f, 0, 0), 0.2f, false, 0},      // 0.3 beside the floor's edge
        {Vector3(0, 0, -5.3f), 0.2f, false, 0},
        {Vector3(0, 0, 0), -1.0f, false, 0},        // no negative distances
    };
    for (const Case& c : cases) {
        NavMeshHit hit;
        const bool found = NavMesh::SamplePosition(c.point, hit, c.maxDistance);
        SCOPED_TRACE(testing::Message() << "point " << c.point.x << ", " << c.point.y << ", " << c.point.z);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(hit.hit, c.found);
        if (c.found) {
            EXPECT_NEAR(hit.distance, c.distance, 0.02f);
            EXPECT_NEAR(hit.position.x, c.point.x, 1e-3f);
            EXPECT_NEAR(hit.position.z, c.point.z, 1e-3f);
            EXPECT_NEAR(hit.position.y, 0.0f, 0.02f);  // the surface keeps the floor's height
        } else {
            EXPECT_FALSE(std::isfinite(hit.position.x));
        }
    }
}

TEST_F(NavigationTest, SamplePositionReturnsTheNearestEdgePointAndHonoursTheAreaMask) {
    Floor(Quad(10, 10), Vector3(0, 0, 0));
    NavMeshHit hit;
    ASSERT_TRUE(NavMesh::SamplePosition(Vector3(8, 0, 1), hit, 5.0f));
    // The walkable area keeps agentRadius (0.5) from the outer edge, within about a cell.
    EXPECT_NEAR(hit.position.x, 4.5f, 0.2f);
    EXPECT_NEAR(hit.position.z, 1.0f, 1e-3f);
    EXPECT_NEAR(hit.distance, 8.0f - hit.position.x, 1e-3f);
    EXPECT_FALSE(NavMesh::SamplePosition(Vector3(8, 0, 1), hit, 3.0f));
    // "Anywhere" works and stays cheap however far the point is.
    ASSERT_TRUE(NavMesh::SamplePosition(Vector3(1e7f, 0, 1), hit, Mathf::Infinity));
    EXPECT_NEAR(hit.position.x, 4.5f, 0.2f);
    EXPECT_FALSE(NavMesh::SamplePosition(Vector3(1e7f, 0, 1), hit, 1e6f));

    EXPECT_FALSE(NavMesh::SamplePosition(Vector3(0, 0, 0), hit, 1.0f, 0));       // no area allowed
    EXPECT_TRUE(NavMesh::SamplePosition(Vector3(0, 0, 0), hit, 1.0f, 1 << 0));   // the walkable area
    EXPECT_FALSE(NavMesh::SamplePosition(Vector3(NAN, 0, 0), hit, 1.0f));
}

TEST_F(NavigationTest, OnlyActiveWalkableLayerMeshesCountAndBuildingsCutNoHoles) {
    // A "building" box standing on the floor, on another layer: the floor under it stays walkable.
    GameObject* floor = Floor(Quad(10, 10), Vector3(0, 0, 0));
    auto box = std::make_shared<Mesh>();
    box->vertices = {Vector3(-1, 0, -1), Vector3(-1, 3, -1), Vector3(1, 3, -1), Vector3(1, 0, -1),
                     Vector3(-1, 0, 1),  Vector3(-1, 3, 1),  Vector3(1, 3, 1),  Vector3(1, 0, 1)};
    box->indices = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 1, 5, 6, 1, 6, 2};
    Floor(box, Vector3(0, 0, 0), LayerMask::NameToLayer("Food"));
    Floor(Quad(10, 10), Vector3(50, 0, 0), 0);                 // a floor on the default layer
    GameObject* hidden = Floor(Quad(10, 10), Vector3(0, 0, 50));
    hidden->SetActive(false);

    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition(Vector3(0, 0, 0), hit, 0.2f));
    EXPECT_NEAR(hit.position.y, 0.0f, 0.02f);
    EXPECT_FALSE(NavMesh::SamplePosition(Vector3(0, 3, 0), hit, 0.5f));  // the box top is not walkable
    EXPECT_FALSE(NavMesh::SamplePosition(Vector3(50, 0, 0), hit, 0.2f));
    EXPECT_FALSE(NavMesh::SamplePosition(Vector3(0, 0, 50), hit, 0.2f));

    // Transformed meshes are walked in world space, mirrored ones included.
    floor->transform().SetPosition(Vector3(0, 1, 0));
    GameObject* mirrored = Floor(Quad(4, 4), Vector3(20, 0, 0));
    mirrored->transform().SetLocalScale(Vector3(-2, 1, 1));
    NavMesh::Build();
    EXPECT_TRUE(NavMesh::SamplePosition(Vector3(0, 1, 0), hit, 0.2f));
    EXPECT_TRUE(NavMesh::SamplePosition(Vector3(23, 0, 0), hit, 0.2f));   // 8 wide after scaling
    EXPECT_FALSE(NavMesh::SamplePosition(Vector3(20, 0, 2.8f), hit, 0.2f));
}

TEST_F(NavigationTest, WithoutWalkableMeshesNothingIsFoundAndAgentsStay) {
    Floor(Quad(10, 10), Vector3(0, 0, 0), 0);  // not walkable: default layer
    auto broken = std::make_shared<Mesh>();
    broken->vertices = {Vector3(0, 0, 0), Vector3(1, 0, 0)};
    broken->indices = {0, 1, 7};
    Floor(broken, Vector3(0, 0, 0));
    Floor(nullptr, Vector3(0, 0, 0));  // a filter without a mesh

    LogCapture log;
    NavMeshHit hit;
    EXPECT_FALSE(NavMesh::SamplePosition(Vector3(0, 0, 0), hit, 100.0f));
    EXPECT_FALSE(hit.hit);
    EXPECT_TRUE(log.Contains("past its 2 vertices"));
    EXPECT_TRUE(log.Contains("no walkable meshes"));

    NavMeshAgent* agent = Agent(Vector3(1, 2, 3));
    agent->velocity = Vector3(5, 0, 0);
    Frames(10);
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_EQ(agent->transform().position(), Vector3(1, 2, 3));
    EXPECT_FALSE(agent->Warp(Vector3(0, 0, 0)));
}

// ---------------------------------------------------------------- agents

TEST_F(NavigationTest, AgentDrivenIntoAnEdgeSlidesAlongItAndNeverLeaves) {
    Floor(Quad(10, 10), Vector3(0, 0, 0));
    NavMeshAgent* agent = Agent(Vector3(0, 0.5f, 0));
    const Quaternion facing = Quaternion::Euler(0, 30, 0);
    agent->transform().SetRotation(facing);
    Frames(1);
    ASSERT_TRUE(agent->isOnNavMesh());
    EXPECT_NEAR(agent->transform().position().y, 0.0f, 0.02f);  // dropped onto the surface

    // Mostly into the +x edge: the agent reaches it, then keeps going along it in z.
    agent->velocity = Vector3(6, 0, 1);
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        const Vector3 p = agent->transform().position();
        ASSERT_TRUE(OnMesh(p)) << "frame " << i << " at " << p.x << ", " << p.y << ", " << p.z;
        ASSERT_LE(p.x, 4.6f);
    }
    Vector3 p = agent->transform().position();
    EXPECT_NEAR(p.x, 4.5f, 0.2f);
    EXPECT_NEAR(p.z, 2.0f, 0.05f);  // 2 s at 1 unit/s along the edge: sliding loses no speed
    EXPECT_NEAR(p.y, 0.0f, 0.02f);

    // Straight into the corner: it stops there and stays.
    agent->velocity = Vector3(20, 0, 20);
    Frames(60);
    p = agent->transform().position();
    EXPECT_NEAR(p.x, 4.5f, 0.2f);
    EXPECT_NEAR(p.z, 4.5f, 0.2f);
    EXPECT_TRUE(OnMesh(p));
    EXPECT_TRUE(Quaternion::Dot(agent->transform().rotation(), facing) > 0.99999f);  // never rotated
}

TEST_F(NavigationTest, AgentCrossesBetweenJoinedFloorsAndGoesRoundTheInnerCorner) {
    // An L: a 20 x 10 strip and a 10 x 10 square on its +z side over x in [0, 10].
    Floor(Quad(20, 10), Vector3(0, 0, 0));
    Floor(Quad(10, 10), Vector3(5, 0, 10));
    NavMeshAgent* agent = Agent(Vector3(-8, 0, 0));
    agent->velocity = Vector3(4, 0, 4);
    for (int i = 0; i < 600; ++i) {
        Frames(1);
        const Vector3 p = agent->transform().position();
        ASSERT_TRUE(OnMesh(p)) << "frame " << i;
        ASSERT_FALSE(p.x < -0.1f && p.z > 5.1f) << "cut the corner at frame " << i << ": " << p.x << ", " << p.z;
    }
    const Vector3 p = agent->transform().position();
    EXPECT_NEAR(p.x, 9.5f, 0.2f);  // ended in the far corner of the second floor
    EXPECT_NEAR(p.z, 14.5f, 0.2f);
}

TEST_F(NavigationTest, AgentFollowsTheSurfaceHeightOnARamp) {
    Floor(Quad(10, 10), Vector3(0, 0, 0));
    GameObject* ramp = Floor(Quad(10, 20), Vector3(0, 0, 0));
    // Tilted 10 degrees about x, leaning up towards +z; its middle sits on the floor's far edge.
    ramp->transform().SetRotation(Quaternion::Euler(-10, 0, 0));
    ramp->transform().SetPosition(Vector3(0, 20 * 0.5f * std::sin(10 * Mathf::Deg2Rad), 5 + 10 * std::cos(10 * Mathf::Deg2Rad)));
    NavMeshAgent* agent = Agent(Vector3(0, 0, -2));
    agent->velocity = Vector3(0, 0, 3);
    const float slope = std::tan(10 * Mathf::Deg2Rad);
    for (int i = 0; i < 240; ++i) {
        Frames(1);
        const Vector3 p = agent->transform().position();
        const float expected = p.z <= 5 ? 0.0f : (p.z - 5) * slope;
        ASSERT_NEAR(p.y, expected, 0.1f) << "z " << p.z;
    }
    EXPECT_GT(agent->transform().position().z, 8.0f);  // it did climb
}

// Sets the agent's velocity in its Update, as the game's movement does.
class NavTestDriver : public Component {
public:
    NavMeshAgent* agent = nullptr;
    Vector3 velocity;
    void Update() override { agent->velocity = velocity; }
};

TEST_F(NavigationTest, VelocitySetInAnyUpdateMovesTheAgentInTheSameFrame) {
    Floor(Quad(10, 10), Vector3(0, 0, 0));
    // One driver updated before the agents, one after them.
    auto* early = engine.CreateGameObject("Before")->AddComponent<NavTestDriver>();
    NavMeshAgent* first = Agent(Vector3(-2, 0, 0));
    NavMeshAgent* second = Agent(Vector3(2, 0, 0));
    early->agent = first;
    auto* late = engine.CreateGameObject("After")->AddComponent<NavTestDriver>();
    late->agent = second;
    Frames(1);
    early->velocity = Vector3(0, 0, 6);
    late->velocity = Vector3(0, 0, -6);
    Frames(1);
    EXPECT_NEAR(first->transform().position().z, 0.1f, 1e-4f);
    EXPECT_NEAR(second->transform().position().z, -0.1f, 1e-4f);
}

TEST_F(NavigationTest, DisabledInactiveOrPausedAgentsDoNotMove) {
    Floor(Quad(10, 10), Vector3(0, 0, 0));
    NavMeshAgent* agent = Agent(Vector3(0, 0, 0));
    agent->velocity = Vector3(1, 0, 0);
    Frames(30);
    const float x = agent->transform().position().x;
    EXPECT_NEAR(x, 0.5f, 0.02f);

    agent->SetEnabled(false);
    Frames(30);
    EXPECT_EQ(agent->transform().position().x, x);
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->Warp(Vector3(1, 0, 1)));

    agent->SetEnabled(true);
    agent->gameObject().SetActive(false);
    Frames(30);
    EXPECT_EQ(agent->transform().position().x, x);

    agent->gameObject().SetActive(true);
    engine.time.timeScale = 0;
    Frames(30);
    EXPECT_EQ(agent->transform().position().x, x);

    engine.time.timeScale = 1;
    Frames(30);
    EXPECT_NEAR(agent->transform().position().x, x + 0.5f, 0.02f);
}

TEST_F(NavigationTest, AgentFollowsOutsideMovesAndWarps) {
    Floor(Quad(10, 10), Vector3(0, 0, 0));
    NavMeshAgent* agent = Agent(Vector3(0, 0, 0));
    agent->velocity = Vector3(0, 0, 1);
    Frames(1);

    // Moved by game code (a spawn point above the floor): the agent goes on from there.
    agent->transform().SetPosition(Vector3(-3, 1, -3));
    Frames(60);
    Vector3 p = agent->transform().position();
    EXPECT_NEAR(p.x, -3.0f, 1e-3f);
    EXPECT_NEAR(p.z, -2.0f, 0.05f);
    EXPECT_NEAR(p.y, 0.0f, 0.02f);

    agent->velocity = Vector3::zero();
    EXPECT_TRUE(agent->Warp(Vector3(2, 0.5f, 2)));
    EXPECT_TRUE(Vector3::Approximately(agent->transform().position(), Vector3(2, 0, 2), 0.02f));
    EXPECT_FALSE(agent->Warp(Vector3(40, 0, 40)));  // nowhere near: the agent stays
    EXPECT_TRUE(Vector3::Approximately(agent->transform().position(), Vector3(2, 0, 2), 0.02f));
    EXPECT_TRUE(agent->isOnNavMesh());

    // Moved far off the mesh: not on it, and left alone, with one warning.
    LogCapture log;
    agent->velocity = Vector3(1, 0, 0);
    agent->transform().SetPosition(Vector3(30, 0, 0));
    Frames(5);
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_EQ(agent->transform().position(), Vector3(30, 0, 0));
    EXPECT_EQ(log.Count("is not within"), 1u);
}

// ---------------------------------------------------------------- scenes

TEST_F(NavigationTest, SceneLoadRebuildsTheMeshAndReusesAnIdenticalOne) {
    engine.RegisterScene("NavTestA", [](Engine& e, const Scene&) {
        GameObject* f = e.CreateGameObject("Floor");
        f->layer = GroundLayer();
        f->AddComponent<MeshFilter>()->mesh = Quad(10, 10);
        GameObject* slime = e.CreateGameObject("Slime");
        slime->transform().SetPosition(Vector3(0, 1, 0));
        slime->AddComponent<NavMeshAgent>()->velocity = Vector3(0, 0, 2);
    });
    engine.RegisterScene("NavTestB", [](Engine& e, const Scene&) {
        GameObject* f = e.CreateGameObject("Floor");
        f->layer = GroundLayer();
        f->AddComponent<MeshFilter>()->mesh = Quad(10, 10);
        f->transform().SetPosition(Vector3(100, 0, 0));
    });
    engine.RegisterScene("NavTestEmpty", [](Engine& e, const Scene&) { e.CreateGameObject("Nothing"); });

    LogCapture log;
    engine.LoadSceneNow("NavTestA");
    // The agent created the service while the scene was built, so the mesh exists at load.
    NavMeshModule* module = engine.FindService<NavMeshModule>();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->BuildCount(), 1);
    EXPECT_EQ(log.Count("NavMesh: built 'NavTestA'"), 1u);
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition(Vector3(0, 0, 0), hit, 0.2f));
    EXPECT_FALSE(NavMesh::SamplePosition(Vector3(100, 0, 0), hit, 0.2f));
    Frames(30);
    auto* agent = engine.AllObjects()[1]->GetComponent<NavMeshAgent>();
    ASSERT_NE(agent, nullptr);
    EXPECT_TRUE(Vector3::Approximately(agent->transform().position(), Vector3(0, 0, 1), 0.05f));

    engine.LoadScene("NavTestB");  // at the end of the next frame, as game code does it
    Frames(1);
    EXPECT_FALSE(NavMesh::SamplePosition(Vector3(0, 0, 0), hit, 0.2f));
    EXPECT_TRUE(NavMesh::SamplePosition(Vector3(100, 0, 0), hit, 0.2f));
    EXPECT_EQ(module->BuildCount(), 2);

    engine.LoadSceneNow("NavTestEmpty");
    EXPECT_FALSE(NavMesh::SamplePosition(Vector3(100, 0, 0), hit, 0.2f));

    engine.LoadSceneNow("NavTestA");
    EXPECT_EQ(module->BuildCount(), 2);  // same geometry and settings: built once
    EXPECT_TRUE(log.Contains("'NavTestA' reused the mesh"));
    EXPECT_TRUE(NavMesh::SamplePosition(Vector3(0, 0, 0), hit, 0.2f));

    {
        Engine restarted;  // a new engine (the next run of a test suite) reuses it too
        GameObject* f = restarted.CreateGameObject("Floor");
        f->layer = GroundLayer();
        f->AddComponent<MeshFilter>()->mesh = Quad(10, 10);
        EXPECT_TRUE(NavMesh::SamplePosition(Vector3(0, 0, 0), hit, 0.2f));
        EXPECT_EQ(restarted.Service<NavMeshModule>().BuildCount(), 0);
    }
    EXPECT_TRUE(NavMesh::SamplePosition(Vector3(0, 0, 0), hit, 0.2f));  // back on the first engine
}

class NavigationSceneFileTest : public NavigationTest {
protected:
    TempDir dir;
    int files = 0;
    void SetUp() override {
        NavigationTest::SetUp();
        DataLoader::InstallSceneResolver(engine);
    }
    std::string Scene(const std::string& navigation, const std::string& objects) {
        const std::string settings = navigation.empty() ? "" : "\"settings\": { \"navigation\": " + navigation + " },";
        // A new file each time: loaded documents are cached by path.
        return dir.Write("NavTestScene" + std::to_string(++files) + ".json", "{ \"name\": \"NavTestScene\", " + settings + " \"objects\": [" + objects + "] }")
            .string();
    }
};

TEST_F(NavigationSceneFileTest, SettingsAndAgentsComeFromTheSceneFile) {
    const std::string floor =
        R"({ "name": "Floor", "layer": "Ground", "components": [ { "type": "MeshFilter", "mesh": { "primitive": "plane", "size": [10, 10] } } ] })";
    const std::string slime =
        R"({ "name": "Slime", "position": [0, 0, 0], "components": [ { "type": "NavMeshAgent", "velocity": [2, 0, 0] } ] })";
    engine.Service<NavMeshModule>();

    // No erosion and fine cells: the walkable edge is the floor's own, or up to a cell past it
    // (cells the floor only touches count as walkable).
    engine.LoadSceneNow(Scene(R"({ "agentRadius": 0, "cellSize": 0.1 })", floor + "," + slime));
    NavMeshHit hit;
    ASSERT_TRUE(NavMesh::SamplePosition(Vector3(7, 0, 0), hit, 5.0f));
    EXPECT_GE(hit.position.x, 4.99f);
    EXPECT_LE(hit.position.x, 5.11f);
    EXPECT_TRUE(NavMesh::SamplePosition(Vector3(4.99f, 0, 0), hit, 0.01f));
    EXPECT_FALSE(NavMesh::SamplePosition(Vector3(5.3f, 0, 0), hit, 0.15f));
    Frames(60);
    NavMeshAgent* agent = engine.AllObjects().back()->GetComponent<NavMeshAgent>();
    ASSERT_NE(agent, nullptr);
    EXPECT_NEAR(agent->transform().position().x, 2.0f, 0.05f);  // velocity read from the file

    // A bad value is reported with its place and the default settings are used.
    LogCapture log;
    engine.LoadSceneNow(Scene(R"({ "cellSize": -1 })", floor));
    EXPECT_TRUE(log.Contains("/settings/navigation/cellSize: must be between 0.01 and 10, found -1"));
    EXPECT_TRUE(NavMesh::SamplePosition(Vector3(0, 0, 0), hit, 0.2f));
    ASSERT_TRUE(NavMesh::SamplePosition(Vector3(7, 0, 0), hit, 5.0f));
    EXPECT_NEAR(hit.position.x, 4.5f, 0.2f);  // default radius again
}

TEST(NavigationSettings, BadBlocksAreDataErrorsNamingTheValue) {
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {R"({ "navigation": { "agentSlope": 90 } })", "/settings/navigation/agentSlope: must be between 0 and 89.9, found 90"},
        {R"({ "navigation": { "tileSize": 8 } })", "/settings/navigation/tileSize: must be between 16 and 4096, found 8"},
        {R"({ "navigation": { "agentRadius": "big" } })", "/settings/navigation/agentRadius: expected a number"},
        {R"({ "navigation": { "radius": 1 } })", "/settings/navigation/radius: unknown field 'radius'"},
        {R"({ "navigation": 3 })", "/settings/navigation: expected an object"},
    };
    for (const Case& c : cases) {
        const Json settings = Json::parse(c.json);
        try {
            NavMeshBuildSettings::FromSceneSettings(&settings, "scenes/X.json");
            ADD_FAILURE() << c.json << " was accepted";
        } catch (const DataError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("scenes/X.json: ") + c.message), std::string::npos) << e.what();
        }
    }
    const Json good = Json::parse(R"({ "navigation": { "agentHeight": 1.5, "tileSize": 64 } })");
    const NavMeshBuildSettings s = NavMeshBuildSettings::FromSceneSettings(&good, "x");
    EXPECT_EQ(s.agentHeight, 1.5f);
    EXPECT_EQ(s.tileSize, 64);
    EXPECT_EQ(NavMeshBuildSettings::FromSceneSettings(nullptr, "x").agentRadius, 0.5f);
}

}  // namespace
