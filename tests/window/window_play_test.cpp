// The opening seconds in a real window (hidden, on Mesa's software GL under Xvfb, in an OpenGL
// 3.3 core and an OpenGL ES 3.0 context), run by RunWindow itself: input goes into SDL's own
// event queue and comes out through the window's event pump, as a player's would.
// - A steering key, a mouse button or a finger held down during the countdown steers the slime
//   at once at "Go!".
// - --autopilot is the demo mode: from a fresh profile the menu presses its way to a battle and
//   the player's slime eats within 10 s of "Go!"; a real mouse moving over the window leaves the
//   demo's pointer alone.
// The game runs every frame at a fixed 1/60 s; only every 30th frame is drawn (software GL is
// slow, and the pictures are checked elsewhere).
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "harness/Session.h"
#include "app/window/WindowRun.h"
#include "engine/core/Core.h"
#include "engine/data/Resources.h"
#include "game/avatar/Slime.h"
#include "game/battle/EntryPointGame.h"
#include "game/battle/GameRound.h"
#include "game/battle/SlimeKeeper.h"
#include "game/profile/Persistent.h"
#include "tests/engine/backend/VirtualDisplay.h"
#include "tests/support/Fixtures.h"
#include "tests/window/BattleWindowFixture.h"

namespace {

constexpr int kWidth = 360, kHeight = 640;
constexpr double kDt = 1.0 / 60.0;

const char* ContextName(bool gles) { return gles ? "Gles30" : "Gl33"; }

// What the battle looks like from a frame hook.
struct BattleView {
    EntryPointGame* entry = nullptr;
    Zelvo::Avatar::Slime* player = nullptr;
    bool playing = false;  // after "Go!": the player's slime takes input
    void Look() {
        if (!entry) entry = engine::FindObjectOfType<EntryPointGame>();
        player = entry && entry->slimeKeeper ? entry->slimeKeeper->Player() : nullptr;
        playing = player && player->active && entry->round && entry->round->IsStarted();
    }
};

class WindowPlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!glsupport::EnsureDisplay(why)) GTEST_SKIP() << "no display: " << why;
    }
    void TearDown() override { Persistent::Reset(); }

    harness::SessionOptions Options(const std::string& scene, uint32_t seed) const {
        harness::SessionOptions o = windowtest::PlayOptions((dir.path() / "profile").string(), seed);
        o.scene = scene;
        return o;
    }
    app::WindowOptions Window(bool gles, const std::string& scene) const {
        app::WindowOptions w;
        w.gles = gles;
        w.width = kWidth;
        w.height = kHeight;
        w.hidden = true;
        w.vsync = false;
        w.scene = scene;
        w.fixedDt = kDt;
        w.drawEvery = 30;
        return w;
    }

    testsupport::TempDir dir;
};

// ---- held from the countdown

enum class Held { Key, Mouse, Finger };

struct HeldCase {
    bool gles;
    Held held;
};

class HeldThroughTheCountdown : public WindowPlayTest, public ::testing::WithParamInterface<HeldCase> {};

// The events that put the input down, then (a few frames later) drag it, in window points.
std::vector<SDL_Event> PressEvents(Held held, bool drag) {
    std::vector<SDL_Event> events;
    SDL_Event e{};
    switch (held) {
        case Held::Key:
            e.type = SDL_KEYDOWN;
            e.key.keysym.sym = SDLK_UP;
            if (!drag) events.push_back(e);
            break;
        case Held::Mouse: {
            e.type = SDL_MOUSEBUTTONDOWN;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = SDL_PRESSED;
            e.button.x = kWidth / 2;
            e.button.y = kHeight * 3 / 4;
            if (!drag) events.push_back(e);
            SDL_Event move{};
            move.type = SDL_MOUSEMOTION;
            move.motion.x = kWidth / 2 + 40;
            move.motion.y = kHeight * 3 / 4 - 60;
            move.motion.state = SDL_BUTTON_LMASK;
            if (drag) events.push_back(move);
            break;
        }
        case Held::Finger: {
            e.type = SDL_FINGERDOWN;
            e.tfinger.fingerId = 7;
            e.tfinger.x = 0.5f;
            e.tfinger.y = 0.75f;
            if (!drag) events.push_back(e);
            SDL_Event move = e;
            move.type = SDL_FINGERMOTION;
            move.tfinger.x = 0.6f;
            move.tfinger.y = 0.65f;
            if (drag) events.push_back(move);
            break;
        }
    }
    return events;
}

