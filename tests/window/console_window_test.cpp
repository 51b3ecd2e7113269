// The console window as built in code: the lines in view follow the scrollbar, the buttons and
// Escape work through the pointer and key paths, and on GL it is drawn over the top half with
// coloured lines in their colours.
#include <gtest/gtest.h>

#include "engine/ui/UI.h"
#include "game/common/Console.h"
#include "tests/engine/backend/GlTestSupport.h"
#include "tests/support/Fixtures.h"
#include "tests/window/WindowShotSupport.h"

namespace {

using Zelvo::Console;
using Zelvo::UI::ConsoleView;

// Lines "line 1" .. "line n" through the logging calls.
void WriteLines(int from, int to) {
    for (int i = from; i <= to; ++i) Console::Log("line " + std::to_string(i));
}

class ConsoleWindowTest : public testsupport::EngineTest {
protected:
    void SetUp() override { Console::consoleEnabled = true; }
    void TearDown() override { Console::consoleEnabled = false; }
    ConsoleView& View() {
        Console::CheckInitialization();
        return *Console::Instance()->view();
    }
    void Key(engine::KeyCode key) {
        engine.input.SetKey(key, true);
        Frames(1);
        engine.input.SetKey(key, false);
        Frames(1);
    }
};

TEST_F(ConsoleWindowTest, ShowsTheNewestLinesAndScrollsBack) {
    WriteLines(1, 100);
    ConsoleView& view = View();
    ASSERT_NE(view.textLabel, nullptr) << "the window is built when there is no template";
    view.SwitchVisibility();
    Frames(1);
    const size_t visible = view.VisibleLineCount();
    ASSERT_GT(visible, 10u);
    ASSERT_LT(visible, 100u);
    const std::string& shown = view.textLabel->text;
    EXPECT_EQ(shown.substr(shown.rfind('\n') + 1), "line 100") << "the newest line at the bottom";
    EXPECT_EQ(shown.substr(0, shown.find('\n')), "line " + std::to_string(100 - visible + 1));
    EXPECT_NEAR(view.scrollbar->size(), static_cast<float>(visible) / 100.0f, 1e-4);

    // Dragging the scrollbar to the top shows the oldest lines; new lines leave the view alone.
    engine.Service<engine::EventSystem>().UpdateLayout();
    const engine::Rect track = view.scrollbar->GetScreenRect();
    engine::DragPointer(engine, view.scrollbar->handleRect->GetScreenRect().center(), {track.center().x, track.yMax() + 50});
    EXPECT_FALSE(view.scrollDown);
    EXPECT_EQ(view.textLabel->text.substr(0, 7), "line 1\n");
    WriteLines(101, 102);
    Frames(1);
    EXPECT_EQ(view.textLabel->text.substr(0, 7), "line 3\n") << "the oldest two went; the view stays at the top";
    // Back to the bottom: following the newest again.
    engine::DragPointer(engine, view.scrollbar->handleRect->GetScreenRect().center(), {track.center().x, track.yMin() - 50});
    EXPECT_TRUE(view.scrollDown);
    WriteLines(103, 103);
    Frames(1);
    const std::string& now = view.textLabel->text;
    EXPECT_EQ(now.substr(now.rfind('\n') + 1), "line 103");
}

TEST_F(ConsoleWindowTest, ButtonsAndEscape) {
    WriteLines(1, 3);
    ConsoleView& view = View();
    view.SwitchVisibility();
    Frames(1);
    engine::Tap(engine, *view.clear);
    EXPECT_TRUE(view.lines().empty());
    EXPECT_EQ(view.textLabel->text, "");
    engine::Tap(engine, *view.close);
    EXPECT_FALSE(view.Showed());

    // The backquote opens it again; Escape closes it (its close button is the cancel).
    Key(engine::KeyCode::BackQuote);
    ASSERT_TRUE(view.Showed());
    Key(engine::KeyCode::Escape);
    EXPECT_FALSE(view.Showed());
}

class ConsoleWindowRenderTest : public gltest::GlTest {
protected:
    void TearDown() override {
        Console::consoleEnabled = false;
        GlTest::TearDown();
    }
};

TEST_F(ConsoleWindowRenderTest, DrawnOverTheTopHalfWithColouredLines) {
    if (IsSkipped()) return;
    engine.screen.width = 540;
    engine.screen.height = 960;
    Console::consoleEnabled = true;
    WriteLines(1, 5);
    Console::LogWarning("careful: a warning");
    ConsoleView& view = *(Console::CheckInitialization(), Console::Instance()->view());
    view.SwitchVisibility();
    const windowtest::RgbaImage img = Render(2);
    windowtest::MaybeSave(img, "console");

    // A dark panel over the top half, the screen's clear colour below it.
    const engine::Rect top(0, 480, 540, 480), bottom(0, 0, 540, 470);
    auto dark = [](gltest::Rgb c) { return std::max({c.r, c.g, c.b}) < 70; };
    EXPECT_GT(gltest::Fraction(img, top, dark), 0.6f);
    EXPECT_LT(gltest::Fraction(img, bottom, dark), 0.05f);
    // The lines: white strokes, and the warning in yellow.
    const engine::Rect text = view.textLabel->rectTransform().GetScreenRect();
    EXPECT_GT(windowtest::InkPixels(img, text, {255, 255, 255}), 150);
    EXPECT_GT(windowtest::InkPixels(img, text, {255, 255, 0}), 40) << "the warning's colour";
    // The close button in red.
    const engine::Rect close = view.close->GetScreenRect();
    EXPECT_GT(gltest::Fraction(img, close, [](gltest::Rgb c) { return c.r > 180 && c.g < 110 && c.b < 110; }), 0.4f);
}

}  // namespace
