// Pedestrians of the road traffic and the creation of a city's traffic: the walk over the people
// graph (turning back only at dead ends), the cheap walk off screen and the animated one on
// screen, and what RoadTraffic makes from spawn points and the real road-user templates.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/data/DataError.h"
#include "engine/core/Core.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "game/city/FoodCar.h"
#include "game/city/FoodHuman.h"
#include "game/city/Nanny.h"
#include "game/city/road/Road.h"
#include "game/city/traffic/Car.h"
#include "game/city/traffic/Pedestrian.h"
#include "game/city/traffic/RoadTraffic.h"
#include "game/city/traffic/RoadUsers.h"
#include "game/city/traffic/SpawnPoint.h"
#include "game/city/traffic/TrafficUnit.h"
#include "tests/support/Fixtures.h"

using engine::Vector3;
using Zelvo::Traffic::Pedestrian;
using Zelvo::Traffic::RoadTraffic;
using Zelvo::Traffic::RoadUsers;
using Zelvo::Traffic::SpawnPoint;

namespace {

// Each test builds its scene in the same order: a people graph and spawn points, then
// RoadTraffic's Create, then StartNanny, and only then frames, because the updater drives just the
// units that exist when it is initialised.
class PedestrianTraffic : public testsupport::EngineTest {
protected:
    // Thirty frames make one simulated second, so distances per frame are speed / 30.
    static constexpr double kDt = 1.0 / 30.0;
    // Null until StartNanny runs. The component belongs to the "Entry" object in the scene, so the
    // pointer is only good while that object lives.
    Nanny* nanny = nullptr;

    // Has to run before a template is built. The random generator is not seeded here, so tests
    // whose outcome could hang on random choices seed it themselves.
    void SetUp() override { engine::LoadProjectSettings(GLOOPOLIS_SOURCE_DATA_DIR); }  // layer names

    // Edges are pairs of indices into `nodes`, and `radius` is shared by all nodes. The road comes
    // back uninitialised: a test that hands it straight to a Pedestrian calls Initialize on it
    // first, while tests going through RoadTraffic leave that out.
    Road* MakeRoad(const char* name, const std::vector<Vector3>& nodes, const std::vector<std::pair<int, int>>& edges,
                   float radius = 0.5f) {
        auto* road = engine::GameObject::Create(name)->AddComponent<Road>();
        for (const Vector3& p : nodes) road->nodes.push_back(Node{p, radius});
        for (auto [a, b] : edges) road->edges.emplace_back(a, b);
        return road;
    }
    RoadUsers* Users() {
        return engine::DataLoader::BuildTemplate(engine, "templates/traffic/RoadUsers", nullptr)->GetComponent<RoadUsers>();
    }
    // Returns the component so that a test can still disable it or deactivate its object before
    // Create looks for spawn points.
    SpawnPoint* Spawn(const Vector3& at, SpawnPoint::SpawnType type = SpawnPoint::SpawnType::Human) {
        engine::GameObject* o = engine::GameObject::Create("Spawn");
        o->transform().SetPosition(at);
        auto* s = o->AddComponent<SpawnPoint>();
        s->type = type;
        return s;
    }
    // Call it after traffic.Create(). Pedestrians made later would not be collected and would
    // stand still.
    void StartNanny() {
        nanny = engine::GameObject::Create("Entry")->AddComponent<Nanny>();
        nanny->Initialize();
    }
    // The node sequence a pedestrian walks for `seconds`, starting with the one it starts at.
    std::vector<int> Walk(Pedestrian* p, double seconds) {
        // Starting with the current node keeps visited.back() valid from the first frame on.
        std::vector<int> visited{p->currentPoint};
        for (int f = 0; f < static_cast<int>(seconds / kDt); ++f) {
            Frames(1, kDt);
            // Only changes are recorded, sampled once a frame. At speed 4 a frame covers about
            // 0.13 units against links of 6, so a hop cannot slip by between two samples.
            if (p->currentPoint != visited.back()) visited.push_back(p->currentPoint);
        }
        return visited;
    }
};

TEST_F(PedestrianTraffic, APedestrianTurnsBackOnlyAtDeadEnds) {
    // A chain 0 - 1 - 2 - 3 with dead ends at 0 and 3: from 1 or 2 a pedestrian always walks on
    // to the node it did not come from, and at 0 and 3 it comes back.
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        // A fixed seed per pass makes every walk repeatable, and four of them vary the random
        // choices.
        engine::Random::InitState(seed);
        Road* road = MakeRoad("People", {{0, 0, 0}, {6, 0, 0}, {12, 0, 0}, {18, 0, 0}}, {{0, 1}, {1, 2}, {2, 3}});
        // About 1.04 units from node 1 at x = 6 and 5 units from node 2 at x = 12, so node 1 is
        // clearly the nearest.
        Spawn(Vector3(7, 0, 0.3f));
        RoadTraffic traffic(road, nullptr, Users());
        traffic.Create();
        StartNanny();
        ASSERT_EQ(traffic.Pedestrians().size(), 1u);
        Pedestrian* p = traffic.Pedestrians()[0];
        EXPECT_EQ(p->currentPoint, 1) << "it starts at the nearest node";
        // Replaces the speed it was created with: 40 s at 4 units/s is about 160 units, or some 26
        // links of 6, which leaves ample slack above the 12 entries required below.
        p->speed = 4;
        const std::vector<int> visited = Walk(p, 40);
        ASSERT_GE(visited.size(), 12u) << "it hardly moved";
        // The first and last entries are skipped because each check needs both the node before and
        // the node after.
        for (size_t i = 1; i + 1 < visited.size(); ++i) {
            SCOPED_TRACE(i);
            const int at = visited[i], from = visited[i - 1], next = visited[i + 1];
            EXPECT_EQ(std::abs(next - at), 1) << "a hop along the chain";
            if (at == 0 || at == 3) EXPECT_EQ(next, from) << "back from a dead end";
            else EXPECT_NE(next, from) << "turned back at a node with two links";
        }
        // The next seed needs an empty scene, otherwise the old spawn point would yield a second
        // pedestrian and the size check would fail. Roots are gathered first and destroyed
        // afterwards, so the object list is not changed while it is walked; children go with their
        // parents.
        std::vector<engine::GameObject*> roots;
        for (engine::GameObject* o : engine.AllObjects())
            if (!o->transform().parent()) roots.push_back(o);
        for (engine::GameObject* o : roots) engine.DestroyImmediate(o);
    }
}

