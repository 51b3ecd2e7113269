// The floating joystick, driven through the engine's real pointer path (the input feeder and
// InputState), on the portrait reference screens and a landscape window.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "engine/input/InputScript.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "game/avatar/Move.h"
#include "game/avatar/PlayerInput.h"
#include "tests/game/avatar/SlimeTestSupport.h"
#include "tests/support/Fixtures.h"

using namespace slimetest;
using engine::Vector2;
using engine::Vector3;
using Zelvo::Avatar::Move;
using Zelvo::Avatar::PlayerInput;
using Zelvo::Avatar::Slime;

namespace {

class Joystick : public testsupport::EngineTest {
protected:
    std::vector<Vector3> touches, knobs;
    int releases = 0;

    void SetUp() override {
        engine::LoadProjectSettings(GLOOPOLIS_SOURCE_DATA_DIR);
        engine::NavMeshModule::ClearCache();
        engine::GameObject* floor = engine::GameObject::Create("Floor");
        floor->layer = engine::LayerMask::NameToLayer("Ground");
        floor->AddComponent<engine::MeshFilter>()->mesh = engine::Mesh::Plane(engine::Vector2(40, 40));
    }

    // The battle camera looks down at 60 degrees; its yaw decides what "screen up" is.
    void Camera(float yaw) {
        engine::GameObject* o = engine::GameObject::Create("Main Camera");
        o->tag = "MainCamera";
        o->transform().SetRotation(engine::Quaternion::Euler(60, yaw, 0));
        o->AddComponent<engine::Camera>();
    }

    // A size-1 player slime (speed 4) with a joystick whose curve passes the strength through.
    PlayerInput* Player() {
        Slime* s = BuildBareSlime("Player");
        s->gameObject().AddComponent<engine::NavMeshAgent>();
        s->gameObject().AddComponent<Move>();
        auto* input = s->gameObject().AddComponent<PlayerInput>();
        input->onTouch.Add([this](Vector3 p) { touches.push_back(p); });
        input->onMoved.Add([this](Vector3 p) { knobs.push_back(p); });
        input->unTouch.Add([this] { ++releases; });
        s->Initialize("Player", FiveLevels());
        s->Enable();
        return input;
    }

