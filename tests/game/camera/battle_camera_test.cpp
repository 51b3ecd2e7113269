// The battle camera: follow and zoom by 3 × frame time of the gap, the bots' rigs jumping at
// once, the far plane fitted every frame; and the see-through food between camera and player.
#include <gtest/gtest.h>

#include "engine/core/Core.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/RenderWorld.h"
#include "game/camera/AICamera.h"
#include "game/camera/CameraViewPoint.h"
#include "game/camera/ClipFood.h"
#include "tests/game/ai/AITestSupport.h"
#include "tests/support/Fixtures.h"

using engine::Vector3;
using Zelvo::Avatar::AICamera;
using Zelvo::Avatar::Slime;

namespace {

class BattleCamera : public testsupport::EngineTest {
protected:
    // A 16:9 screen: the authored lens, as it is.
    void SetUp() override {
        CameraViewPoint::SetCoefficient(1);
        engine.screen.width = 1280;
        engine.screen.height = 720;
    }
    float CameraDistance(const aitest::Battle& b) const {
        return b.rig.camera->transform().localPosition().magnitude();
    }
};

TEST_F(BattleCamera, AfterALevelUpThePlayerCameraBacksAwayOverFramesWhileABotRigJumps) {
    aitest::Battle battle;
    Slime* player = battle.Player(1);
    EXPECT_FLOAT_EQ(CameraViewPoint::Coefficient(), 30.0f);
    Slime* bot = battle.Bot("Ann", 1, Vector3(10, 0, 0));
    engine::Transform& botCamera = *bot->GetAvatarComponent<AICamera>()->info.CameraLocalPoint;
    EXPECT_NEAR(botCamera.localPosition().magnitude(), 15.0f, 1e-3f);

    player->SetLevel(2);  // radius 0.5 -> 1: goal 30
    bot->SetLevel(3);     // radius 1.5: 45 at once
    EXPECT_NEAR(botCamera.localPosition().magnitude(), 45.0f, 1e-3f);
    float expected = 15.0f;
    for (int frame = 0; frame < 3; ++frame) {
        Frames(1);
        expected += (30.0f - expected) * 3.0f / 60.0f;
        EXPECT_NEAR(CameraDistance(battle), expected, 1e-3f) << "frame " << frame;
    }
    // Still looking at the rig root: the camera moves along its own viewing axis.
    const Vector3 local = battle.rig.camera->transform().localPosition();
    EXPECT_TRUE(Vector3::Approximately(local.normalized(), -battle.rig.camera->transform().forward(), 1e-4f));
    // Feeding raises the level through the same event.
    bot->FeedToNextLevel();
    EXPECT_EQ(bot->Level, 4);
    EXPECT_NEAR(botCamera.localPosition().magnitude(), 60.0f, 1e-3f);

    // A frame of a third of a second (the longest the engine makes) closes the whole gap.
    Frames(1, 0.4);
    EXPECT_NEAR(CameraDistance(battle), 30.0f, 1e-4f);
}

// The scene's haze stays as authored near a small slime and moves out with the camera as the
// slime grows, keeping its depth: the city never fades into the sky under a big slime.
TEST_F(BattleCamera, TheFogStaysClearOfWhatTheCameraLooksAt) {
    engine::SceneRenderSettings& look = engine::RenderSettings::scene();
    look.fog = true;
    look.fogStartDistance = 90;
    look.fogEndDistance = 260;
    aitest::Battle battle;
    Slime* player = battle.Player(1);
    Frames(1);
    EXPECT_FLOAT_EQ(look.fogStartDistance, 90.0f) << "a small slime's camera is well inside the clear";
    EXPECT_FLOAT_EQ(look.fogEndDistance, 260.0f);
    player->SetLevel(12);
    Frames(1, 0.4);  // the camera reaches its new distance
    const float distance = CameraDistance(battle);
    ASSERT_GT(2.5f * distance, 90.0f) << "the level is big enough to need it";
    EXPECT_NEAR(look.fogStartDistance, 2.5f * distance, 1e-2f);
    EXPECT_NEAR(look.fogEndDistance / look.fogStartDistance, 260.0f / 90.0f, 1e-4f);
}

TEST_F(BattleCamera, TheRigFollowsThePlayerAndTheFarPlaneIsRefittedEvenWithoutAPlayer) {
    aitest::Battle battle;
    Slime* player = battle.Player(1, Vector3(2, 0, 2));
    engine::Transform& rigRoot = battle.rig.point->transform();
    EXPECT_EQ(rigRoot.position(), Vector3(2, 0, 2)) << "Init jumps to the player";

    player->Move->transform().SetPosition(Vector3(12, 0, 2));
    Frames(1);
    EXPECT_NEAR(rigRoot.position().x, 2 + 10 * 0.05f, 1e-4f);
    Frames(1);
    EXPECT_NEAR(rigRoot.position().x, 2.5f + 9.5f * 0.05f, 1e-4f);
    const float fitted = CameraMath(battle.rig.camera).VisibleFarPlane() + 1;
    EXPECT_NEAR(battle.rig.camera->farClipPlane, fitted, 1e-4f);
    EXPECT_GT(fitted, 30.0f);
    EXPECT_LT(fitted, 200.0f);

    // The player's body is gone: the rig stays, the far plane follows a changed lens.
    engine::Destroy(&player->gameObject());
    Frames(1);
    const Vector3 stopped = rigRoot.position();
    battle.rig.camera->fieldOfView = 40;
    Frames(2);
    EXPECT_EQ(rigRoot.position(), stopped);
    EXPECT_NEAR(battle.rig.camera->farClipPlane, CameraMath(battle.rig.camera).VisibleFarPlane() + 1, 1e-4f);
    EXPECT_LT(battle.rig.camera->farClipPlane, fitted);
}

TEST_F(BattleCamera, BrokenSetUpIsReportedByName) {
    Slime* s = aitest::BuildBody("Player", Vector3::zero());
    s->Initialize("Player", slimetest::FiveLevels());
    // What the rig's own tree lacks is reported by name (its references are required in the data).
    aitest::Rig rig = aitest::BuildRig();
    engine::DestroyImmediate(rig.clip);
    try {
        rig.point->Init(*s);
        FAIL() << "Init without the camera's ClipFood";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("the camera has no ClipFood"), std::string::npos) << e.what();
    }
}