TEST_P(HeldThroughTheCountdown, SteersAtOnceAtGo) {
    const HeldCase c = GetParam();
    harness::Session app(Options("NewYork", 17));
    app.Setup();
    app::WindowOptions w = Window(c.gles, "NewYork");

    BattleView battle;
    std::optional<uint64_t> pressedAt, goAt;
    engine::Vector3 atGo;
    float moved = -1;
    w.beforeFrame = [&](engine::Engine&, uint64_t frame) {
        battle.Look();
        if (!battle.player) return frame < 600;
        // Down half a second into the countdown, and held from then on.
        if (!pressedAt && !battle.playing && frame > 30) {
            pressedAt = frame;
            for (SDL_Event e : PressEvents(c.held, false)) SDL_PushEvent(&e);
        }
        if (pressedAt && frame == *pressedAt + 5)
            for (SDL_Event e : PressEvents(c.held, true)) SDL_PushEvent(&e);
        if (pressedAt && battle.playing && !goAt) {
            goAt = frame;
            atGo = battle.player->transform().position();
        }
        if (goAt && frame >= *goAt + 45) {  // 0.75 s after "Go!"
            moved = (battle.player->transform().position() - atGo).magnitude();
            return false;
        }
        return frame < 900;
    };
    const app::WindowResult r = app::RunWindow(app, w);
    ASSERT_EQ(r.status, 0) << r.message;
    ASSERT_TRUE(pressedAt.has_value()) << "the countdown never ran";
    ASSERT_TRUE(goAt.has_value()) << "no \"Go!\" within 15 s";
    EXPECT_GT(*goAt, *pressedAt + 10) << "pressed during the countdown, well before \"Go!\"";
    // Keys reach a little under half the joystick's radius, so they steer at about half speed.
    EXPECT_GT(moved, 0.5f) << "the held input did not steer after \"Go!\"";
}

INSTANTIATE_TEST_SUITE_P(Window, HeldThroughTheCountdown,
                         ::testing::Values(HeldCase{false, Held::Key}, HeldCase{false, Held::Mouse},
                                           HeldCase{false, Held::Finger}, HeldCase{true, Held::Key},
                                           HeldCase{true, Held::Mouse}, HeldCase{true, Held::Finger}),
                         [](const ::testing::TestParamInfo<HeldCase>& info) {
                             const char* held = info.param.held == Held::Key     ? "Key"
                                                : info.param.held == Held::Mouse ? "Mouse"
                                                                                 : "Finger";
                             return std::string(ContextName(info.param.gles)) + "_" + held;
                         });

// ---- the demo mode

class WindowAutopilot : public WindowPlayTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WindowAutopilot, FromTheMenuTheSlimeEatsWithinTenSecondsOfGo) {
    harness::SessionOptions o = Options("MainMenu", 5);
    o.autopilot = true;
    harness::Session app(o);
    app.Setup();
    app::WindowOptions w = Window(GetParam(), "MainMenu");

