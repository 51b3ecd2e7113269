/*
 * Turns SDL events into the engine's input state, and turns steering by keys, d-pad or stick into
 * a simulated finger drag. Handle takes the events one at a time and updates both the input state
 * and the held keys, stick and touches kept here; EndEvents then runs once after a frame's events
 * and moves the virtual finger. Mouse, first touch and virtual finger share one pointer, and the
 * real ones take precedence. Positions are in drawable pixels with y up.
 */
#include "engine/backend/window/SdlInput.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

namespace engine::backend {

namespace {

// These values index both the keyboard and the d-pad arrays of held directions.
enum Direction { kUp = 0, kDown = 1, kLeft = 2, kRight = 3 };

int SteeringIndex(SDL_Keycode key) {
    switch (key) {
        case SDLK_UP:
        case SDLK_w: return kUp;
        case SDLK_DOWN:
        case SDLK_s: return kDown;
        case SDLK_LEFT:
        case SDLK_a: return kLeft;
        case SDLK_RIGHT:
        case SDLK_d: return kRight;
        default: return -1;
    }
}

// Sint16 reaches -32768, which divided by 32767 falls just below -1, so the clamp is needed.
float Axis(Sint16 value) { return std::clamp(static_cast<float>(value) / 32767.0f, -1.0f, 1.0f); }

}  // namespace

// Letters, digits and function keys are mapped by offset, which relies on both enumerations
// listing them consecutively: SDLK_c is 2 past SDLK_a and becomes KeyCode::A + 2. Keys with no
// counterpart give None, which Handle does not pass on.
KeyCode KeyFromSdl(int32_t k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return KeyCode::Return;
        case SDLK_ESCAPE: return KeyCode::Escape;
        case SDLK_AC_BACK: return KeyCode::Escape;  // a phone's back button
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_BACKQUOTE: return KeyCode::BackQuote;
        case SDLK_MINUS: return KeyCode::Minus;
        case SDLK_EQUALS: return KeyCode::Equals;
        case SDLK_COMMA: return KeyCode::Comma;
        case SDLK_PERIOD: return KeyCode::Period;
        case SDLK_SLASH: return KeyCode::Slash;
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_LSHIFT: return KeyCode::LeftShift;
        case SDLK_RSHIFT: return KeyCode::RightShift;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        case SDLK_RCTRL: return KeyCode::RightControl;
        case SDLK_LALT: return KeyCode::LeftAlt;
        case SDLK_RALT: return KeyCode::RightAlt;
        case SDLK_DELETE: return KeyCode::Delete;
        case SDLK_HOME: return KeyCode::Home;
        case SDLK_END: return KeyCode::End;
        case SDLK_PAGEUP: return KeyCode::PageUp;
        case SDLK_PAGEDOWN: return KeyCode::PageDown;
        case SDLK_INSERT: return KeyCode::Insert;
        default: return KeyCode::None;
    }
}

// ---------------------------------------------------------------- virtual finger

Vector2 VirtualFinger::StartPoint(int w, int h) { return Vector2(0.5f * static_cast<float>(w), 0.25f * static_cast<float>(h)); }

// How far a full tilt drags the finger: 12% of the shorter side, so 129.6 pixels on a 1080 by 1920
// surface in either orientation.
float VirtualFinger::Reach(int w, int h) { return 0.12f * static_cast<float>(std::min(w, h)); }

// Advances the simulated finger by one step per call: it presses at the start point, drags while a
// direction is held and lifts when the direction falls inside the dead zone. The direction is a
// tilt, not a movement, so holding it steady keeps the pointer still.
void VirtualFinger::Update(Vector2 direction, int w, int h, bool realPointerDown, InputState& input) {
    float length = direction.magnitude();
    // A stick pushed into a corner can arrive longer than 1, for example (1, 1) with length 1.41;
    // it is shortened to (0.71, 0.71) so the drag stays within Reach.
    if (length > 1.0f) {
        direction = direction / length;
        length = 1.0f;
    }
    if (realPointerDown) {
        // No release is sent here, because it would lift the real pointer that has just taken
        // over.
        active = false;  // the real pointer owns the pointer state now
        return;
    }
    if (length < kDeadZone) {
        // Lifts where the pointer last was, so the release adds no movement of its own.
        if (active) input.SetPointer(false, input.pointerPosition);
        active = false;
        return;
    }
    if (!active) {
        // Press first, where the joystick starts; the drag begins next frame, so the game sees
        // the press at the joystick's centre.
        active = true;
        origin = StartPoint(w, h);
        input.SetPointer(true, origin);
        return;
    }
    // Measured from the fixed origin, so nothing accumulates: on 1080 by 1920 the origin is (540,
    // 480) and a half tilt right gives (604.8, 480).
    input.MovePointer(origin + direction * Reach(w, h));
}