// ---------------------------------------------------------------- the lens and the screen's shape

// World width the camera shows on the ground through the target's screen row.
float WidthAtTarget(engine::Camera& cam, const Vector3& target) {
    const Vector3 p = cam.WorldToScreenPoint(target);
    const CameraMath math(&cam);
    const Vector3 left = math.PointOnPlane(Vector3(0, p.y, 0));
    const Vector3 right = math.PointOnPlane(Vector3(static_cast<float>(cam.pixelWidth()), p.y, 0));
    return Vector3::Distance(left, right);
}

TEST_F(BattleCamera, APortraitScreenKeepsMostOfTheWidthTheReferenceShowsAtThePlayer) {
    float reference = 0;
    const struct {
        int w, h;
        float minShare, maxShare;
    } screens[] = {
        {1280, 720, 1.0f, 1.0f},    // the reference
        {2560, 1080, 1.0f, 3.0f},   // wider: the authored lens, more to see
        {1024, 768, 0.6f, 1.0f},    // 4:3 already shows enough
        {720, 1280, 0.6f, 0.8f},    // 9:16
        {1080, 2340, 0.6f, 0.8f},   // 9:19.5
        {1080, 1920, 0.6f, 0.8f},
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        engine.screen.width = s.w;
        engine.screen.height = s.h;
        CameraViewPoint::SetCoefficient(1);
        aitest::Battle battle;
        battle.rig.camera->fieldOfView = 45;
        Slime* player = battle.Player(1, Vector3(3, 0, -4));
        engine::Camera& cam = *battle.rig.camera;
        // From the first frame: no zoom at the start.
        const float width = WidthAtTarget(cam, player->position());
        if (reference == 0) reference = width;
        EXPECT_GE(width, s.minShare * reference);
        EXPECT_LE(width, s.maxShare * reference + 1e-3f);
        // A moderate lens, the same steep angle, the player still at the centre.
        EXPECT_GE(cam.fieldOfView, 45.0f);
        EXPECT_LE(cam.fieldOfView, 50.0f + 1e-3f);
        EXPECT_NEAR(cam.transform().rotation().eulerAngles().x, aitest::kCameraPitch, 1e-2f);
        const Vector3 at = cam.WorldToScreenPoint(player->position());
        EXPECT_NEAR(at.x, cam.pixelWidth() * 0.5f, 1.0f);
        EXPECT_NEAR(at.y, cam.pixelHeight() * 0.5f, 1.0f);
        // Growing keeps the share: the distance follows the radius.
        player->SetLevel(3);
        Frames(1, 0.4);
        EXPECT_GE(WidthAtTarget(cam, player->position()), s.minShare * reference * 3.0f - 1e-2f);
        engine::Destroy(&battle.rig.point->gameObject());
        Frames(1);
    }
}