TEST_F(PedestrianTraffic, OffScreenItSlidesStraightToItsTargetWithoutAnimation) {
    engine::Random::InitState(5);
    Road* road = MakeRoad("People", {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}, {{0, 1}, {1, 2}});
    Spawn(Vector3(-2, 0, 0));
    RoadTraffic traffic(road, nullptr, Users());
    traffic.Create();
    StartNanny();
    Pedestrian* p = traffic.Pedestrians()[0];
    Frames(3, kDt);  // no camera: never visible
    EXPECT_FALSE(p->renderer->isVisible());
    EXPECT_FALSE(p->animator->enabled());
    const engine::Quaternion facing = p->transform().rotation();
    const Vector3 before = p->transform().position();
    Frames(10, kDt);
    const Vector3 after = p->transform().position();
    // Ten frames are a third of a second, so the expected distance is speed / 3. Reaching a node
    // and turning a corner in that time would shorten the straight distance, so this also relies
    // on the walk staying on one leg.
    EXPECT_NEAR(Vector3::Distance(before, after), 10 * kDt * p->speed, 1e-3f) << "full speed";
    EXPECT_TRUE(engine::Quaternion::Approximately(p->transform().rotation(), facing)) << "no turning off screen";
    // The target is read after the ten frames, so the directions match only if it stayed the same
    // throughout and the path ran straight at it.
    EXPECT_TRUE(Vector3::Approximately((after - before).normalized(), (p->target - before).normalized(), 1e-3f));
}