    BattleView battle;
    std::optional<double> goAt, ateAt;
    double now = 0;
    w.beforeFrame = [&](engine::Engine& e, uint64_t) {
        now = e.time.unscaledTime;
        battle.Look();
        if (battle.playing && !goAt) goAt = now;
        if (goAt && battle.player->EatenPoint > 0) {
            ateAt = now;
            return false;
        }
        return goAt ? now < *goAt + 10 : now < 90;
    };
    const app::WindowResult r = app::RunWindow(app, w);
    ASSERT_EQ(r.status, 0) << r.message;
    ASSERT_TRUE(goAt.has_value()) << "the menu never got to a battle's \"Go!\" (" << now << " s)";
    ASSERT_TRUE(ateAt.has_value()) << "nothing eaten within 10 s of \"Go!\"";
    EXPECT_LE(*ateAt - *goAt, 10.0);
    EXPECT_TRUE(Persistent::PlayerData().hasUserConsent) << "the demo answered the consent screen";
}

// A real mouse moving over the window during the demo (no button down): the demo's pointer, held
// or not, stays where the demo puts it, and the demo steers and eats as before.
TEST_P(WindowAutopilot, ARealMouseMovingOverTheWindowLeavesTheDemosPointerAlone) {
    harness::SessionOptions o = Options("NewYork", 5);
    o.autopilot = true;
    harness::Session app(o);
    app.Setup();
    app::WindowOptions w = Window(GetParam(), "NewYork");
    BattleView battle;
    int playingFrames = 0, followed = 0, heldFrames = 0, hovered = 0;
    std::optional<double> goAt;
    double ateAt = -1;
    uint32_t windowId = 0;
    engine::Vector2 mouse;  // engine pixels of the last motion pushed
    w.beforeFrame = [&](engine::Engine& e, uint64_t frame) {
        battle.Look();
        const engine::InputState& in = e.input;
        // Held or not, the demo's pointer is where the demo put it, never where the mouse went.
        if (frame > 1 && std::abs(in.pointerPosition.x - mouse.x) < 1.0f &&
            std::abs(in.pointerPosition.y - mouse.y) < 1.0f)
            ++hovered;
        if (battle.playing) {
            if (!goAt) goAt = e.time.unscaledTime;
            ++playingFrames;
            if (in.pointerHeld) ++heldFrames;
            // The frame just run had the motion pushed before it.
            if (in.pointerHeld && frame > 1 && std::abs(in.pointerPosition.x - mouse.x) < 1.0f &&
                std::abs(in.pointerPosition.y - mouse.y) < 1.0f)
                ++followed;
            if (ateAt < 0 && battle.player->EatenPoint > 0) ateAt = e.time.unscaledTime;
        }
        // A hovering mouse sweeping over the window, a new spot every frame.
        if (!windowId)
            if (SDL_Window* win = SDL_GL_GetCurrentWindow()) windowId = SDL_GetWindowID(win);
        SDL_Event m{};
        m.type = SDL_MOUSEMOTION;
        m.motion.windowID = windowId;
        m.motion.x = static_cast<int>(20 + (frame * 37) % (kWidth - 40));
        m.motion.y = static_cast<int>(20 + (frame * 53) % (kHeight - 40));
        m.motion.xrel = 5;
        SDL_PushEvent(&m);
        mouse = engine::Vector2(static_cast<float>(m.motion.x), static_cast<float>(kHeight - m.motion.y));
        return !goAt || e.time.unscaledTime < *goAt + 6;
    };
    const app::WindowResult r = app::RunWindow(app, w);
    ASSERT_EQ(r.status, 0) << r.message;
    ASSERT_TRUE(goAt.has_value()) << "the battle never started";
    EXPECT_EQ(hovered, 0) << "the pointer followed the real mouse in " << hovered << " frames";
    EXPECT_GT(heldFrames, playingFrames / 2) << "the demo steers";
    EXPECT_EQ(followed, 0) << "the steering finger followed the real mouse in " << followed << " of " << heldFrames
                           << " frames";
    EXPECT_GE(ateAt, 0) << "the demo still eats";
}

INSTANTIATE_TEST_SUITE_P(Window, WindowAutopilot, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return ContextName(info.param); });

}  // namespace
