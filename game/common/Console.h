#pragma once
// The on-screen log console: static logging calls that go to the engine log and/or the console
// window when their switches are on (both are off unless someone turns them on), and the
// console's view model.
#include <deque>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"

namespace Zelvo::UI {

// What the console window shows: the last `maxLines` lines and the joined text. Data only;
// the window layout binds it (see the note in Initialize).
class ConsoleView : public engine::Component {
public:
    static constexpr size_t maxLines = 100;

    // Clears and hides the window.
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

private:
    void AddLine(std::string line);
    void Refresh();

    std::deque<std::string> lineList;
    std::string shownText;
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
