#pragma once
// The on-screen log console: static logging calls that go to the engine log and/or the console
// window when their switches are on (both are off unless someone turns them on), and the
// console's view model.
#include <deque>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/data/FieldsFwd.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"

namespace engine {
class Button;
class Scrollbar;
class Text;
}  // namespace engine

namespace Zelvo::UI {

// The console window: the last `maxLines` lines and the joined text, and the widgets that show
// them. A "ConsoleView" template binds its own widgets (`close`, `clear`, `scrollbar`,
// `text`); without one, Initialize builds the window in code: a dark panel over the top half of
// the screen, above every other interface, with the newest lines at the bottom, a scrollbar to
// look further back, and clear and close buttons (Escape closes it too).
class ConsoleView : public engine::Component {
public:
    static constexpr size_t maxLines = 100;

    // ---- widgets (scene data, or built by Initialize)
    engine::Text* textLabel = nullptr;  // data: "text"
    engine::Button* close = nullptr;
    engine::Button* clear = nullptr;
    engine::Scrollbar* scrollbar = nullptr;

    // Wires the widgets (building them first when there are none), clears and hides the window.
    void Initialize();
    void Write(std::string_view msg);
    // The line is wrapped as rich text in the colour: <color=#RRGGBBAA>msg</color>.
    void Write(std::string_view msg, const engine::Color& color);
    void SwitchVisibility();
    void Hide();
    // The window is shown.
    bool Showed() const;
    void Clear();
    // The scrollbar moved: follow new lines only while it sits at the bottom.
    void OnScrollbarChanged(float value) { scrollDown = value < 0.005f; }

    static std::string Colored(std::string_view msg, const engine::Color& color);

    const std::deque<std::string>& lines() const { return lineList; }
    // The joined lines as last refreshed (only refreshed while the window is shown).
    const std::string& text() const { return shownText; }
    bool scrollDown = false;
    // Vertical anchored position of the text inside its scroll area; 0 is the bottom.
    float textAnchoredY = 0;

    // How many lines the text widget has room for, and the first line it shows (from the
    // scrollbar: at the bottom the newest lines).
    size_t VisibleLineCount() const;
    size_t FirstShownLine() const;

    static void Describe(engine::FieldSet<ConsoleView>& f);
    // Puts the lines in view into the text widget while the window is shown.
    void LateUpdate() override;

    // Sorting order of the built window's canvas: above the game's interfaces and the ad.
    static constexpr int kSortingOrder = 32100;

private:
    void AddLine(std::string line);
    void Refresh();
    void BuildWindow();

    std::deque<std::string> lineList;
    std::string shownText;
    std::string slice;  // what the text widget shows (reused)
    bool wired = false;
};

}  // namespace Zelvo::UI

namespace Zelvo {

class Console : public engine::Component {
public:
    // Switches; nothing in the game turns them on.
    static inline bool consoleEnabled = false;
    static inline bool useDebugLog = false;
    static inline engine::Color warnColor{1, 1, 0, 1};
    static inline engine::Color errorColor{1, 0, 0, 1};

    static void Log(std::string_view message);
    // The message after the local time of day: "[HH:mm:ss.fff] message".
    static void LogTimeStamped(std::string_view message);
    static void LogColored(std::string_view message, const engine::Color& color);
    static void LogWarning(std::string_view message);
    // Goes to the engine log as a warning, not an error.
    static void LogError(std::string_view message);
    // Creates the console object ("Logger") and its view if they do not exist.
    static void CheckInitialization();

    static std::string TimeStamp();  // "[HH:mm:ss.fff] " of the local time
    static Console* Instance() { return instance.get(); }
    static bool Initialized() { return initialized && instance; }

    UI::ConsoleView* view() const { return viewRef.get(); }

    void Update() override;

private:
    static void Initialize();
    static void Write(std::string_view message);
    static void Write(std::string_view message, const engine::Color& color);

    static inline engine::Ref<Console> instance;
    static inline bool initialized = false;

    engine::Ref<UI::ConsoleView> viewRef;
    bool didShow = false;
};

}  // namespace Zelvo
