#pragma once
// The on-screen keyboard: one open at a time, holding the text being typed. What the player
// types arrives through the keyboard backend (SDL text input in a window; a scripted one
// headless), which calls Type/Backspace/Submit/Cancel/LoseFocus on the open keyboard.
// The character limit counts Unicode characters; 0 means no limit.
#include <memory>
#include <string>
#include <string_view>

namespace engine {

enum class TouchScreenKeyboardType { Default, ASCIICapable };

class TouchScreenKeyboard;

class KeyboardBackend {
public:
    virtual ~KeyboardBackend() = default;
    // The keyboard is now open (replacing any other) and wants text.
    virtual void Show(TouchScreenKeyboard& keyboard) = 0;
    // The keyboard closed (done, cancelled or lost focus).
    virtual void Hide(TouchScreenKeyboard& keyboard) = 0;
};

class TouchScreenKeyboard {
public:
    enum class Status { Visible, Done, Canceled, LostFocus };

    // Opens a keyboard with `text` (cut to the limit); an already open keyboard loses focus.
    // A negative limit is taken as 0 (no limit).
    static std::shared_ptr<TouchScreenKeyboard> Open(std::string text,
                                                     TouchScreenKeyboardType keyboardType = TouchScreenKeyboardType::Default,
                                                     bool autocorrection = true, bool multiline = false,
                                                     bool secure = false, bool alert = false,
                                                     std::string textPlaceholder = "", int characterLimit = 0);
    // The open keyboard, or nullptr.
    static std::shared_ptr<TouchScreenKeyboard> Current();

    // nullptr goes back to the default (a ScriptedKeyboard).
    static void SetBackend(std::unique_ptr<KeyboardBackend> backend);
    static KeyboardBackend& Backend();

    const std::string& text() const { return value; }
    // Replaces the text (cut to the limit).
    void SetText(std::string text);
    Status status() const { return state; }
    // True while visible.
    bool active() const { return state == Status::Visible; }
    int characterLimit() const { return limit; }
    void SetCharacterLimit(int limit);

    TouchScreenKeyboardType keyboardType() const { return type; }
    bool autocorrection() const { return autocorrect; }
    bool multiline() const { return multi; }
    bool secure() const { return secret; }
    bool alert() const { return alertStyle; }
    const std::string& textPlaceholder() const { return placeholder; }

    // ---- input, from the backend (ignored once the keyboard is closed)
    // Appends UTF-8 text character by character until the limit is reached; control characters
    // are dropped, except that a line break ends a one-line keyboard (Done) and is kept in a
    // multi-line one.
    void Type(std::string_view utf8);
    void Backspace();
    void Submit() { Close(Status::Done); }
    void Cancel() { Close(Status::Canceled); }
    void LoseFocus() { Close(Status::LostFocus); }

    struct Key {
    private:
        friend class TouchScreenKeyboard;
        Key() = default;
    };
    explicit TouchScreenKeyboard(Key) {}

private:
    void Close(Status how);

    std::string value;
    std::string placeholder;
    Status state = Status::Visible;
    int limit = 0;
    TouchScreenKeyboardType type = TouchScreenKeyboardType::Default;
    bool autocorrect = true, multi = false, secret = false, alertStyle = false;
};

// Headless and test keyboard backend: remembers what was shown and lets a script act on the open
// keyboard as a player would.
class ScriptedKeyboard final : public KeyboardBackend {
public:
    void Show(TouchScreenKeyboard& keyboard) override;
    void Hide(TouchScreenKeyboard& keyboard) override;

    // Each acts on the open keyboard; false when none is open.
    bool Type(std::string_view utf8);
    bool Backspace();
    bool PressDone();
    bool PressCancel();
    bool LoseFocus();

    int ShownCount() const { return shown; }
    int HiddenCount() const { return hidden; }

private:
    int shown = 0, hidden = 0;
};

}  // namespace engine
