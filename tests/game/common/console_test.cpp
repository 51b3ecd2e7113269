/*
 * Drives the in-game console, the menu's currency cheat keys and the small debug overlays through
 * the engine test fixture, with simulated input and hand-stepped frames. Log calls pass through
 * static switches on Console; with the console switch on, lines collect in a ConsoleView, whose
 * stored lines and visible text are checked separately. The switches, the clock source, the
 * preference store and the cheat flag are process-wide, so fixtures or tests put them back to keep
 * one test from affecting the next. Input tests set the input first and then run a frame, since
 * the toggle or key is acted on during a frame.
 */
#include <gtest/gtest.h>

#include "engine/core/Core.h"
#include "engine/device/SystemInfo.h"
#include "engine/ui/Text.h"
#include "game/common/Console.h"
#include "game/common/DateTime.h"
#include "game/common/DebugOverlays.h"
#include "tests/game/profile/ProfileTestSupport.h"
#include "tests/support/Fixtures.h"

using Zelvo::Console;
using Zelvo::UI::ConsoleView;

namespace {

class ConsoleTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        Console::consoleEnabled = false;
        Console::useDebugLog = false;
    }
    void TearDown() override {
        Console::consoleEnabled = false;
        Console::useDebugLog = false;
        // The time stamp test installs a fixed clock, which would otherwise go on answering in
        // later tests.
        Zelvo::Clock::ResetSource();
    }
    // CheckInitialization makes the console if there is none yet, so this works before anything is
    // logged and with both switches off.
    ConsoleView& View() {
        Console::CheckInitialization();
        return *Console::Instance()->view();
    }
};

TEST_F(ConsoleTest, SwitchesOffMeansNoEffect) {
    engine::LogCapture log;
    Console::Log("a");
    Console::LogWarning("b");
    Console::LogError("c");
    Console::LogTimeStamped("d");
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(Console::Instance(), nullptr) << "no console object is made";
}

TEST_F(ConsoleTest, EngineLogSwitch) {
    Console::useDebugLog = true;
    engine::LogCapture log;
    Console::Log("plain");
    Console::LogError("bad");
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].type, engine::LogType::Log);
    EXPECT_EQ(log.Entries()[1].type, engine::LogType::Warning) << "errors go out as warnings";
    EXPECT_EQ(Console::Instance(), nullptr);
}

TEST_F(ConsoleTest, KeepsTheLastHundredLines) {
    Console::consoleEnabled = true;
    for (int i = 1; i <= 101; ++i) Console::Log("line " + std::to_string(i));
    ConsoleView& view = View();
    ASSERT_EQ(view.lines().size(), 100u);
    EXPECT_EQ(view.lines().front(), "line 2");
    EXPECT_EQ(view.lines().back(), "line 101");
    EXPECT_FALSE(view.Showed()) << "the console starts hidden";
    // A hidden view stores lines but leaves its text unbuilt; switching it on fills the text from
    // the stored lines.
    EXPECT_EQ(view.text(), "");
    view.SwitchVisibility();
    EXPECT_TRUE(view.Showed());
    // Each line ends with a newline, oldest first: 6 + 1 + 6 + 1 = 14 characters.
    EXPECT_EQ(view.text().substr(0, 14), "line 2\nline 3\n");
    Console::Log("line 102");
    EXPECT_EQ(view.text().substr(0, 7), "line 3\n") << "a shown view refreshes on every line";
}

TEST_F(ConsoleTest, ColouredLinesAreRichText) {
    Console::consoleEnabled = true;
    Console::LogWarning("careful");
    Console::LogError("broken");
    // Alpha comes last in the tag: 0.5 * 255 = 127.5 rounds to 128, which is hex 80.
    Console::LogColored("cyan", engine::Color(0, 1, 1, 0.5f));
    const auto& lines = View().lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "<color=#FFFF00FF>careful</color>");
    EXPECT_EQ(lines[1], "<color=#FF0000FF>broken</color>");
    EXPECT_EQ(lines[2], "<color=#00FFFF80>cyan</color>");
}