TEST_F(PedestrianTraffic, OnScreenItWalksWithItsBobAndStopsAnimatingWhenItLeavesTheView) {
    engine::Random::InitState(6);
    // A closed square gives every node two links, so there are no dead ends and each corner is a
    // 90 degree turn, well above the 30 degrees per frame allowed below.
    Road* road = MakeRoad("People", {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}, {{0, 1}, {1, 2}, {2, 3}, {3, 0}});
    Spawn(Vector3(-1, 0, 0));
    RoadTraffic traffic(road, nullptr, Users());
    traffic.Create();
    StartNanny();
    engine::GameObject* eye = engine::GameObject::Create("Camera");
    // High up and outside the square, looking at its centre, so the whole walk stays in front of
    // the camera.
    eye->transform().SetPosition(Vector3(5, 40, -20));
    eye->transform().LookAt(Vector3(5, 0, 5));
    eye->AddComponent<engine::Camera>();

    Pedestrian* p = traffic.Pedestrians()[0];
    // The bob moves the body relative to the pedestrian's root, so the test needs the child's
    // transform. It is found through the Animator, and null means the Animator sits somewhere
    // other than directly under the root.
    engine::Transform* body = p->animator->gameObject().transform().parent() == &p->transform()
                                  ? &p->animator->gameObject().transform()
                                  : nullptr;
    ASSERT_NE(body, nullptr) << "the body model sits under the pedestrian and carries the Animator";
    Frames(2, kDt);
    ASSERT_TRUE(p->renderer->isVisible());
    EXPECT_TRUE(p->animator->enabled());
    // The extremes start beyond any real height, so the first frame sets both. The largest turn is
    // measured between consecutive frames over 150 frames, or 5 s.
    float low = 1e9f, high = -1e9f, largestTurn = 0;
    engine::Quaternion last = p->transform().rotation();
    for (int f = 0; f < 150; ++f) {
        Frames(1, kDt);
        low = std::min(low, body->localPosition().y);
        high = std::max(high, body->localPosition().y);
        largestTurn = std::max(largestTurn, engine::Quaternion::Angle(last, p->transform().rotation()));
        last = p->transform().rotation();
    }
    EXPECT_GT(high - low, 0.04f) << "the walk bobs the body";
    EXPECT_LT(largestTurn, 30.0f) << "on screen it turns smoothly, never at once";

    eye->transform().LookAt(Vector3(5, 80, -80));  // away from the city
    Frames(3, kDt);
    EXPECT_FALSE(p->renderer->isVisible());
    EXPECT_FALSE(p->animator->enabled());
}

// A unit that counts what the updater asks of it.
class CountingUnit : public Zelvo::Traffic::TrafficUnit {
public:
    // Plain counters let the test demand exact numbers, so a skipped or doubled call shows up as
    // well.
    int updates = 0, fixedUpdates = 0;
    void LogicUpdate() override { ++updates; }
    void LogicFixedUpdate() override { ++fixedUpdates; }
};

TEST_F(PedestrianTraffic, TheUpdaterDrivesTheUnitsItCollectedWhileTheyAreActive) {
    auto make = [](const char* name) { return engine::GameObject::Create(name)->AddComponent<CountingUnit>(); };
    CountingUnit* walker = make("Walker");
    CountingUnit* parked = make("Parked");
    // Deactivated before StartNanny, which is what keeps it out of the collection for good, even
    // once it is active again.
    parked->gameObject().SetActive(false);
    engine::GameObject* group = engine::GameObject::Create("Group");
    CountingUnit* child = make("Child");
    child->transform().SetParent(&group->transform());
    StartNanny();
    CountingUnit* late = make("Late");
    // The two are walker and child; parked is inactive and late did not exist yet.
    EXPECT_EQ(nanny->UnitCount(), 2u) << "the active units present at initialisation";

    Frames(3, 0.02);  // one physics step per frame
    EXPECT_EQ(walker->updates, 3);
    EXPECT_EQ(walker->fixedUpdates, 3);
    EXPECT_EQ(child->updates, 3);
    EXPECT_EQ(late->updates, 0) << "created after the updater collected its units";
    parked->gameObject().SetActive(true);
    Frames(1, 0.02);
    EXPECT_EQ(parked->updates, 0) << "inactive at initialisation: never collected";

    group->SetActive(false);  // a parent going inactive takes the unit out of play
    walker->gameObject().SetActive(false);
    Frames(2, 0.02);
    // Three frames plus the single one above make 4. The two frames just run add nothing, as
    // walker is inactive itself and child is inactive through its parent.
    EXPECT_EQ(walker->updates, 4);
    EXPECT_EQ(walker->fixedUpdates, 4);
    EXPECT_EQ(child->updates, 4);
    walker->gameObject().SetActive(true);
    group->SetActive(true);
    Frames(2, 0.02);
    // 4 + 2 = 6: a collected unit resumes when it becomes active again, without the updater being
    // initialised a second time.
    EXPECT_EQ(walker->updates, 6);
    EXPECT_EQ(child->updates, 6);
    EXPECT_EQ(child->fixedUpdates, 6);
}

