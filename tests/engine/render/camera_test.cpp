/*
 * Checks how Camera maps between world, screen and viewport points, how large its image is and
 * which camera counts as the main one. Pose-driven tests run once per row of kPoses: the fixture
 * applies the row to the screen, the render scale and a new camera, and the test compares two
 * routes to one result, such as a ray and its projection back. The other tests place cameras by
 * hand and use numbers that can be worked out on paper. The render scale is set through static
 * calls on RenderSettings, so its order relative to each size query matters.
 */
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/RenderWorld.h"
#include "tests/support/Fixtures.h"

using namespace engine;
using testsupport::EngineTest;

namespace {

// One camera setup. The angles and fov are in degrees, and width and height are the screen size
// before renderScale: 720 x 1280 at 0.75 gives an image of 540 x 960.
struct Pose {
    const char* name;
    Vector3 position;
    Vector3 euler;
    float fov;
    int width, height;
    float renderScale;
};

// The rows mix portrait and landscape screens, scales below 1 and turns about several axes. A
// pitch of 90 makes the camera look straight down, where yaw and roll turn about the same axis.
const Pose kPoses[] = {
    {"Identity", {0, 0, 0}, {0, 0, 0}, 60, 1080, 1920, 1.0f},
    {"BattleTopDown", {3, 25, -14}, {60, 0, 0}, 45, 1080, 1920, 1.0f},
    {"TurnedAndRolled", {-7, 4, 12}, {20, 135, 15}, 50, 1920, 1080, 1.0f},
    {"StraightDown", {0, 40, 0}, {90, 0, 0}, 40, 720, 1280, 0.75f},
    {"WideLowScale", {100, 2, -50}, {-10, 270, 0}, 90, 2400, 1080, 0.5f},
};

class CameraPoses : public EngineTest, public ::testing::WithParamInterface<Pose> {
protected:
    Camera* cam = nullptr;
    void SetUp() override {
        const Pose& p = GetParam();
        engine.screen.width = p.width;
        engine.screen.height = p.height;
        RenderSettings::SetRenderScale(p.renderScale);
        GameObject* o = engine.CreateGameObject("Camera");
        o->transform().SetPosition(p.position);
        o->transform().SetEulerAngles(p.euler);
        cam = o->AddComponent<Camera>();
        cam->fieldOfView = p.fov;
        cam->nearClipPlane = 0.3f;
        cam->farClipPlane = 500;
    }
};

// The tests go from pixel to ray to world point and back to the pixel, so an error in either
// direction shows up unless both share it.
TEST_P(CameraPoses, ScreenPointToRayAndWorldToScreenPointInvertEachOther) {
    const float w = static_cast<float>(cam->pixelWidth()), h = static_cast<float>(cam->pixelHeight());
    // All four corners, the centre, the middle of the top edge and one uneven point. The corners
    // catch a wrong aspect or a flipped axis, which the centre alone would hide.
    const Vector3 screenPoints[] = {{0, 0, 0},          {w, h, 0},         {0, h, 0},         {w, 0, 0},
                                    {w * 0.5f, h * 0.5f, 0}, {w * 0.5f, h, 0}, {w * 0.13f, h * 0.71f, 0}};
    const Vector3 pos = cam->transform().position();
    const Vector3 fwd = cam->transform().forward();
    for (const Vector3& s : screenPoints) {
        Ray ray = cam->ScreenPointToRay(s);
        // The ray starts on the near plane and leads away from the camera.
        EXPECT_NEAR(Vector3::Dot(ray.origin - pos, fwd), cam->nearClipPlane, 1e-4f);
        EXPECT_GT(Vector3::Dot(ray.direction, fwd), 0.0f);
        // Distances run from the ray's origin on the near plane, so 0 is a point on that plane.
        // The world tolerances grow with distance to allow for float rounding: 0.001 at 0 and
        // 0.301 at 300.
        for (float along : {0.0f, 1.0f, 20.0f, 300.0f}) {
            Vector3 world = ray.GetPoint(along);
            Vector3 back = cam->WorldToScreenPoint(world);
            EXPECT_NEAR(back.x, s.x, 0.02f) << "screen point (" << s.x << ", " << s.y << ") at " << along;
            EXPECT_NEAR(back.y, s.y, 0.02f) << "screen point (" << s.x << ", " << s.y << ") at " << along;
            EXPECT_NEAR(back.z, Vector3::Dot(world - pos, fwd), 1e-3f * (1 + along));
            // ScreenToWorldPoint at that depth lands on the same point.
            EXPECT_TRUE(Vector3::Approximately(cam->ScreenToWorldPoint(back), world, 1e-3f * (1 + along)));
        }
    }
}

// Picking and drawing must agree: if these two routes drifted apart, a tap would hit a different
// place from the one where the object is drawn.
TEST_P(CameraPoses, ScreenMappingAgreesWithTheMatricesTheRendererUses) {
    const Matrix4x4 vp = cam->projectionMatrix() * cam->worldToCameraMatrix();
    const Vector3 pos = cam->transform().position();
    const Vector3 samples[] = {{0, 0, 10}, {5, -3, 40}, {-20, 1, 80}, {2, 2, 2}};
    for (const Vector3& offset : samples) {
        // A point in front of the camera: offset expressed in the camera's own axes.
        Vector3 world = pos + cam->transform().rotation() * offset;
        Vector4 clip = vp * Vector4(world, 1.0f);
        Vector3 s = cam->WorldToScreenPoint(world);
        // The w of the clip position is the depth along the view axis, the same value that
        // WorldToScreenPoint returns in z.
        EXPECT_NEAR(clip.w, s.z, 1e-3f);
        // After the divide by w the image spans -1 to 1, so adding 1 and halving gives a fraction
        // of the image: 0 becomes 0.5, half the pixel width.
        EXPECT_NEAR((clip.x / clip.w + 1) * 0.5f * static_cast<float>(cam->pixelWidth()), s.x, 0.05f);
        EXPECT_NEAR((clip.y / clip.w + 1) * 0.5f * static_cast<float>(cam->pixelHeight()), s.y, 0.05f);
        // The samples lie 2 to 80 units ahead, between the near plane at 0.3 and the far plane at
        // 500, so their depth must fall strictly inside -1 to 1.
        EXPECT_GT(clip.z / clip.w, -1.0f);
        EXPECT_LT(clip.z / clip.w, 1.0f);
    }
    // The inverse view is the camera-to-world matrix.
    Matrix4x4 round = cam->cameraToWorldMatrix() * cam->worldToCameraMatrix();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(round.m[i], Matrix4x4::identity().m[i], 1e-4f);
}

TEST_P(CameraPoses, ProjectorGivesTheCameraCallsResultsBitForBit) {
    const Camera::Projector projector(*cam);
    EXPECT_EQ(projector.pixelWidth(), cam->pixelWidth());
    EXPECT_EQ(projector.pixelHeight(), cam->pixelHeight());
    const Vector3 pos = cam->transform().position();
    const Quaternion rot = cam->transform().rotation();
    // In front, far, behind (mirrored), on the camera plane and off the image.
    const Vector3 offsets[] = {{0, 0, 10}, {5, -3, 40}, {-20, 1, 480}, {1, 2, -6}, {3, 1, 0}, {400, -300, 2}};
    auto expectSame = [&](const char* when) {
        for (const Vector3& offset : offsets) {
            // The position is read on each call but rot keeps the value from before the move, so
            // the second pass offsets points along the old axes. Both sides get the same world
            // point, so the comparison still holds.
            const Vector3 world = cam->transform().position() + rot * offset;
            EXPECT_EQ(projector.WorldToScreenPoint(world), cam->WorldToScreenPoint(world)) << when;
            EXPECT_EQ(projector.WorldToViewportPoint(world), cam->WorldToViewportPoint(world)) << when;
        }
    };
    expectSame("as made");
    // The camera may move after the projector is made.
    cam->transform().SetPosition(pos + Vector3(3, -1, 7));
    cam->transform().SetEulerAngles(cam->transform().eulerAngles() + Vector3(5, -20, 0));
    // The same projector is used again, so it passes only if its results do not follow the
    // camera's new pose differently from the camera's own calls.
    expectSame("after the camera moved");
}

INSTANTIATE_TEST_SUITE_P(Poses, CameraPoses, ::testing::ValuesIn(kPoses),
                         [](const ::testing::TestParamInfo<Pose>& i) { return std::string(i.param.name); });

class CameraTest : public EngineTest {
protected:
    // The default tag is empty, which makes an untagged camera for the tests of Camera::main().
    Camera* MakeCamera(const char* name, const char* tag = "") {
        GameObject* o = engine.CreateGameObject(name);
        o->tag = tag;
        return o->AddComponent<Camera>();
    }
};

TEST_F(CameraTest, LeftHandedScreenLayoutAndMirroringBehind) {
    engine.screen.width = 200;
    engine.screen.height = 100;
    Camera* cam = MakeCamera("Cam");
    cam->fieldOfView = 90;  // tan(45) = 1: the image edge at x = aspect * z
    // +X is right on screen, +Y up, +Z the depth.
    Vector3 right = cam->WorldToScreenPoint(Vector3(2, 0, 1));
    // The aspect is 200 / 100 = 2, so x = 2 at depth 1 lies on the right edge, and y = 0 lands
    // halfway up, at 50.
    EXPECT_NEAR(right.x, 200, 1e-3f);
    EXPECT_NEAR(right.y, 50, 1e-3f);
    EXPECT_NEAR(right.z, 1, 1e-6f);
    Vector3 up = cam->WorldToScreenPoint(Vector3(0, 1, 1));
    EXPECT_NEAR(up.x, 100, 1e-3f);
    EXPECT_NEAR(up.y, 100, 1e-3f);
    // Behind the camera the point comes out mirrored through the centre, with a negative depth.
    Vector3 behind = cam->WorldToScreenPoint(Vector3(1, 0.5f, -1));
    // Dividing by the depth of -1 flips the signs: x is 1 / (2 * -1) = -0.5, or pixel 50, and y is
    // 0.5 / -1 = -0.5, or pixel 25.
    EXPECT_NEAR(behind.x, 50, 1e-3f);
    EXPECT_NEAR(behind.y, 25, 1e-3f);
    EXPECT_NEAR(behind.z, -1, 1e-6f);
    // On the camera plane itself the result stays finite.
    EXPECT_TRUE(cam->WorldToScreenPoint(Vector3(1, 1, 0)).IsFinite());
}

TEST_F(CameraTest, PixelSizeFollowsScreenAndRenderScale) {
    engine.screen.width = 1080;
    engine.screen.height = 1920;
    Camera* cam = MakeCamera("Cam");
    EXPECT_EQ(cam->pixelWidth(), 1080);
    EXPECT_EQ(cam->pixelHeight(), 1920);
    RenderSettings::SetRenderScale(0.75f);
    EXPECT_EQ(cam->pixelWidth(), 810);
    EXPECT_EQ(cam->pixelHeight(), 1440);
    EXPECT_FLOAT_EQ(cam->aspect(), 810.0f / 1440.0f);
    // The corner rays do not depend on the render scale: screen points scale with the image.
    Ray scaled = cam->ScreenPointToRay(Vector3(810, 1440, 0));
    RenderSettings::SetRenderScale(1.0f);
    Ray full = cam->ScreenPointToRay(Vector3(1080, 1920, 0));
    EXPECT_TRUE(Vector3::Approximately(scaled.direction, full.direction));
    // Enabled or not, the size follows the screen of the moment.
    engine.screen.width = 720;
    EXPECT_EQ(cam->pixelWidth(), 720);
    cam->SetEnabled(false);
    engine.screen.height = 1280;
    EXPECT_EQ(cam->pixelHeight(), 1280);
    RenderSettings::SetRenderScale(0.5f);
    // The scale applies to the screen size set last: 720 * 0.5 = 360 here, and 1280 * 0.5 = 640
    // below.
    EXPECT_EQ(cam->pixelWidth(), 360);
    cam->SetEnabled(true);
    EXPECT_EQ(cam->pixelHeight(), 640);
    RenderSettings::SetRenderScale(1.0f);

    engine::LogCapture log;
    // NaN is refused with a message and the old scale of 1 stays. Numbers out of range are clamped
    // instead: 5 becomes 2 and 0 becomes 0.1.
    RenderSettings::SetRenderScale(std::nanf(""));
    EXPECT_TRUE(log.Contains("render scale must be a number"));
    EXPECT_FLOAT_EQ(RenderSettings::renderScale(), 1.0f);
    RenderSettings::SetRenderScale(5.0f);
    EXPECT_FLOAT_EQ(RenderSettings::renderScale(), 2.0f);
    RenderSettings::SetRenderScale(0.0f);
    EXPECT_FLOAT_EQ(RenderSettings::renderScale(), 0.1f);
}

// The render scale belongs to the whole game and not to a scene, so loading one must leave it
// alone.
TEST_F(CameraTest, RenderScaleSurvivesASceneLoad) {
    engine.RegisterScene("Empty", [](Engine&, const Scene&) {});
    RenderSettings::SetRenderScale(0.75f);
    engine.LoadSceneNow("Empty");
    EXPECT_FLOAT_EQ(RenderSettings::renderScale(), 0.75f);
}

TEST_F(CameraTest, MainIsTheFirstEnabledTaggedCameraElseTheFirstEnabled) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* plain = MakeCamera("Plain");
    EXPECT_EQ(Camera::main(), plain);
    Camera* tagged = MakeCamera("Tagged", "MainCamera");
    Camera* tagged2 = MakeCamera("Tagged2", "MainCamera");
    EXPECT_EQ(Camera::main(), tagged);
    tagged->SetEnabled(false);
    // A disabled camera and one on an inactive object are both passed over, and the untagged
    // camera serves only once no tagged one is left.
    EXPECT_EQ(Camera::main(), tagged2);
    tagged2->gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(), plain);
    // Re-enabling keeps creation order, not enable order.
    tagged->SetEnabled(true);
    tagged2->gameObject().SetActive(true);
    EXPECT_EQ(Camera::main(), tagged);
    EXPECT_EQ(Camera::allCameras().size(), 3u);
    Destroy(&tagged->gameObject());
    // Destroy takes effect at the end of the frame, so a frame has to run before the next tagged
    // camera takes over.
    Frames(1);
    EXPECT_EQ(Camera::main(), tagged2);
}

TEST_F(CameraTest, ViewportPointsRoundTripAndBadLensValuesStayFinite) {
    Camera* cam = MakeCamera("Cam");
    cam->transform().SetPosition(Vector3(1, 2, 3));
    cam->transform().SetEulerAngles(Vector3(30, 40, 0));
    // x and y are fractions of the image and z is the depth in world units, here 12.
    Vector3 v(0.25f, 0.8f, 12);
    EXPECT_TRUE(Vector3::Approximately(cam->WorldToViewportPoint(cam->ViewportToWorldPoint(v)), v, 1e-4f));

    // These are plain fields, so bad values can be written directly. A field of view of 0 has a
    // tangent of 0, which would divide by zero if used as it stands.
    cam->fieldOfView = 0;
    cam->nearClipPlane = -1;
    cam->farClipPlane = -5;
    Ray r = cam->ScreenPointToRay(Vector3(10, 10, 0));
    EXPECT_TRUE(r.origin.IsFinite());
    EXPECT_TRUE(r.direction.IsFinite());
    Matrix4x4 p = cam->projectionMatrix();
    for (float f : p.m) EXPECT_TRUE(std::isfinite(f));
}

}  // namespace