TEST_F(ConsoleTest, TimeStampUsesTheLocalClock) {
    // The offset is in minutes: 23:05 UTC plus 120 passes midnight to 01:05, and the 7
    // milliseconds are padded to 007.
    Zelvo::Clock::SetSource([] { return Zelvo::DateTime(2024, 1, 2, 23, 5, 9, 7, Zelvo::DateTimeKind::Utc); }, 120);
    EXPECT_EQ(Console::TimeStamp(), "[01:05:09.007] ");
    Console::consoleEnabled = true;
    Console::LogTimeStamped("ad loaded");
    EXPECT_EQ(View().lines().back(), "[01:05:09.007] ad loaded");
}

TEST_F(ConsoleTest, ConsoleObjectsSurviveSceneLoads) {
    Console::CheckInitialization();
    Console* console = Console::Instance();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->gameObject().name, "Logger");
    EXPECT_TRUE(console->gameObject().IsPersistent());
    EXPECT_TRUE(console->view()->gameObject().IsPersistent());
    Console::CheckInitialization();
    EXPECT_EQ(Console::Instance(), console) << "made once";
}

TEST_F(ConsoleTest, FourFingersToggleOncePerTouch) {
    ConsoleView& view = View();
    const auto frameWith = [&](int touches) {
        engine.input.SetTouchCount(touches);
        Frames(1);
    };
    frameWith(4);
    EXPECT_TRUE(view.Showed());
    frameWith(4);
    // Going from four to five fingers is still the same touch, so the toggle is not armed again.
    frameWith(5);
    EXPECT_TRUE(view.Showed()) << "holding does not toggle again";
    // Dropping below four arms the toggle again but does not itself switch the view.
    frameWith(3);
    EXPECT_TRUE(view.Showed());
    frameWith(4);
    EXPECT_FALSE(view.Showed()) << "touching again toggles again";
}

TEST_F(ConsoleTest, BackquoteReleaseToggles) {
    ConsoleView& view = View();
    engine.input.SetKey(engine::KeyCode::BackQuote, true);
    Frames(1);
    EXPECT_FALSE(view.Showed()) << "on release, not on press";
    engine.input.SetKey(engine::KeyCode::BackQuote, false);
    Frames(1);
    EXPECT_TRUE(view.Showed());
}

TEST_F(ConsoleTest, ScrollFollowsOnlyAtTheBottom) {
    ConsoleView& view = View();
    view.SwitchVisibility();
    // A nonzero offset makes following visible, because a view that follows new lines sets it to
    // 0.
    view.textAnchoredY = 250;
    view.OnScrollbarChanged(0.5f);
    view.Write("x");
    EXPECT_EQ(view.textAnchoredY, 250);
    // A position of 0.001 still counts as the bottom, so the scrollbar need not reach exactly 0.
    view.OnScrollbarChanged(0.001f);
    view.Write("y");
    EXPECT_EQ(view.textAnchoredY, 0);
    view.Clear();
    EXPECT_TRUE(view.lines().empty());
    EXPECT_EQ(view.text(), "");
}

class MenuCheatsTest : public testsupport::EngineTest {
protected:
    // The memory store goes in before the reset, so player data loaded afterwards comes from
    // neither disk nor an earlier test.
    void SetUp() override {
        engine::Prefs::SetStore(std::make_unique<engine::MemoryStore>());
        Persistent::Reset();
    }
    void TearDown() override {
        Persistent::Reset();
        engine::Prefs::SetStore(nullptr);
    }
    // Press and release each get their own frame; the save is expected on release, so a press
    // alone would not be enough.
    void Tap(engine::KeyCode key) {
        engine.input.SetKey(key, true);
        Frames(1);
        engine.input.SetKey(key, false);
        Frames(1);
    }
};

