// Movement: speed by size, the hop, turning, the odometer, and the velocity the navigation agent
// is given (and what the agent makes of it on a real walkable floor).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/render/MeshFilter.h"
#include "game/avatar/Move.h"
#include "tests/game/avatar/SlimeTestSupport.h"
#include "tests/support/Fixtures.h"

using namespace slimetest;
using engine::Vector3;
using Zelvo::Avatar::Move;
using Zelvo::Avatar::Slime;

namespace {

class Movement : public testsupport::EngineTest {
protected:
    void SetUp() override {
        engine::LoadProjectSettings(GLOOPOLIS_SOURCE_DATA_DIR);
        engine::NavMeshModule::ClearCache();
    }

    // A flat walkable floor of side `side` centred on the origin.
    void Floor(float side) {
        engine::GameObject* o = engine::GameObject::Create("Floor");
        o->layer = engine::LayerMask::NameToLayer("Ground");
        o->AddComponent<engine::MeshFilter>()->mesh = engine::Mesh::Plane(engine::Vector2(side, side));
    }

    // A slime of size 1 at `at` with a Move (and an agent when `walking`), initialised and enabled.
    Slime* Walker(const Vector3& at, bool walking = true) {
        Slime* s = BuildBareSlime("Walker", at);
        if (walking) s->gameObject().AddComponent<engine::NavMeshAgent>();
        s->gameObject().AddComponent<Move>();
        s->Initialize("Walker", FiveLevels());
        s->Enable();
        return s;
    }
};

TEST_F(Movement, SpeedGrowsWithSizeUpToMaxValue) {
    Slime* s = Walker(Vector3::zero(), false);
    Move& m = *s->Move;
    struct Case {
        float value, maxValue, extra, speed;
    };
    const Case cases[] = {
        {1, 12, 0, 4},     {12, 12, 0, 15}, {20, 12, 0, 15},  // clamped above MaxValue
        {6.5f, 12, 0, 9.5f}, {0, 12, 0, 4},                   // below size 1 counts as size 1
        {5, 12, 2, 10},    {7, 1, 0.5f, 4.5f},                // MaxValue 1: the size does not count
    };
    for (const Case& c : cases) {
        s->Size->Value = c.value;
        s->Size->MaxValue = c.maxValue;
        m.ExtraSpeed = c.extra;
        m.UpdateSpeed();
        EXPECT_FLOAT_EQ(m.Speed, c.speed) << "size " << c.value << " of " << c.maxValue << " + " << c.extra;
    }
    m.SetExtraSpeed(1.5f);
    m.SetExtraSpeed(-1);
    EXPECT_FLOAT_EQ(m.ExtraSpeed, 1.5f);
}

TEST_F(Movement, TheHopPhaseWrapsAndRunsSlowerAtFullSpeed) {
    engine.time.maximumDeltaTime = 2;  // half a hop in one frame
    Slime* s = Walker(Vector3::zero(), false);
    Move& m = *s->Move;
    // 359 degrees plus a 2-degree step (0.004 s at 500 degrees per second) becomes 1.
    m.degree = 359;
    Frames(1, 0.004);
    EXPECT_NEAR(m.degree, 1.0f, 1e-3f);
    EXPECT_NEAR(m.Tile, (std::cos(1.0f * 0.017453292f) + 1) * 0.5f, 1e-6f);

    // One hop: 0.72 s standing, 1.333 s at full speed; Tile is 1 at 0 degrees, 0 at 180.
    for (float factor : {0.0f, 1.0f}) {
        m.degree = 0;
        m.NormalizeSpeed = factor;
        const float period = 360.0f / (500.0f + (270.0f - 500.0f) * factor);
        Frames(1, period / 2);
        EXPECT_NEAR(m.degree, 180.0f, 1e-2f) << factor;
        EXPECT_NEAR(m.Tile, 0.0f, 1e-6f);
        Frames(1, period / 2);
        EXPECT_NEAR(std::fmod(m.degree, 360.0f), 0.0f, 2e-2f) << factor;
        EXPECT_NEAR(m.Tile, 1.0f, 1e-6f);
    }
}

TEST_F(Movement, TurnsTowardTheHeadingByTheSpeedFactor) {
    Slime* s = Walker(Vector3::zero(), false);
    Move& m = *s->Move;
    struct Case {
        float factor, angle;  // degrees turned toward a heading 90 degrees to the right
    };
    for (const Case c : {Case{1, 90}, Case{0.5f, 45}, Case{0, 0}, Case{2, 90}}) {
        s->transform().SetRotation(engine::Quaternion::identity());
        m.NormalizeSpeed = c.factor;
        m.SetDirection(Vector3(3, 0, 0));
        EXPECT_NEAR(Vector3::Angle(Vector3::forward(), m.Forward()), c.angle, 0.01f) << c.factor;
    }
    // No heading, no turn.
    s->transform().SetRotation(engine::Quaternion::identity());
    m.NormalizeSpeed = 1;
    m.SetDirection(Vector3(1e-6f, 0, 0));
    EXPECT_NEAR(Vector3::Angle(Vector3::forward(), m.Forward()), 0.0f, 1e-3f);
}

TEST_F(Movement, TheAgentGetsForwardTimesSpeedFactorAndLastFramesHop) {
    Floor(40);
    Slime* s = Walker(Vector3::zero());
    Move& m = *s->Move;
    engine::NavMeshAgent* agent = m.agent();
    ASSERT_NE(agent, nullptr);
    m.NormalizeSpeed = 0.5f;
    m.SlowDown = 0.8f;
    s->transform().SetRotation(engine::Quaternion::Euler(0, 90, 0));  // facing +x
    for (int i = 0; i < 5; ++i) {
        const float tileBefore = m.Tile;
        Frames(1);
        const float expected = m.Speed * 0.5f * (1 - tileBefore * 0.8f);
        EXPECT_NEAR(agent->velocity.x, expected, 1e-4f) << "frame " << i;
        EXPECT_NEAR(agent->velocity.z, 0.0f, 1e-4f);
    }
}

TEST_F(Movement, OneFullSpeedHopCoversHalfItsSpeedTimesItsLengthOnTheFloor) {
    Floor(40);
    Slime* s = Walker(Vector3(0, 0, -5));
    Move& m = *s->Move;
    m.SetOdometerActive(true);
    m.NormalizeSpeed = 1;
    Frames(1);  // placed on the mesh
    const Vector3 start = s->transform().position();
    const float startDistance = m.DistanceTraveled;
    // Forward motion is Speed × (1 − Tile); over a whole hop 1 − Tile averages 0.5.
    const int frames = static_cast<int>(std::lround(360.0 / 270.0 * 60.0));
    Frames(frames);
    const Vector3 moved = s->transform().position() - start;
    EXPECT_NEAR(moved.z, 4.0f * 0.5f * frames / 60.0f, 0.08f);
    EXPECT_NEAR(moved.x, 0.0f, 1e-4f);
    EXPECT_NEAR(moved.y, 0.0f, 0.05f) << "the agent keeps the slime on the floor";
    // The odometer read every frame: it lags the position by one frame's step at most.
    EXPECT_NEAR(m.DistanceTraveled - startDistance, moved.magnitude(), 4.0f / 60.0f + 1e-3f);

    // Off: nothing more is counted; on again: it measures from where the slime is then.
    m.SetOdometerActive(false);
    const float total = m.DistanceTraveled;
    Frames(30);
    EXPECT_FLOAT_EQ(m.DistanceTraveled, total);
    m.SetOdometerActive(true);
    EXPECT_EQ(m.lastPosition, s->transform().position());
}

TEST_F(Movement, AtTheFloorsEdgeTheSlimeSlidesAlongItAndNeverLeavesTheGround) {
    Floor(10);  // walkable to about 4.5 from the centre
    Slime* s = Walker(Vector3(0, 0, 3));
    Move& m = *s->Move;
    m.NormalizeSpeed = 1;
    m.SlowDown = 0;  // no hop: a steady push
    // Heading 45 degrees into the +z edge: it stops at the edge and slides along +x.
    s->transform().SetRotation(engine::Quaternion::Euler(0, 45, 0));
    Frames(60);
    Vector3 p = s->transform().position();
    EXPECT_NEAR(p.z, 4.5f, 0.25f);
    EXPECT_GT(p.x, 2.0f) << "slid along the edge";
    EXPECT_NEAR(p.y, 0.0f, 0.05f);
    // Straight off the edge (a corner now): it stays where it is, on the mesh.
    s->transform().SetRotation(engine::Quaternion::Euler(0, 45, 0));
    Frames(120);
    p = s->transform().position();
    EXPECT_LT(p.x, 4.8f);
    EXPECT_LT(p.z, 4.8f);
    engine::NavMeshHit hit;
    EXPECT_TRUE(engine::NavMesh::SamplePosition(p, hit, 0.05f));
}

TEST_F(Movement, AFrozenSlimeGetsNoNewVelocityAndStandsStillWhileTimeIsStopped) {
    Floor(20);
    Slime* s = Walker(Vector3::zero());
    Move& m = *s->Move;
    m.NormalizeSpeed = 1;
    m.SlowDown = 0;
    Frames(2);
    ASSERT_GT(m.agent()->velocity.magnitude(), 3.9f);
    // A freeze: the slime is disabled and time stops.
    s->Disable();
    engine::Time::SetTimeScale(0);
    m.NormalizeSpeed = 0;
    const Vector3 at = s->transform().position();
    Frames(10);
    EXPECT_GT(m.agent()->velocity.magnitude(), 3.9f) << "no callbacks while disabled";
    EXPECT_EQ(s->transform().position(), at);
    engine::Time::SetTimeScale(1);
    s->Enable();
    Frames(1);
    EXPECT_FLOAT_EQ(m.agent()->velocity.magnitude(), 0.0f);
}

}  // namespace