// ---------------------------------------------------------------- SDL events

SdlInput::~SdlInput() { CloseController(); }

// Sizes are kept at 1 or more because FromWindow divides by the window size.
void SdlInput::SetSurface(int ww, int wh, int dw, int dh) {
    windowW = std::max(1, ww);
    windowH = std::max(1, wh);
    drawableW = std::max(1, dw);
    drawableH = std::max(1, dh);
}

// Mouse events come in window units with y down, and the drawable may have more pixels than the
// window. With a window of 800 by 600 and a drawable of 1600 by 1200, (100, 50) becomes (200,
// 1100).
Vector2 SdlInput::FromWindow(float x, float y) const {
    const float sx = static_cast<float>(drawableW) / static_cast<float>(windowW);
    const float sy = static_cast<float>(drawableH) / static_cast<float>(windowH);
    return Vector2(x * sx, static_cast<float>(drawableH) - y * sy);
}

// SDL gives touch positions as fractions of the window with y down, so no window size is needed,
// only the flip.
Vector2 SdlInput::FromNormalized(float x, float y) const {
    return Vector2(x * static_cast<float>(drawableW), (1.0f - y) * static_cast<float>(drawableH));
}

// The first controller opened is kept until it is closed; others are ignored meanwhile. The device
// index serves only for opening, while later events carry the instance id, which is why that id is
// stored.
void SdlInput::OpenController(int deviceIndex) {
    if (controller || !SDL_IsGameController(deviceIndex)) return;
    controller = SDL_GameControllerOpen(deviceIndex);
    if (controller) controllerId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
}

void SdlInput::CloseController() {
    if (controller) SDL_GameControllerClose(controller);
    controller = nullptr;
    controllerId = -1;
    // A closed controller sends no more events to centre the stick or release the d-pad, so a held
    // direction would otherwise keep steering.
    stickX = stickY = 0;
    std::fill(std::begin(pad), std::end(pad), false);
}

