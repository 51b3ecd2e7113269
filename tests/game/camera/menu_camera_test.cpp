// The menu camera: the poses of the city played next, the glide between overview and podium,
// reversing mid-glide, snapping on long frames, and poses taken from scene objects.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "engine/core/Core.h"
#include "engine/data/SceneLoader.h"
#include "engine/storage/KeyValueStore.h"
#include "game/camera/MenuCamera.h"
#include "game/profile/Persistent.h"
#include "tests/support/Fixtures.h"

namespace {

using engine::Quaternion;
using engine::Vector3;

// Fixture with one menu camera and poses for two levels. The profile lives in a memory store, so
// the tests can set the last loaded level freely.
class MenuCameraTest : public testsupport::EngineTest {
protected:
    MainCameraMoving* camera = nullptr;

    void SetUp() override {
        // The memory store goes in before the profile is reset, so that nothing the profile does
        // afterwards reaches a real store. TearDown resets the profile first and removes the store
        // last.
        engine::Prefs::SetStore(std::make_unique<engine::MemoryStore>());
        Persistent::Reset();
        camera = engine::GameObject::Create("MenuCamera")->AddComponent<MainCameraMoving>();
        camera->statPositions.resize(2);
        // Each entry holds the overview position and Euler angles, then those of the podium. Entry
        // 0 belongs to level 1; the entries lie 100 apart in x, so picking the wrong one cannot
        // pass unnoticed.
        camera->statPositions[0] = {{0, 20, -30}, {40, 0, 0}, {0, 3, -8}, {10, 0, 0}};
        camera->statPositions[1] = {{100, 22, -32}, {35, 10, 0}, {100, 3, -8}, {12, 10, 0}};
    }
    void TearDown() override {
        Persistent::Reset();
        engine::Prefs::SetStore(nullptr);
    }

    Vector3 Position() const { return camera->transform().position(); }
    // Compares rotations by the angle between them, in degrees, because a quaternion and its
    // negative are the same rotation and would differ component by component.
    float AngleTo(const Vector3& euler) const {
        return Quaternion::Angle(camera->transform().rotation(), Quaternion::Euler(euler));
    }
};

TEST_F(MenuCameraTest, StartsAtTheOverviewOfTheCityPlayedNext) {
    const struct {
        int lastLoadedLevel;
        int level;
    } cases[] = {{0, 1}, {1, 2}, {2, 1}};
    // After level 2 the choice wraps round to level 1. One camera runs through all cases, so Init
    // must also work when repeated, and the flag set beforehand shows that it clears
    // focusOnPodium.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastLoadedLevel);
        Persistent::PlayerData().lastLoadedLevel = c.lastLoadedLevel;
        camera->focusOnPodium = true;
        camera->Init();
        EXPECT_EQ(camera->levelSelect, c.level);
        EXPECT_FALSE(camera->focusOnPodium);
        EXPECT_TRUE(camera->isInit);
        const auto& pose = camera->statPositions[static_cast<size_t>(c.level - 1)];
        EXPECT_EQ(Position(), pose.startPosition);
        EXPECT_LT(AngleTo(pose.startRotation), 0.01f);
    }
}

TEST_F(MenuCameraTest, NothingMovesBeforeInit) {
    camera->transform().SetPosition({1, 2, 3});
    // With the podium wanted, an update that ran before Init would pull the camera away from (1,
    // 2, 3).
    camera->focusOnPodium = true;
    Frames(10);
    EXPECT_EQ(Position(), Vector3(1, 2, 3));
}

TEST_F(MenuCameraTest, GlidesToThePodiumAndBackFromWhereverItIs) {
    camera->Init();
    const auto& pose = camera->statPositions[0];
    camera->focusOnPodium = true;
    Frames(1, 1.0 / 60);  // 6 × 1/60 of the gap
    // One step leads from (0, 20, -30) a tenth of the way to (0, 3, -8), that is to (0, 18.3,
    // -27.8).
    const Vector3 expected = pose.startPosition + (pose.focusPosition - pose.startPosition) * 0.1f;
    EXPECT_LT((Position() - expected).magnitude(), 1e-4f);

    Frames(5);
    const float gapBefore = (Position() - pose.startPosition).magnitude();
    camera->focusOnPodium = false;  // back before it arrived
    Frames(1);
    const float gapAfter = (Position() - pose.startPosition).magnitude();
    // Each frame moves a tenth of the remaining gap from the current position, so turning back
    // needs no stored starting point. After six frames the camera is about 13.0 from the overview,
    // and one frame back leaves 11.7.
    EXPECT_NEAR(gapAfter, gapBefore * 0.9f, 1e-3f) << "the way back starts where the glide was";

    camera->focusOnPodium = true;
    Frames(150);  // 2.5 s
    // 0.9 to the power of 150 is about 1e-7, so hardly anything remains of a gap of at most 27.8.
    EXPECT_LT((Position() - pose.focusPosition).magnitude(), 1e-3f);
    EXPECT_LT(AngleTo(pose.focusRotation), 0.01f);
}

TEST_F(MenuCameraTest, AFrameOfASixthOfASecondOrMoreSnaps) {
    // The share is 6 × frame time. The extra 1e-4 keeps rounding from leaving it just under 1; at
    // 0.25 s it would be 1.5 and overshoot the podium unless limited to 1.
    for (double dt : {1.0 / 6.0 + 1e-4, 0.25}) {
        SCOPED_TRACE(dt);
        camera->Init();
        // Set after Init, which clears the flag and puts the camera back at the overview for the
        // second pass.
        camera->focusOnPodium = true;
        Frames(1, dt);
        EXPECT_LT((Position() - camera->statPositions[0].focusPosition).magnitude(), 1e-4f);
        EXPECT_LT(AngleTo(camera->statPositions[0].focusRotation), 0.01f);
    }
}

TEST_F(MenuCameraTest, PosesFromSceneObjectsAndMissingPoses) {
    testsupport::TempDir dir;
    const auto file = dir.Write("Poses.json", R"({"name": "Poses", "objects": [
        {"name": "Start", "position": [3, 30, -20], "rotation": [50, 0, 0]},
        {"name": "Focus", "position": [3, 4, -6], "rotation": [12, 0, 0]},
        {"name": "Camera", "components": [{"type": "MainCameraMoving", "statPositions": [
            {"startPose": "Start", "focusPose": "Focus"}]}]}]})");
    engine::Scene scene;
    engine::DataLoader::BuildScene(engine, file, scene);
    MainCameraMoving* loaded = nullptr;
    // The search also finds the fixture's own camera, so the loaded one is whichever differs from
    // it.
    for (MainCameraMoving* c : engine::FindObjectsOfType<MainCameraMoving>())
        if (c != camera) loaded = c;
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->statPositions.size(), 1u);
    EXPECT_EQ(loaded->statPositions[0].startPosition, Vector3(3, 30, -20));
    EXPECT_EQ(loaded->statPositions[0].focusPosition, Vector3(3, 4, -6));
    // The rotation is kept as Euler angles in degrees, so x is the pitch of 12 from the scene
    // file.
    EXPECT_NEAR(loaded->statPositions[0].focusRotation.x, 12, 1e-3);
    loaded->Init();
    EXPECT_EQ(loaded->transform().position(), Vector3(3, 30, -20));

    // Level 2 is next but only level 1 has poses: broken scene data.
    Persistent::PlayerData().lastLoadedLevel = 1;
    // Level 2 is chosen although only one pose exists, so the wrap back to level 1 does not follow
    // the size of statPositions; the missing entry throws.
    EXPECT_THROW(loaded->Init(), std::logic_error);
}

}  // namespace