TEST_F(BattleCamera, ABotSeesThroughTheAuthoredLensWhateverTheScreen) {
    auto groundView = [&](int w, int h) {
        engine.screen.width = w;
        engine.screen.height = h;
        CameraViewPoint::SetCoefficient(1);
        aitest::Battle battle;
        battle.rig.camera->fieldOfView = 45;
        battle.Player(1);
        Slime* bot = battle.Bot("Ann", 1, Vector3(10, 0, 0));
        const CameraMath::Corners4 c = CameraMath::CornerPointOnPlane(bot->GetAvatarComponent<AICamera>()->info);
        engine::Destroy(&battle.rig.point->gameObject());
        Frames(1);
        return c;
    };
    // Two portrait screens: the player's lenses differ (9:19.5 backs away further), the bot's
    // field of view on the ground does not change with the lens.
    const CameraMath::Corners4 a = groundView(1080, 1920);
    const float fovBefore = CameraMath::FitLens(45, 1080.0f / 1920).fieldOfView;
    EXPECT_GT(fovBefore, 45.0f) << "the player's lens does change in portrait";
    engine.screen.width = 1080;
    engine.screen.height = 1920;
    CameraViewPoint::SetCoefficient(1);
    aitest::Battle plain;
    plain.rig.camera->fieldOfView = 45;
    // The bot rig of a camera that never had its lens fitted.
    const CameraMath::Corners4 b = CameraMath::CornerPointOnPlane(plain.rig.point->GetInfo("Bo"));
    for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(Vector3::Approximately(a[i] - a[0], b[i] - b[0], 1e-2f)) << i;
}

// ---------------------------------------------------------------- food clipping

class FoodClipping : public BattleCamera {
protected:
    aitest::Battle battle;
    Slime* player = nullptr;

    void SetUp() override {
        BattleCamera::SetUp();
        player = battle.Player(2);  // size 2: RealVolume 1.571, FakeVolume 2
    }

    // A point on the line from the camera to the player, `share` of the way from the camera.
    Vector3 OnSightLine(float share) const {
        const Vector3 cam = battle.rig.camera->transform().position();
        return cam + (player->position() - cam) * share;
    }
    static const std::shared_ptr<engine::Material>& MaterialOf(FoodStuff* f) {
        return f->allRenderers().front()->sharedMaterial();
    }
    FoodStuff* Drawn(const std::string& name, float edge, const Vector3& at) {
        return aitest::Food(name, edge, at, battle.rig.standard);
    }
};

TEST_F(FoodClipping, FoodInTheSightLineBiggerThanThePlayerIsSeeThrough) {
    // Eaten size ~3 and box volume 27: too big to eat, bigger than the player -> see-through.
    FoodStuff* tower = Drawn("Tower", 3, OnSightLine(0.5f));
    // Box volume 1.331 <= 1.571: never see-through, even in the capsule.
    FoodStuff* kiosk = Drawn("Kiosk", 1.1f, OnSightLine(0.3f));
    // Eaten size 1.9998 <= 2, edible, but volume 7.998: it hides the player all the same.
    FoodStuff* shop = Drawn("Shop", 2, OnSightLine(0.7f));
    // Off the sight line: untouched.
    FoodStuff* aside = Drawn("Aside", 3, Vector3(30, 1.5f, 0));
    Frames(3);

    ClipFood& clip = *battle.rig.clip;
    EXPECT_NEAR(clip.capsule()->height(), aitest::kCameraDistance, 1e-3f);
    EXPECT_TRUE(Vector3::Approximately(clip.capsule()->center(), Vector3(0, 0, 7.5f), 1e-3f));
    // Wider than the body (radius 1): the capsule ends at the slime's base, the body stands on it.
    EXPECT_NEAR(clip.capsule()->radius(), ClipFood::kReach, 1e-4f);
    EXPECT_EQ(clip.inColission.size(), 3u);
    EXPECT_EQ(MaterialOf(tower), battle.rig.alpha);
    EXPECT_EQ(MaterialOf(kiosk), battle.rig.standard);
    EXPECT_EQ(MaterialOf(shop), battle.rig.alpha);
    EXPECT_EQ(MaterialOf(aside), battle.rig.standard);

    // The player outgrows the shop (volume 12.6 at size 4): drawn normally again while still
    // in the way; the tower still hides the player.
    player->SetLevel(4);
    Frames(2);
    EXPECT_EQ(MaterialOf(shop), battle.rig.standard);
    EXPECT_EQ(MaterialOf(tower), battle.rig.alpha);
    player->SetLevel(2);
    Frames(2);
    EXPECT_EQ(MaterialOf(shop), battle.rig.alpha);

    // Leaving the capsule gives the normal material back at once.
    tower->transform().SetPosition(Vector3(-30, 1.5f, 0));
    Frames(2);
    EXPECT_EQ(MaterialOf(tower), battle.rig.standard);
    EXPECT_EQ(clip.inColission.size(), 2u);
}

TEST_F(FoodClipping, NothingIsClippedBeforeTheTargetIsSet) {
    aitest::Rig idle = aitest::BuildRig();  // a second rig that is never initialised
    idle.point->transform().SetPosition(Vector3(0, 0, 80));
    FoodStuff* tower = Drawn("Tower", 3, idle.camera->transform().position() + idle.camera->transform().forward() * 2);
    Frames(3);
    EXPECT_EQ(idle.clip->inColission.size(), 1u) << "the capsule tracks what enters it";
    EXPECT_EQ(MaterialOf(tower), battle.rig.standard);
}

}  // namespace