TEST_F(PedestrianTraffic, TrafficIsMadeAtTheHumanSpawnPointsFromTheRoadUsers) {
    engine::Random::InitState(8);
    Road* people = MakeRoad("People", {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}, {{0, 1}, {1, 2}});
    Spawn(Vector3(1, 0, 1));
    Spawn(Vector3(9, 0, 9));
    Spawn(Vector3(5, 0, 5), SpawnPoint::SpawnType::Car);          // car points are not used
    Spawn(Vector3(3, 0, 3))->gameObject().SetActive(false);       // inactive points neither
    Spawn(Vector3(4, 0, 4))->SetEnabled(false);
    RoadUsers* users = Users();
    RoadTraffic traffic(people, nullptr, users);
    traffic.Create();
    StartNanny();

    ASSERT_EQ(traffic.Pedestrians().size(), 2u);
    EXPECT_TRUE(traffic.Cars().empty()) << "no car graph, no cars";
    EXPECT_EQ(nanny->UnitCount(), 2u);
    // Listed in the order the points were made, since the pedestrians are compared with them index
    // by index.
    const Vector3 spawns[] = {{1, 0, 1}, {9, 0, 9}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        Pedestrian* p = traffic.Pedestrians()[i];
        EXPECT_TRUE(Vector3::Approximately(p->transform().position(), spawns[i], 1e-5f));
        EXPECT_EQ(p->road, people);
        EXPECT_EQ(p->gameObject().layer, 10) << "on the traffic layer";
        EXPECT_EQ(p->foodHuman, p->GetComponent<FoodHuman>()) << "its food sits on its own object";
        // One body model under it at its origin; both body parts drawn and the walk handed over.
        ASSERT_EQ(p->transform().childCount(), 1);
        engine::Transform* body = p->transform().GetChild(0);
        EXPECT_TRUE(Vector3::Approximately(body->localPosition(), Vector3::zero()));
        EXPECT_EQ(&p->animator->gameObject(), &body->gameObject());
        EXPECT_TRUE(p->animator->HasState("Walk"));
        const auto renderers = p->GetComponentsInChildren<engine::Renderer>();
        EXPECT_EQ(renderers.size(), 2u);
        for (engine::Renderer* r : renderers) EXPECT_TRUE(r->enabled());
        // The last renderer found is the one whose visibility decides between the animated and the
        // cheap walk.
        EXPECT_EQ(p->renderer, renderers.back());
        // Standing on the nearest node's approach: it faces that node.
        const Vector3 node = people->GetPointPosition(p->currentPoint);
        EXPECT_EQ(p->currentPoint, people->NearestNode(spawns[i]));
        EXPECT_TRUE(Vector3::Approximately(p->transform().forward(), (node - spawns[i]).normalized(), 1e-4f));
        // The destination is a ground point with two coordinates: its y holds the node's z.
        EXPECT_EQ(p->dastination.x, node.x);
        EXPECT_EQ(p->dastination.y, node.z);
    }
}

TEST_F(PedestrianTraffic, MissingOrEmptyGraphsAndBrokenUsersMakeNoPedestrians) {
    // A usable spawn point is present throughout, so an empty result comes from the graph or the
    // road users and not from a lack of places to start.
    Spawn(Vector3(1, 0, 1));
    RoadUsers* users = Users();
    {
        // A null graph simply means no pedestrians, whereas a graph without nodes is reported in
        // the log.
        RoadTraffic none(nullptr, nullptr, users);
        none.Create();
        EXPECT_TRUE(none.Pedestrians().empty());
    }
    {
        engine::LogCapture log;
        RoadTraffic empty(MakeRoad("Empty", {}, {}), nullptr, users);
        empty.Create();
        EXPECT_TRUE(empty.Pedestrians().empty());
        EXPECT_TRUE(log.Contains("has no nodes")) << "no error line for an empty people graph";
    }
    {
        engine::LogCapture log;
        auto* bodiless = engine::GameObject::Create("Bodiless")->AddComponent<RoadUsers>();
        // Only the root template is borrowed; the list of body models stays empty, which is the
        // fault under test.
        bodiless->pedestrianRoot = users->pedestrianRoot;
        RoadTraffic traffic(MakeRoad("People", {{0, 0, 0}, {5, 0, 0}}, {{0, 1}}), nullptr, bodiless);
        traffic.Create();
        EXPECT_TRUE(traffic.Pedestrians().empty());
        EXPECT_TRUE(log.Contains("body models"));
    }
    // Null road users throw instead of logging, and do so even when there is no graph to populate.
    EXPECT_THROW(RoadTraffic(nullptr, nullptr, nullptr).Create(), std::logic_error);
    // Searches the whole scene, so a pedestrian created and then dropped from the traffic's list
    // would be noticed too.
    EXPECT_TRUE(engine::FindObjectsOfType<Pedestrian>().empty());
}

