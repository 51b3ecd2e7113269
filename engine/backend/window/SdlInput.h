#pragma once
// Window input into the engine's InputState: the mouse and touch as the primary pointer (pixels,
// origin bottom-left), keys as engine KeyCodes, the touch count, and steering from the arrow /
// WASD keys and a game controller's stick fed through the same pointer path as a finger (the
// virtual finger), so the game's player input has one code path. A controller's left stick and
// D-pad steer; its D-pad is also the arrow keys, its A button Return, B and Back Escape (the
// interface's keyboard focus, see engine/ui/EventSystem.h). While the interface has buttons to
// focus (SetSteeringBlocked), the keys and the stick move the focus and leave the finger up.
#include <cstdint>
#include <vector>

#include "engine/input/Input.h"
#include "engine/math/Vector2.h"

union SDL_Event;
struct _SDL_GameController;

namespace engine::backend {

// The engine key for an SDL keycode (SDLK_*); KeyCode::None for keys the game does not know.
KeyCode KeyFromSdl(int32_t sdlKeycode);

// A finger that the keys or a stick move: pressed where an on-screen joystick would start, then
// dragged by the steering direction, released when the direction is neutral (and lifted for one
// frame when another steering key goes down, so each new key is a fresh press). A real pointer
// always wins: while it is down the virtual finger stays up.
class VirtualFinger {
public:
    // Once per frame, after the real events. `direction` has x right, y up and length at most 1
    // (longer is shortened); below `deadZone` it counts as neutral.
    void Update(Vector2 direction, int screenWidth, int screenHeight, bool realPointerDown, InputState& input);
    // Lets go without touching the input (focus lost: the input was released already).
    void Reset() { active = false; }

    bool Active() const { return active; }
    // Where the finger went down.
    Vector2 Origin() const { return origin; }
    // Where the joystick starts on a screen (the lower middle) and how far the finger reaches.
    static Vector2 StartPoint(int screenWidth, int screenHeight);
    static float Reach(int screenWidth, int screenHeight);

    static constexpr float kDeadZone = 0.2f;

private:
    bool active = false;
    Vector2 origin;
};

class SdlInput {
public:
    SdlInput() = default;
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // The window in points and its drawable in pixels (they differ on high-DPI screens).
    void SetSurface(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);

    // One SDL event (after the on-screen keyboard had its chance). True when it was input.
    bool Handle(const SDL_Event& event, InputState& input);
    // After the frame's events: the touch count and the virtual finger.
    void EndEvents(InputState& input);
    // Focus lost: everything held is let go.
    void ReleaseAll(InputState& input);
    // While blocked, steering does not move the virtual finger (a lifted finger stays up; one
    // that was down is released at the next EndEvents).
    void SetSteeringBlocked(bool blocked) { steeringBlocked = blocked; }
    bool SteeringBlocked() const { return steeringBlocked; }
    // While set, a mouse moving with no button down leaves the pointer where it is (the demo
    // mode owns the pointer; a press still reaches the game).
    void SetHoverIgnored(bool ignored) { hoverIgnored = ignored; }

    // Steering direction from keys and the stick this frame (x right, y up).
    Vector2 SteeringDirection() const;
    bool RealPointerDown() const { return mouseDown || hasPrimary; }
    int TouchCount() const { return static_cast<int>(fingers.size()); }
    const VirtualFinger& VirtualFingerState() const { return finger; }

private:
    struct TouchPoint {
        int64_t id;
        Vector2 position;
    };
    Vector2 FromWindow(float x, float y) const;
    Vector2 FromNormalized(float x, float y) const;
    void OpenController(int deviceIndex);
    void CloseController();

    int windowW = 1, windowH = 1, drawableW = 1, drawableH = 1;
    bool mouseDown = false;
    std::vector<TouchPoint> fingers;
    int64_t primaryFinger = 0;
    bool hasPrimary = false;
    bool releasedThisFrame = false;  // the steering finger waits a frame after a real release
    bool steeringBlocked = false;
    bool hoverIgnored = false;
    bool restartFinger = false;  // a steering key went down: lift the finger for a frame
    // Steering: arrows / WASD (up, down, left, right) and controller D-pad, stick axes -1..1.
    bool keys[4] = {false, false, false, false};
    bool pad[4] = {false, false, false, false};
    float stickX = 0, stickY = 0;
    _SDL_GameController* controller = nullptr;
    int32_t controllerId = -1;
    VirtualFinger finger;
};

}  // namespace engine::backend
