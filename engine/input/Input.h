#pragma once
// Input state of the current frame: the primary pointer (touch or mouse), the touch count and
// keyboard keys. A feeder (the window, an input script or the autopilot) writes raw state;
// at the start of each frame the engine turns it into this frame's pressed/held/released view.
#include <bitset>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

enum class KeyCode : int {
    None = 0,
    Backspace, Tab, Return, Escape, Space, BackQuote, Minus, Equals, Comma, Period, Slash,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    Delete, Home, End, PageUp, PageDown, Insert,
    Count
};

std::string_view KeyName(KeyCode key);
std::optional<KeyCode> KeyFromName(std::string_view name);

struct InputState {
    // Raw state written by the feeder.
    void SetPointer(bool down, Vector2 position);
    void MovePointer(Vector2 position) { pointerPosition = position; }
    void SetTouchCount(int count) { touches = count; }
    void SetKey(KeyCode key, bool down);
    // Releases everything (used when focus is lost and between scripted runs).
    void ReleaseAll();

    // Called by the engine at the start of a frame.
    void BeginFrame();

    bool pointerHeld = false;
    bool pointerPressed = false;
    bool pointerReleased = false;
    Vector2 pointerPosition;  // pixels, origin bottom-left
    int touches = 0;
    std::bitset<static_cast<size_t>(KeyCode::Count)> keysHeld, keysPressed, keysReleased;

private:
    bool rawPointer = false;
    bool pendingPress = false, pendingRelease = false;
    std::bitset<static_cast<size_t>(KeyCode::Count)> rawKeys, pendingKeyPress, pendingKeyRelease;
};

// Static view of the current engine's input, named as game code expects it.
class Input {
public:
    // Only button 0 (the primary pointer) exists.
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonUp(int button);
    static Vector3 mousePosition();
    static int touchCount();
    static bool GetKeyDown(KeyCode key);
    static bool GetKey(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool anyKeyDown();
};

}  // namespace engine
