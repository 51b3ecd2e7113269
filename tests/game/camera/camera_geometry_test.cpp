// Ground geometry of the cameras: corner rays cut with the ground, the quadrilateral and
// line-of-sight tests, the visible far plane, and the bots' virtual rigs.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Core.h"
#include "engine/render/Camera.h"
#include "game/camera/AICamera.h"
#include "game/camera/CameraMath.h"
#include "game/camera/CameraViewPoint.h"
#include "tests/game/ai/AITestSupport.h"
#include "tests/support/Fixtures.h"

using engine::Ray;
using engine::Vector3;
using Zelvo::Avatar::AICamera;
using Zelvo::Avatar::Slime;

namespace {

// Checks the ground geometry that decides what a camera sees, from plain shape tests up to a whole
// bot rig. The first tests feed hand-picked points and slimes to the static quadrilateral and
// trapezoid checks. Later ones cut a real camera's corner rays with the ground at height 0, then
// compare a bot's rig with the player's camera corner by corner. The camera coefficient is static
// state that setting up a battle changes, so it goes back to 1 before each test.
class CameraGeometry : public testsupport::EngineTest {
protected:
    void SetUp() override { CameraViewPoint::SetCoefficient(1); }
};

// The corners run bottom left, top left, top right, bottom right, the same order
// CameraMath::Corners gives. The edge names in the cases below follow from it: c0-c1 is the left
// edge and c2-c3 the right one.
const CameraMath::Corners4 kSquare = {Vector3(0, 0, 0), Vector3(0, 0, 10), Vector3(10, 0, 10), Vector3(10, 0, 0)};

TEST_F(CameraGeometry, PointsInTheQuadrilateralUseXAndZAndAnEdgeLineCountsAsInside) {
    struct Case {
        Vector3 p;
        bool inside;
        const char* what;
    };
    // A point exactly on an edge line passes even beyond the edge's end: (0, 25) has x = 0, the
    // line of the left edge. (11, 12) is on neither x = 0 or 10, nor z = 0 or 10, nor the diagonal
    // x = z, so it shows the plain outside result.
    const Case cases[] = {
        {Vector3(5, 0, 5), true, "centre"},
        {Vector3(9, 40, 1), true, "height ignored"},
        {Vector3(10.5f, 0, 5), false, "beside the right edge"},
        {Vector3(5, 0, -0.1f), false, "below the bottom edge"},
        {Vector3(5, 0, 0), true, "on the bottom edge"},
        {Vector3(0, 0, 25), true, "on the line through the left edge, beyond its end"},
        {Vector3(30, 0, 30), true, "on the diagonal c0-c2 beyond the quad"},
        {Vector3(11, 0, 12), false, "outside, off every edge line"},
    };
    for (const Case& c : cases) EXPECT_EQ(CameraMath::InViewArea(c.p, kSquare), c.inside) << c.what;
}

TEST_F(CameraGeometry, ASlimeCountsAsInsideWhenItsBodyCircleReachesOverAnEdgeOrACorner) {
    auto table = slimetest::FiveLevels();
    struct Case {
        int level;  // radius = level / 2
        Vector3 at;
        bool inside;
        const char* what;
    };
    // The corner cases measure from (0, 0): sqrt(0.6² + 0.5²) = 0.78 is under radius 1, and
    // sqrt(0.8² + 0.7²) = 1.06 is over it. At level 4 the distance sqrt(1.3² + 1.2²) = 1.77 is
    // under radius 2, so the same corner is reached from farther out.
    const Case cases[] = {
        {2, Vector3(10.9f, 0, 5), true, "centre 0.9 beyond the right edge, radius 1"},
        {2, Vector3(11.1f, 0, 5), false, "centre 1.1 beyond the right edge"},
        {2, Vector3(-0.6f, 0, -0.5f), true, "0.78 from the corner"},
        {2, Vector3(-0.8f, 0, -0.7f), false, "1.06 from the corner"},
        {4, Vector3(-1.3f, 0, -1.2f), true, "a bigger body reaches the corner"},
        {1, Vector3(5, 0, 5), true, "inside"},
    };
    for (const Case& c : cases) {
        Slime* s = aitest::BuildBody("S", c.at);
        // The level goes in before Initialize, so the slime is set up at the size the case is
        // about.
        s->Level = c.level;
        s->Initialize("S", table);
        EXPECT_EQ(AICamera::IsSlimeInQuadrilateral(*s, kSquare), c.inside) << c.what;
        engine::DestroyImmediate(&s->gameObject());
    }
}

TEST_F(CameraGeometry, LineOfSightIsATrapezoidInFrontOfTheSlime) {
    auto table = slimetest::FiveLevels();
    Slime* watcher = aitest::BuildBody("Watcher", Vector3(0, 0, 0));
    watcher->Level = 4;  // radius 2: the trapezoid is 4 wide at the centre, 8 wide 6 ahead
    watcher->Initialize("Watcher", table);
    aitest::Face(*watcher, Vector3(0, 0, 10));
    struct Case {
        Vector3 at;
        bool seen;
        const char* what;
    };
    // The half width grows from 2 at the centre to 4 at 6 ahead, that is 2 + z / 3. At z = 5.5 it
    // is 3.83, so x = 3.5 is inside. At z = 0.5 it is 2.17, and the body radius of 0.5 does not
    // bridge the gap to 3.5. Past the far edge, 6.4 - 6 = 0.4 is within the radius while 8 - 6 = 2
    // is not.
    const Case cases[] = {
        {Vector3(0, 0, 3), true, "straight ahead"},
        {Vector3(3.5f, 0, 5.5f), true, "ahead, near the wide end"},
        {Vector3(3.5f, 0, 0.5f), false, "beside, near the narrow end"},
        {Vector3(0, 0, 6.4f), true, "body circle over the far edge"},
        {Vector3(0, 0, 8), false, "beyond the far edge"},
        {Vector3(0, 0, -3), false, "behind"},
    };
    for (const Case& c : cases) {
        Slime* other = aitest::BuildBody("Other", c.at);
        other->Level = 1;  // radius 0.5
        other->Initialize("Other", table);
        EXPECT_EQ(AICamera::IsSlimeSeeOther(*watcher, *other), c.seen) << c.what;
        engine::DestroyImmediate(&other->gameObject());
    }
    // Turned around, the watcher sees what was behind it.
    Slime* behind = aitest::BuildBody("Behind", Vector3(0, 0, -3));
    behind->Initialize("Behind", table);
    aitest::Face(*watcher, Vector3(0, 0, -10));
    EXPECT_TRUE(AICamera::IsSlimeSeeOther(*watcher, *behind));
}

TEST_F(CameraGeometry, CornerRaysMeetTheGroundAndTheFarPlaneIsTheDepthOfTheTopGround) {
    engine::GameObject* o = engine::GameObject::Create("Cam");
    o->transform().SetPosition(Vector3(3, 10, -2));
    o->transform().SetRotation(engine::Quaternion::Euler(60, 0, 0));
    auto* cam = o->AddComponent<engine::Camera>();
    cam->fieldOfView = 40;
    // With a 60 degree pitch and a 40 degree field of view the bottom ray points 80 degrees down
    // and the top ray 40. From height 10 at z = -2 they land near z = -0.24 and z = 9.92, which is
    // why z = 6 is in view below and z = -5 is not.
    CameraMath math(cam);

    // Ground point of a ray: straight down, and at 45 degrees.
    EXPECT_TRUE(Vector3::Approximately(CameraMath::PointOnPlane(Ray(Vector3(1, 5, 2), Vector3::down())),
                                       Vector3(1, 0, 2), 1e-5f));
    EXPECT_TRUE(Vector3::Approximately(CameraMath::PointOnPlane(Ray(Vector3(0, 4, 0), Vector3(0, -1, 1))),
                                       Vector3(0, 0, 4), 1e-4f));

    const CameraMath::Corners4 screen = CameraMath::Corners(1080, 1920);
    EXPECT_EQ(screen[0], Vector3(0, 0, 0));
    EXPECT_EQ(screen[1], Vector3(0, 1920, 0));
    EXPECT_EQ(screen[2], Vector3(1080, 1920, 0));
    EXPECT_EQ(screen[3], Vector3(1080, 0, 0));

    // Entry i is the same corner here as in the screen corners above, so the comparison relies on
    // the engine's screen being 1080 by 1920.
    const CameraMath::Corners4 ground = math.CornerPointOnPlane();
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(ground[i].y, 0, 1e-4f);
        // The ground point lies on the camera's ray through that corner.
        const Ray ray = cam->ScreenPointToRay(screen[i]);
        const Vector3 along = (ground[i] - ray.origin).normalized();
        EXPECT_TRUE(Vector3::Approximately(along, ray.direction, 1e-4f)) << "corner " << i;
    }
    // Bottom corners are nearer than top corners; left corners are left of the right ones.
    EXPECT_LT(ground[0].z, ground[1].z);
    EXPECT_LT(ground[1].x, ground[2].x);
    EXPECT_NEAR(ground[0].z, ground[3].z, 1e-3f);
    EXPECT_TRUE(math.InViewArea(Vector3(3, 0, 6)));
    EXPECT_FALSE(math.InViewArea(Vector3(3, 0, -5)));