// Applies one event and returns true when it was an input event dealt with here, even if it
// changed nothing; false leaves it to the caller.
bool SdlInput::Handle(const SDL_Event& e, InputState& input) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // SDL also reports touches as mouse events under this id; the finger events below
            // already cover them.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            const Vector2 p = FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            if (down && finger.Active()) {
                input.SetPointer(false, input.pointerPosition);  // the steering finger lifts first
                finger.Reset();
            }
            // Only the release of a press seen here counts, so a stray button-up does not hold
            // back the virtual finger.
            if (!down && mouseDown) releasedThisFrame = true;
            mouseDown = down;
            input.SetPointer(down, p);
            return true;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
            // A hovering mouse must not drag the steering finger around.
            if (finger.Active() && !mouseDown) return true;
            // With hoverIgnored set, the mouse moves the pointer only while its button is down.
            if (hoverIgnored && !mouseDown) return true;
            input.MovePointer(FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            return true;
        }
        case SDL_FINGERDOWN: {
            const Vector2 p = FromNormalized(e.tfinger.x, e.tfinger.y);
            fingers.push_back(TouchPoint{e.tfinger.fingerId, p});
            // One touch drives the pointer; further ones are only listed for the touch count. When
            // the driving touch lifts, those still down do not inherit the pointer, and the next
            // new touch takes it.
            if (!hasPrimary && !mouseDown) {
                if (finger.Active()) {
                    input.SetPointer(false, input.pointerPosition);
                    finger.Reset();
                }
                hasPrimary = true;
                primaryFinger = e.tfinger.fingerId;
                input.SetPointer(true, p);
            }
            return true;
        }
        case SDL_FINGERMOTION: {
            const Vector2 p = FromNormalized(e.tfinger.x, e.tfinger.y);
            for (TouchPoint& f : fingers)
                if (f.id == e.tfinger.fingerId) f.position = p;
            if (hasPrimary && e.tfinger.fingerId == primaryFinger) input.MovePointer(p);
            return true;
        }
        case SDL_FINGERUP: {
            const Vector2 p = FromNormalized(e.tfinger.x, e.tfinger.y);
            std::erase_if(fingers, [&](const TouchPoint& f) { return f.id == e.tfinger.fingerId; });
            if (hasPrimary && e.tfinger.fingerId == primaryFinger) {
                hasPrimary = false;
                releasedThisFrame = true;
                input.SetPointer(false, p);
            }
            return true;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = e.type == SDL_KEYDOWN;
            const int steer = SteeringIndex(e.key.keysym.sym);
            if (steer >= 0) {
                // A newly pressed steering key puts the finger down afresh, so a game that only
                // starts steering on a press (after a countdown, a window) sees one.
                if (down && !keys[steer] && !e.key.repeat) restartFinger = true;
                // Stored after the check above, which needs the previous state to tell a new press
                // from a held key.
                keys[steer] = down;
            }
            if (down && e.key.repeat) return true;
            const KeyCode key = KeyFromSdl(e.key.keysym.sym);
            if (key != KeyCode::None) input.SetKey(key, down);
            return true;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // In this event SDL's which is a device index; in the removal event and the ones after
            // it, it is an instance id.
            OpenController(e.cdevice.which);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (controller && e.cdevice.which == controllerId) CloseController();
            return true;
        case SDL_CONTROLLERAXISMOTION:
            if (e.caxis.which != controllerId) return false;
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) stickX = Axis(e.caxis.value);
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) stickY = -Axis(e.caxis.value);  // SDL's y points down
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            if (e.cbutton.which != controllerId) return false;
            const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            switch (e.cbutton.button) {
                case SDL_CONTROLLER_BUTTON_DPAD_UP:
                    // The d-pad both steers and acts as the arrow keys, so it can also serve code
                    // that reads keys.
                    pad[kUp] = down;
                    input.SetKey(KeyCode::UpArrow, down);
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
                    pad[kDown] = down;
                    input.SetKey(KeyCode::DownArrow, down);
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
                    pad[kLeft] = down;
                    input.SetKey(KeyCode::LeftArrow, down);
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
                    pad[kRight] = down;
                    input.SetKey(KeyCode::RightArrow, down);
                    break;
                case SDL_CONTROLLER_BUTTON_A: input.SetKey(KeyCode::Return, down); break;
                case SDL_CONTROLLER_BUTTON_B:
                case SDL_CONTROLLER_BUTTON_BACK: input.SetKey(KeyCode::Escape, down); break;
                default: break;
            }
            return true;
        }
        default: return false;
    }
}

// The stick wins once it leaves the dead zone; otherwise held keys and d-pad are combined.
// Opposite directions cancel, and up with right gives (1, 1), scaled to (0.71, 0.71) so diagonals
// are no stronger than straight ones.
Vector2 SdlInput::SteeringDirection() const {
    const Vector2 stick(stickX, stickY);
    if (stick.magnitude() >= VirtualFinger::kDeadZone) return stick;
    auto held = [&](int d) { return keys[d] || pad[d]; };
    Vector2 d(static_cast<float>(held(kRight)) - static_cast<float>(held(kLeft)),
              static_cast<float>(held(kUp)) - static_cast<float>(held(kDown)));
    const float length = d.magnitude();
    return length > 1.0f ? d / length : d;
}

// Call this after the frame's last Handle: it needs the final set of touches and held directions,
// and it clears the per-frame flags.
void SdlInput::EndEvents(InputState& input) {
    input.SetTouchCount(static_cast<int>(fingers.size()));
    // Right after a real release the finger waits a frame, so the game sees that release.
    Vector2 steering = steeringBlocked ? Vector2(0, 0) : SteeringDirection();
    if (restartFinger && finger.Active()) steering = Vector2(0, 0);  // up now, down next frame
    // The request lasts for one call. With the finger already up none is needed, as the next
    // Update presses afresh anyway.
    restartFinger = false;
    finger.Update(steering, drawableW, drawableH, RealPointerDown() || releasedThisFrame, input);
    releasedThisFrame = false;
}

// Forgets all held input, so nothing stays pressed if the matching release events do not arrive.
// The controller stays open and steers again with its next event.
void SdlInput::ReleaseAll(InputState& input) {
    input.ReleaseAll();
    mouseDown = false;
    hasPrimary = false;
    fingers.clear();
    std::fill(std::begin(keys), std::end(keys), false);
    std::fill(std::begin(pad), std::end(pad), false);
    stickX = stickY = 0;
    restartFinger = false;
    finger.Reset();
}

}  // namespace engine::backend
