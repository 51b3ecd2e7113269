/*
 * Turns raw pointer and key changes, which may come at any time between frames, into a view that
 * holds still for one frame. SetPointer and SetKey note presses and releases as pending,
 * BeginFrame publishes and clears them, and the Input functions read the result from the current
 * engine. Pointer position and touch count bypass this step and show at once.
 */
#include "engine/input/Input.h"

#include <array>

#include "engine/core/Engine.h"

namespace engine {

namespace {
// A name's position is its KeyCode value, so the order must match the enum exactly.
constexpr std::array<std::string_view, static_cast<size_t>(KeyCode::Count)> kKeyNames = {
    "None", "Backspace", "Tab", "Return", "Escape", "Space", "BackQuote", "Minus", "Equals", "Comma", "Period", "Slash",
    "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V",
    "W", "X", "Y", "Z",
    "UpArrow", "DownArrow", "LeftArrow", "RightArrow",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt",
    "Delete", "Home", "End", "PageUp", "PageDown", "Insert",
};
InputState& S() { return Engine::Current().input; }
size_t Index(KeyCode k) { return static_cast<size_t>(k); }
}  // namespace

std::string_view KeyName(KeyCode key) {
    size_t i = Index(key);
    return i < kKeyNames.size() ? kKeyNames[i] : "None";
}

// The match is case-sensitive. "None" is found too and gives KeyCode::None, so callers that need a
// real key must check for it.
std::optional<KeyCode> KeyFromName(std::string_view name) {
    for (size_t i = 0; i < kKeyNames.size(); ++i)
        if (kKeyNames[i] == name) return static_cast<KeyCode>(i);
    return std::nullopt;
}

void InputState::SetPointer(bool down, Vector2 position) {
    pointerPosition = position;
    // Only a change of the raw state counts, so repeated down events while held give a single
    // press.
    if (down && !rawPointer) pendingPress = true;
    if (!down && rawPointer) pendingRelease = true;
    rawPointer = down;
}

void InputState::SetKey(KeyCode key, bool down) {
    size_t i = Index(key);
    // Index 0 is KeyCode::None, which can never be pressed.
    if (i == 0 || i >= rawKeys.size()) return;
    if (down && !rawKeys[i]) pendingKeyPress[i] = true;
    if (!down && rawKeys[i]) pendingKeyRelease[i] = true;
    rawKeys[i] = down;
}

void InputState::ReleaseAll() {
    // Going through SetPointer and SetKey makes whatever was held report a normal release at the
    // next BeginFrame.
    SetPointer(false, pointerPosition);
    for (size_t i = 1; i < rawKeys.size(); ++i)
        if (rawKeys[i]) SetKey(static_cast<KeyCode>(i), false);
    touches = 0;
}

void InputState::BeginFrame() {
    // A press and release that both fell between two frames still count as a press this frame
    // and a release in the next, so quick taps are never lost.
    pointerPressed = pendingPress;
    pointerReleased = pendingRelease && !pendingPress ? true : false;
    // A tap down and up between frames: this frame shows pressed and held, and the kept release
    // shows in the next frame, with held false. If the pointer is down again by now, only the
    // press is reported.
    bool deferredRelease = pendingPress && pendingRelease && !rawPointer;
    pointerHeld = rawPointer || pendingPress;
    pendingPress = false;
    pendingRelease = deferredRelease;

    keysPressed = pendingKeyPress;
    // The pointer rules again, worked out for all keys at once with bit operations.
    keysReleased = pendingKeyRelease & ~pendingKeyPress;
    auto deferredKeys = pendingKeyPress & pendingKeyRelease & ~rawKeys;
    keysHeld = rawKeys | pendingKeyPress;
    pendingKeyPress.reset();
    pendingKeyRelease = deferredKeys;
}

bool Input::GetMouseButtonDown(int button) { return button == 0 && S().pointerPressed; }
bool Input::GetMouseButton(int button) { return button == 0 && S().pointerHeld; }
bool Input::GetMouseButtonUp(int button) { return button == 0 && S().pointerReleased; }
Vector3 Input::mousePosition() { return Vector3(S().pointerPosition.x, S().pointerPosition.y, 0); }
int Input::touchCount() { return S().touches; }
// The key must be below KeyCode::Count here and in the next two, as the bitset's operator[] does
// no range check.
bool Input::GetKeyDown(KeyCode key) { return S().keysPressed[Index(key)]; }
bool Input::GetKey(KeyCode key) { return S().keysHeld[Index(key)]; }
bool Input::GetKeyUp(KeyCode key) { return S().keysReleased[Index(key)]; }
// A pointer press counts as a key here.
bool Input::anyKeyDown() { return S().keysPressed.any() || S().pointerPressed; }

}  // namespace engine
