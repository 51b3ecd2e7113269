// The simulated ad network's overlay as the window shows it, driven headless through the real
// pointer and key paths: the countdown, the reward card, the close button where the network
// says it is, Escape, presses on the ad, and the game frozen underneath.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/window/AdOverlay.h"
#include "engine/ads/SimulatedAdNetwork.h"
#include "engine/core/Core.h"
#include "engine/ui/UI.h"
#include "tests/window/AdOverlayFixture.h"

namespace {

using engine::KeyCode;
using engine::Vector2;
using windowtest::AdOverlayTest;

TEST_F(AdOverlayTest, CountsDownThenShowsTheRewardAndClosesByItself) {
    ShowAd();
    ASSERT_TRUE(overlay->Showing());
    EXPECT_EQ(overlay->Countdown()->text, "3");
    EXPECT_FALSE(overlay->Reward()->gameObject().activeInHierarchy());
    Seconds(1.05);
    EXPECT_EQ(overlay->Countdown()->text, "2");
    Seconds(1.0);
    EXPECT_EQ(overlay->Countdown()->text, "1");
    EXPECT_EQ(Count("reward"), 0);
    Seconds(1.0);
    EXPECT_TRUE(overlay->Showing()) << "the end card stays a moment";
    EXPECT_TRUE(overlay->Reward()->gameObject().activeInHierarchy());
    EXPECT_EQ(overlay->Reward()->text, "reward");
    EXPECT_FALSE(overlay->Countdown()->gameObject().activeInHierarchy());
    EXPECT_EQ(Count("reward"), 1);
    Seconds(1.1);
    EXPECT_FALSE(overlay->Showing());
    EXPECT_EQ(Count("hidden"), 1);
}

TEST_F(AdOverlayTest, CloseButtonSitsWhereTheNetworkSaysAndCancelsBeforeTheEnd) {
    for (auto [w, h] : {std::pair{1080, 1920}, std::pair{1280, 720}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        engine.screen.width = w;
        engine.screen.height = h;
        events.clear();
        ShowAd();
        const engine::Rect expected =
            engine::SimulatedAdNetwork::CloseButtonRect(static_cast<float>(w), static_cast<float>(h));
        const engine::Rect drawn = overlay->CloseButton()->GetScreenRect();
        EXPECT_NEAR(drawn.x, expected.x, 0.5f);
        EXPECT_NEAR(drawn.y, expected.y, 0.5f);
        EXPECT_NEAR(drawn.width, expected.width, 0.5f);
        EXPECT_NEAR(drawn.height, expected.height, 0.5f);

        // A press on the ad is a click on the ad; the game's button under it gets nothing.
        engine::TapAt(engine, Vector2(static_cast<float>(w) * 0.5f, static_cast<float>(h) * 0.5f));
        Frames(1);
        EXPECT_EQ(Count("clicked"), 1);
        EXPECT_EQ(gameClicks, 0);
        EXPECT_TRUE(overlay->Showing());

        engine::TapAt(engine, expected.center());
        Frames(1);
        EXPECT_FALSE(overlay->Showing());
        EXPECT_EQ(Count("hidden"), 1);
        EXPECT_EQ(Count("reward"), 0) << "closed before the end: no reward";
        // The game's interface takes presses again.
        engine::TapAt(engine, Vector2(static_cast<float>(w) * 0.5f, static_cast<float>(h) * 0.5f));
        EXPECT_EQ(gameClicks, 1);
        gameClicks = 0;
    }
}

TEST_F(AdOverlayTest, EscapeOrTheFocusedCloseButtonClosesIt) {
    ShowAd();
    Key(KeyCode::Escape);
    Frames(1);
    EXPECT_FALSE(overlay->Showing());
    EXPECT_EQ(Count("hidden"), 1);
    EXPECT_EQ(gameClicks, 0) << "the game's button beneath was no target";

    // Keys alone: the close button is the only target, so it has the focus; Return presses it.
    events.clear();
    ShowAd();
    Seconds(3.2);
    ASSERT_TRUE(overlay->Showing());
    EXPECT_EQ(Count("reward"), 1);
    engine::EventSystem& ui = engine.Service<engine::EventSystem>();
    EXPECT_EQ(ui.focusedSelectable(), overlay->CloseButton());
    Key(KeyCode::Return);
    Frames(1);
    EXPECT_FALSE(overlay->Showing());
    EXPECT_EQ(Count("hidden"), 1);
    EXPECT_EQ(gameClicks, 0);
    // With the ad gone the game's button is the target again.
    EXPECT_EQ(ui.focusedSelectable(), gameButton);
}

TEST_F(AdOverlayTest, TheGameIsFrozenUnderTheAd) {
    Frames(5);
    const double before = engine.time.time;
    ShowAd();
    const double shownAt = engine.time.time;
    EXPECT_NEAR(shownAt, before, 1.0 / 30);
    Seconds(2);
    EXPECT_DOUBLE_EQ(engine.time.time, shownAt) << "no game time passes while the ad shows";
    EXPECT_EQ(engine::Time::timeScale(), 1) << "the game's own time scale is back after each frame";
    for (int i = 0; i < 300 && overlay->Showing(); ++i) Step(1);
    ASSERT_FALSE(overlay->Showing());
    EXPECT_DOUBLE_EQ(engine.time.time, shownAt);
    Seconds(0.5);
    EXPECT_NEAR(engine.time.time, shownAt + 0.5, 1.0 / 30) << "running again";

    // A paused game whose reward handler resumes it stays resumed.
    engine::Time::SetTimeScale(0);
    network->RewardedRewardReceived.Add([](const std::string&, const engine::AdReward&, const engine::AdInfo&) {
        engine::Time::SetTimeScale(1);
    });
    ShowAd();
    Seconds(3.2);
    EXPECT_EQ(engine::Time::timeScale(), 1);
    const double resumed = engine.time.time;
    Seconds(0.5);
    EXPECT_DOUBLE_EQ(engine.time.time, resumed) << "still frozen during the end card";
    Seconds(1);
    EXPECT_GT(engine.time.time, resumed + 0.3);
}

}  // namespace

#include <SDL2/SDL.h>

#include "engine/backend/window/SdlWindow.h"
#include "tests/engine/backend/VirtualDisplay.h"

namespace {

// Through a real window's event queue: a mouse click, a finger and Escape each close the ad.
TEST_F(AdOverlayTest, WindowEventsReachTheCloseButton) {
    std::string why;
    if (!glsupport::EnsureDisplay(why)) GTEST_SKIP() << "no display: " << why;
    engine::backend::WindowConfig config;
    config.width = 360;
    config.height = 640;
    config.hidden = true;
    config.vsync = false;
    engine::backend::SdlWindow window;
    std::string error;
    ASSERT_TRUE(window.Open(config, error)) << error;
    const int w = window.DrawableWidth(), h = window.DrawableHeight();
    engine.screen.width = w;
    engine.screen.height = h;
    auto frame = [&] {
        window.PumpEvents(engine.input);
        app::StepUnderAd(engine, 1.0 / 60);
    };
    const engine::Rect close = engine::SimulatedAdNetwork::CloseButtonRect(static_cast<float>(w), static_cast<float>(h));
    // Window points from the top left (the drawable has as many pixels as the window here).
    const int cx = static_cast<int>(close.center().x), cy = h - static_cast<int>(close.center().y);

    struct Case {
        const char* name;
        std::vector<SDL_Event> down, up;
    };
    SDL_Event mouseDown{}, mouseUp{}, fingerDown{}, fingerUp{}, escDown{}, escUp{};
    mouseDown.type = SDL_MOUSEBUTTONDOWN;
    mouseDown.button.button = SDL_BUTTON_LEFT;
    mouseDown.button.x = cx, mouseDown.button.y = cy;
    mouseUp = mouseDown;
    mouseUp.type = SDL_MOUSEBUTTONUP;
    fingerDown.type = SDL_FINGERDOWN;
    fingerDown.tfinger.fingerId = 3;
    fingerDown.tfinger.x = close.center().x / static_cast<float>(w);
    fingerDown.tfinger.y = 1.0f - close.center().y / static_cast<float>(h);
    fingerUp = fingerDown;
    fingerUp.type = SDL_FINGERUP;
    escDown.type = SDL_KEYDOWN;
    escDown.key.keysym.sym = SDLK_ESCAPE;
    escUp = escDown;
    escUp.type = SDL_KEYUP;
    const Case cases[] = {{"mouse", {mouseDown}, {mouseUp}}, {"touch", {fingerDown}, {fingerUp}}, {"Escape", {escDown}, {escUp}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        ShowAd();
        ASSERT_TRUE(overlay->Showing());
        for (SDL_Event e : c.down) SDL_PushEvent(&e);
        frame();
        for (SDL_Event e : c.up) SDL_PushEvent(&e);
        frame();
        frame();
        EXPECT_FALSE(overlay->Showing());
        EXPECT_EQ(Count("hidden"), 1);
        EXPECT_EQ(Count("reward"), 0);
        EXPECT_EQ(Count("clicked"), 0) << "the close button is not the ad";
    }
}

}  // namespace