    void Finger(bool down, float x, float y) { engine.input.SetPointer(down, Vector2(x, y)); }
};

TEST_F(Joystick, RadiusStrengthAndHeadingOnPhoneAndDesktopScreens) {
    struct Case {
        int width, height;
        float yaw;
        Vector2 press, finger;
        float radius;
        Vector2 knob;
        float strength;
        Vector3 heading;
    };
    const float d = 270.0f / std::sqrt(2.0f);
    const Case cases[] = {
        // 540 px right of the touch on the reference screen: knob at the 270 px rim, full strength,
        // along the camera's right.
        {1080, 1920, 0, {540, 600}, {1080, 600}, 270, {810, 600}, 1, {1, 0, 0}},
        {1080, 1920, 0, {540, 600}, {540, 735}, 270, {540, 735}, 0.5f, {0, 0, 1}},
        {1080, 1920, 0, {540, 600}, {840, 900}, 270, {540 + d, 600 + d}, 1, {0.70710678f, 0, 0.70710678f}},
        {720, 1280, 0, {360, 400}, {720, 400}, 180, {540, 400}, 1, {1, 0, 0}},
        {720, 1280, 0, {360, 400}, {360, 310}, 180, {360, 310}, 0.5f, {0, 0, -1}},
        // Screen up is away from the camera, whichever way it looks.
        {720, 1280, 90, {360, 400}, {360, 700}, 180, {360, 580}, 1, {1, 0, 0}},
        {720, 1280, 180, {360, 400}, {450, 400}, 180, {450, 400}, 0.5f, {-1, 0, 0}},
        // Landscape window: the shorter side sets the radius.
        {1920, 1080, 0, {960, 540}, {1330, 540}, 270, {1230, 540}, 1, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " yaw " << c.yaw << " finger " << c.finger.x
                                        << "," << c.finger.y);
        engine::Engine fresh;  // a new scene per case
        engine::LoadProjectSettings(GLOOPOLIS_SOURCE_DATA_DIR);
        engine::GameObject* floor = engine::GameObject::Create("Floor");
        floor->layer = engine::LayerMask::NameToLayer("Ground");
        floor->AddComponent<engine::MeshFilter>()->mesh = engine::Mesh::Plane(engine::Vector2(40, 40));
        engine::Screen::SetResolution(c.width, c.height);
        Camera(c.yaw);
        knobs.clear();
        touches.clear();
        PlayerInput* input = Player();
        EXPECT_NEAR(input->cameraRotate.y, c.yaw, 1e-3f);

        engine::InputScript script;
        script.Add({1, engine::InputEvent::Kind::PointerDown, c.press});
        script.Add({2, engine::InputEvent::Kind::PointerMove, c.finger});
        fresh.inputFeeder = [&script](engine::InputState& s, uint64_t frame) { script.Apply(s, frame); };
        fresh.Step(1.0 / 60);
        EXPECT_FLOAT_EQ(input->maxDelta, c.radius);
        ASSERT_EQ(touches.size(), 1u);
        EXPECT_EQ(touches[0], Vector3(c.press));
        fresh.Step(1.0 / 60);
        ASSERT_FALSE(knobs.empty());
        EXPECT_NEAR(knobs.back().x, c.knob.x, 1e-3f);
        EXPECT_NEAR(knobs.back().y, c.knob.y, 1e-3f);
        EXPECT_NEAR(input->move->NormalizeSpeed, c.strength, 1e-5f);
        // The strength is set afresh while the finger is off the centre, then decays in the frame.
        EXPECT_NEAR(input->normalizeSpeed, c.strength - 0.6f * 4 / 60, 1e-5f);
        // Turning goes by the speed factor, so it settles on the heading within a few frames.
        for (int i = 0; i < 30; ++i) fresh.Step(1.0 / 60);
        const Vector3 f = input->move->Forward();
        EXPECT_NEAR(f.x, c.heading.x, 1e-3f);
        EXPECT_NEAR(f.y, c.heading.y, 1e-3f);
        EXPECT_NEAR(f.z, c.heading.z, 1e-3f);
        knobs.clear();
        touches.clear();
    }
}

TEST_F(Joystick, AFingerOnItsTouchPointNeitherTurnsNorResetsTheStrength) {
    engine::Screen::SetResolution(1080, 1920);
    Camera(0);
    PlayerInput* input = Player();
    Move& move = *input->move;
    Finger(true, 500, 500);
    Frames(1);
    Finger(true, 770, 500);  // full strength to the right
    Frames(3);
    ASSERT_NEAR(move.NormalizeSpeed, 1.0f, 1e-6f);
    const engine::Quaternion facing = move.transform().rotation();

    // Back on the centre: no turn, and the strength falls by 0.6 × Speed per second: from full
    // strength to rest in 1 / (0.6 × 4) s, 25 frames at 60 fps.
    Finger(true, 500, 500);
    int frames = 0;
    float last = move.NormalizeSpeed;
    while (move.NormalizeSpeed > 0 && frames < 100) {
        Frames(1);
        ++frames;
        EXPECT_LT(move.NormalizeSpeed, last);
        last = move.NormalizeSpeed;
    }
    EXPECT_NEAR(frames, 25, 1);
    EXPECT_TRUE(engine::Quaternion::Approximately(move.transform().rotation(), facing));
    EXPECT_NEAR(knobs.back().x, 500, 1e-4f);

    // Lifting the finger: one unTouch, and no more knob positions.
    const size_t knobCount = knobs.size();
    Finger(false, 500, 500);
    Frames(5);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(knobs.size(), knobCount);
}

// A finger already down when steering starts ("Go!" after the countdown) takes control at once.
// Seen going down (the slime existed): the joystick is centred where it went down, so the drag
// made during the countdown steers from the first frame. Down before the slime existed: centred
// where the finger is when steering starts, and the drag from there steers.
TEST_F(Joystick, ATouchHeldIntoPlayTakesControlAtOnce) {
    engine::Screen::SetResolution(720, 1280);
    Camera(0);
    {
        SCOPED_TRACE("down during the countdown");
        PlayerInput* input = Player();
        Slime& slime = *input->slime;
        slime.Disable();  // the countdown: the slime does not play yet
        Finger(true, 300, 300);
        Frames(1);
        Finger(true, 480, 300);
        Frames(5);
        EXPECT_TRUE(touches.empty()) << "no joystick before play";
        slime.Enable();  // "Go!"
        Frames(1);
        ASSERT_EQ(touches.size(), 1u);
        EXPECT_NEAR(touches[0].x, 300, 1e-4f) << "centred where the finger went down";
        EXPECT_TRUE(input->wasInput);
        EXPECT_GT(input->move->NormalizeSpeed, 0.5f) << "steering from the first frame of play";
        Frames(10);
        EXPECT_NEAR(input->move->Forward().x, 1.0f, 1e-3f);
        Finger(false, 480, 300);
        Frames(1);
        EXPECT_EQ(releases, 1);
        slime.gameObject().SetActive(false);
    }
    touches.clear();
    knobs.clear();
    {
        SCOPED_TRACE("down before the slime existed");
        Finger(true, 300, 300);
        Frames(1);
        PlayerInput* input = Player();
        Frames(1);
        ASSERT_EQ(touches.size(), 1u);
        EXPECT_NEAR(touches[0].x, 300, 1e-4f) << "centred where the finger is";
        EXPECT_FLOAT_EQ(input->move->NormalizeSpeed, 0) << "no offset yet";
        Finger(true, 480, 300);
        Frames(10);
        EXPECT_NEAR(input->move->NormalizeSpeed, 1.0f, 1e-6f);
        EXPECT_NEAR(input->move->Forward().x, 1.0f, 1e-3f);
    }
}

TEST_F(Joystick, TheRoundsEndStopsTheJoystickAndTheSlime) {
    engine::Screen::SetResolution(1080, 1920);
    Camera(0);
    PlayerInput* input = Player();
    Slime& slime = *input->slime;
    Finger(true, 500, 500);
    Frames(1);
    Finger(true, 500, 900);
    Frames(5);
    engine::NavMeshAgent* agent = input->move->agent();
    ASSERT_GT(agent->velocity.magnitude(), 0.0f);

    slime.EndGame();
    EXPECT_FLOAT_EQ(input->move->NormalizeSpeed, 0);
    const size_t knobCount = knobs.size();
    Finger(true, 900, 500);
    Frames(1);
    EXPECT_EQ(knobs.size(), knobCount) << "the joystick is no longer read";
    EXPECT_FLOAT_EQ(agent->velocity.magnitude(), 0.0f);
    const Vector3 at = slime.transform().position();
    Frames(10);
    EXPECT_EQ(slime.transform().position(), at);
}

TEST_F(Joystick, WithoutACameraScreenUpIsWorldForward) {
    engine::LogCapture log;
    PlayerInput* input = Player();
    EXPECT_TRUE(log.Contains("no main camera"));
    Finger(true, 540, 500);
    Frames(1);
    Finger(true, 540, 800);
    Frames(20);
    EXPECT_NEAR(input->move->Forward().z, 1.0f, 1e-3f);
}

}  // namespace