TEST_F(PedestrianTraffic, ABrokenPedestrianTreeIsReportedByName) {
    Road* road = MakeRoad("People", {{0, 0, 0}, {5, 0, 0}}, {{0, 1}});
    road->Initialize();
    // Builds root > Part > Skin, with the Animator and the skinned mesh optional, so each case
    // leaves out one piece of an otherwise complete pedestrian.
    auto make = [](const char* name, bool animator, bool skinned, bool food) {
        engine::GameObject* o = engine::GameObject::Create(name);
        auto* p = o->AddComponent<Pedestrian>();
        if (food) p->foodHuman = o->AddComponent<FoodHuman>();
        engine::GameObject* part = engine::GameObject::Create("Part", &o->transform());
        if (animator) part->AddComponent<engine::Animator>();
        part->AddComponent<engine::MeshRenderer>();  // not a body part: switched off
        if (skinned) engine::GameObject::Create("Skin", &part->transform())->AddComponent<engine::SkinnedMeshRenderer>();
        return p;
    };
    struct Case {
        const char* name;
        bool animator, skinned, food;
        const char* message;  // empty: accepted
    };
    const std::vector<Case> cases = {
        {"NoAnimator", false, true, true, "no Animator"},
        {"NoSkin", true, false, true, "no SkinnedMeshRenderer"},
        {"Whole", true, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pedestrian* p = make(c.name, c.animator, c.skinned, c.food);
        if (*c.message) {
            // Caught by hand instead of with EXPECT_THROW because the text matters: it has to name
            // both the object and the missing piece.
            try {
                p->Initialize(road);
                ADD_FAILURE() << "accepted";
            } catch (const std::logic_error& e) {
                EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
                EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            }
        } else {
            p->Initialize(road);
            EXPECT_FALSE(p->GetComponentInChildren<engine::MeshRenderer>()->enabled());
            EXPECT_TRUE(p->renderer->enabled());
        }
    }
}

TEST_F(PedestrianTraffic, RoadUsersNameTheTemplatesThatMustExist) {
    RoadUsers* users = Users();
    EXPECT_EQ(users->PedestrianRoot().Resource(), "templates/traffic/pedestrian");
    EXPECT_GE(users->Pedestrian().size(), 6u) << "a handful of shirt colours";
    EXPECT_GE(users->Cars().size(), 5u);
    int cabs = 0;
    for (const engine::Template& t : users->Cars()) cabs += t.Resource() == "templates/traffic/car_cab" ? 1 : 0;
    EXPECT_GE(cabs, 1) << "yellow cabs among the cars of the big city";
    // Every car template builds a car with its food and probes on its own object.
    for (const engine::Template& t : users->Cars()) {
        SCOPED_TRACE(t.Resource());
        auto* car = t.Instantiate()->GetComponent<Zelvo::Traffic::Car>();
        ASSERT_NE(car, nullptr);
        // The cast brings both sides to Food*, so the component found through its base type can be
        // compared with the car's own pointer.
        EXPECT_EQ(static_cast<Food*>(car->foodCar), car->GetComponent<Food>());
        EXPECT_EQ(car->rayPointsFront.size(), 3u);
        EXPECT_EQ(car->transform().localScale(), Vector3::one()) << "eating scales the root from 1";
    }

    // The pedestrian root in this data exists and only the car template does not, so the error
    // must point at that one entry: first component, `carMoves`, index 0.
    testsupport::TempDir dir;
    const auto file = dir.Write("users.json", R"({"name": "U", "components": [{"type": "RoadUsers",
        "pedestrianRoot": "templates/traffic/pedestrian", "carMoves": ["templates/traffic/no_such_car"]}]})");
    try {
        engine::DataLoader::BuildTemplate(engine, file.string(), nullptr);
        FAIL() << "a missing car template was accepted";
    } catch (const engine::DataError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("/components/0/carMoves/0"), std::string::npos) << what;
        EXPECT_NE(what.find("no_such_car"), std::string::npos) << what;
    }
}

}  // namespace