    // The top ray leaves 60 - 20 = 40 degrees below the horizon: the far plane is the depth of
    // its ground point along the viewing axis, |camera - G| × cos 20.
    const float slant = 10.0f / std::sin(40.0f * engine::Mathf::Deg2Rad);
    // In numbers, the slant is 10 / sin 40 = 15.56 and the depth 15.56 × cos 20 = 14.62.
    EXPECT_NEAR(math.VisibleFarPlane(), slant * std::cos(20.0f * engine::Mathf::Deg2Rad), 0.02f);
    // A zero vector has no direction, yet the result must be a plain 1 and not the NaN of a
    // division by zero length. The next check shows that lengths cancel out: 2 and -3 give -1, not
    // -6.
    EXPECT_FLOAT_EQ(CameraMath::CosAngle(Vector3::zero(), Vector3::up()), 1.0f);
    EXPECT_FLOAT_EQ(CameraMath::CosAngle(Vector3(0, 2, 0), Vector3(0, -3, 0)), -1.0f);
}

TEST_F(CameraGeometry, ABotRigCopiesTheCameraSoABotOfThePlayersSizeSeesWhatThePlayerSees) {
    // On a 16:9 screen the player's camera keeps the authored lens the bots see through (a
    // portrait screen widens the player's view only).
    engine.screen.width = 1280;
    engine.screen.height = 720;
    aitest::Battle battle;
    Slime* player = battle.Player(1, Vector3(4, 0, -3));
    // The corner comparison below is in world coordinates, so the player's view point has to stand
    // exactly where the bot will.
    battle.rig.point->transform().SetPosition(player->position());
    // The coefficient is camera distance per unit of radius, and a level 1 body has radius 0.5.
    // Multiplied by a bot's radius it gives that bot's camera distance.
    EXPECT_FLOAT_EQ(CameraViewPoint::Coefficient(), aitest::kCameraDistance / 0.5f);

    Slime* bot = battle.Bot("Ann", 1, Vector3(4, 0, -3));
    auto* camera = bot->GetAvatarComponent<AICamera>();
    ASSERT_NE(camera, nullptr);
    const CameraPointInfo& info = camera->info;
    EXPECT_EQ(info.CameraViewPoint->gameObject().name, "FakeCameraPoint_Ann");
    EXPECT_EQ(info.CameraLocalPoint->gameObject().name, "LocalPoint");
    EXPECT_EQ(info.CameraLocalPoint->parent(), info.CameraViewPoint);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(info.CameraCorner[static_cast<size_t>(i)]->gameObject().name, "Coner_" + std::to_string(i));
        EXPECT_EQ(info.CameraCorner[static_cast<size_t>(i)]->parent(), info.CameraLocalPoint);
    }
    // The rig stands on the bot, its camera at the player camera's distance for the same radius.
    EXPECT_TRUE(Vector3::Approximately(info.CameraViewPoint->position(), bot->position(), 1e-4f));
    EXPECT_NEAR(info.CameraLocalPoint->localPosition().magnitude(), aitest::kCameraDistance, 1e-3f);

    const CameraMath::Corners4 botView = CameraMath::CornerPointOnPlane(info);
    const CameraMath::Corners4 playerView = battle.rig.point->cameraMath->CornerPointOnPlane();
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(Vector3::Approximately(botView[i], playerView[i], 2e-3f))
            << "corner " << i << ": " << botView[i].x << ", " << botView[i].z << " vs " << playerView[i].x << ", "
            << playerView[i].z;
    EXPECT_TRUE(camera->EnemyIsVisible(*player));

    // A rig for a bigger bot sees proportionally farther; the rig goes with its bot.
    Slime* big = battle.Bot("Bo", 4, Vector3(4, 0, -3));
    const CameraMath::Corners4 bigView = CameraMath::CornerPointOnPlane(big->GetAvatarComponent<AICamera>()->info);
    for (size_t i = 0; i < 4; ++i) {
        // Offsets from each slime's own position are compared, so only the scale counts: radius 2
        // against 0.5 puts the camera 4 times as far away. The tolerance grows with the offset,
        // for example to 0.03 at 20 units, because rounding errors scale too.
        const Vector3 a = bigView[i] - big->position(), b = playerView[i] - player->position();
        EXPECT_NEAR(a.x, 4 * b.x, 0.01f + 0.001f * std::fabs(a.x));
        EXPECT_NEAR(a.z, 4 * b.z, 0.01f + 0.001f * std::fabs(a.z));
    }
    engine::GameObject* rigRoot = &big->GetAvatarComponent<AICamera>()->info.CameraViewPoint->gameObject();
    // The reference is taken while the bot still lives, and it turns false once the object is
    // destroyed, which the raw pointer could not show.
    engine::Ref<engine::GameObject> rigRef(rigRoot);
    engine::Destroy(&big->gameObject());
    // Destroy does not take effect on the spot, so a frame has to run before the check.
    Frames(1);
    EXPECT_FALSE(rigRef) << "the rig is destroyed with its bot";
}

TEST_F(CameraGeometry, ABotWithoutACameraPointCannotBeInitialised) {
    aitest::Battle battle;
    battle.Player();
    Slime* s = aitest::BuildBody("SlimeAI_X", Vector3::zero());
    // The component is added outside the expectation, so the refusal has to come from Initialize
    // and not from adding it.
    s->gameObject().AddComponent<AICamera>();
    EXPECT_THROW(s->Initialize("X", battle.table), std::logic_error);
}

}  // namespace