TEST_F(MenuCheatsTest, CurrencyKeysOnlyWithCheats) {
    engine::GameObject::Create("cheats")->AddComponent<Zelvo::MainMenu::Cheats>();
    PlayerData& pd = Persistent::PlayerData();
    pd.currency = 30;
    Tap(engine::KeyCode::P);
    Tap(engine::KeyCode::M);
    EXPECT_EQ(pd.currency, 30) << "no currency keys without --cheats";
    Zelvo::Game::CheatsEnabled = true;
    // Steps of 50 with a floor at zero give these results: 30 falls to 0, then 50, 100 and back to
    // 50.
    Tap(engine::KeyCode::M);
    EXPECT_EQ(pd.currency, 0);
    EXPECT_NE(engine::Prefs::GetString(Persistent::key).find("\"currency\":0,"), std::string::npos) << "saved on release";
    Tap(engine::KeyCode::P);
    Tap(engine::KeyCode::P);
    Tap(engine::KeyCode::M);
    EXPECT_EQ(pd.currency, 50);
    // The comma belongs to the search: without it, "currency":500 would match too.
    EXPECT_NE(engine::Prefs::GetString(Persistent::key).find("\"currency\":50,"), std::string::npos);
    // TearDown does not touch this static flag, so the test clears it itself.
    Zelvo::Game::CheatsEnabled = false;
}

class OverlayTest : public testsupport::EngineTest {};

TEST_F(OverlayTest, FpsViewShowsRateThenAverage) {
    engine::GameObject* o = engine::GameObject::Create("fps");
    auto* text = o->AddComponent<engine::Text>();
    auto* fps = o->AddComponent<FpsView>();
    fps->fpsText = text;
    Frames(32, 1.0 / 64.0);  // exactly half a second: not past it yet
    EXPECT_EQ(text->text, "");
    // Frame 33 passes half a second: 33 frames in 33/64 s make 64 fps. Steps of 1/64 are exact in
    // binary, so the boundary above is not blurred by rounding.
    Frames(1, 1.0 / 64.0);
    EXPECT_EQ(fps->fps(), 64.0f);
    EXPECT_EQ(text->text, "64.0");
    Frames(33 * 9, 1.0 / 64.0);
    EXPECT_FALSE(fps->avgCalculated()) << "ten samples";
    // At 1/32 s a sample closes after 17 frames; the other 16 add up to exactly half a second, so
    // no twelfth sample appears. The average is (10 * 64 + 32) / 11 = 61.09.
    Frames(33, 1.0 / 32.0);  // the eleventh sample: 32 fps
    EXPECT_TRUE(fps->avgCalculated());
    EXPECT_EQ(text->text, "32.0\n61.1") << "average of ten 64s and one 32";
}

TEST_F(OverlayTest, OneDecimalPattern) {
    EXPECT_EQ(FpsView::OneDecimal(60), "60.0");
    // 59.25 is an exact tie and goes up, where printf's usual rounding to even would give 59.2.
    EXPECT_EQ(FpsView::OneDecimal(59.25), "59.3");
    EXPECT_EQ(FpsView::OneDecimal(0.04), "0.0");
}

TEST_F(OverlayTest, MemoryViewAndTimeScale) {
    // The override must be set before the component is added, as the text is read without running
    // a frame.
    engine::SystemInfo::SetSystemMemorySizeOverride(3072);
    engine::GameObject* o = engine::GameObject::Create("memory");
    auto* text = o->AddComponent<engine::Text>();
    o->AddComponent<MemoryView>();
    EXPECT_EQ(text->text, "3072MB");
    engine::SystemInfo::ClearSystemMemorySizeOverride();

    engine::GameObject::Create("scale")->AddComponent<TimeScale>()->scale = 0.25f;
    Frames(2);
    EXPECT_EQ(engine::Time::timeScale(), 0.25f);
}

}  // namespace
