/*
 * Connects three engine device services to SDL: opening addresses, rumble and text input. The
 * vibrator settles on one output device in its constructor and holds it until destruction, so
 * later calls only test which pointer is set. Keyboard work is split in two: the backend switches
 * SDL's text events on and off, and HandleKeyboardEvent turns the resulting events into calls on
 * whichever keyboard is current.
 */
#include "engine/backend/device/SdlDevice.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "engine/core/Debug.h"

namespace engine::backend {

bool SdlUrlOpener::Open(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0) {
        Debug::LogWarning(std::string("OpenURL: the system could not open the address: ") + SDL_GetError());
        return false;
    }
    return true;
}

// Ends with at most one of controller and haptic set. If the init fails, subsystemsUp stays false
// and the destructor does not quit subsystems that were not started here.
SdlRumbleVibrator::SdlRumbleVibrator() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC) != 0) {
        Debug::LogWarning(std::string("vibration: no rumble devices (") + SDL_GetError() + "); calls are only recorded");
        return;
    }
    subsystemsUp = true;
    for (int i = 0; i < SDL_NumJoysticks() && !controller; ++i) {
        if (!SDL_IsGameController(i)) continue;
        if (SDL_GameController* c = SDL_GameControllerOpen(i)) {
            // A controller that cannot rumble is closed at once, because the destructor only
            // closes the one that is kept.
            if (SDL_GameControllerHasRumble(c)) controller = c;
            else SDL_GameControllerClose(c);
        }
    }
    for (int i = 0; i < SDL_NumHaptics() && !controller && !haptic; ++i) {
        if (SDL_Haptic* h = SDL_HapticOpen(i)) {
            // SDL needs the rumble effect initialised before SDL_HapticRumblePlay works, so a
            // device that fails this is closed and the search goes on.
            if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) haptic = h;
            else SDL_HapticClose(h);
        }
    }
    if (controller) Debug::Log(std::string("vibration: rumbling ") + SDL_GameControllerName(controller));
    else if (haptic) Debug::Log("vibration: rumbling a haptic device");
}

SdlRumbleVibrator::~SdlRumbleVibrator() {
    // Devices are closed before the subsystems they belong to are shut down.
    if (controller) SDL_GameControllerClose(controller);
    if (haptic) SDL_HapticClose(haptic);
    if (subsystemsUp) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC);
}

void SdlRumbleVibrator::Vibrate(int milliseconds) {
    RecordingVibrator::Vibrate(milliseconds);
    // Negative durations become 0 before the cast; -1 would otherwise wrap to 4294967295 ms, about
    // 49 days.
    const auto ms = static_cast<Uint32>(std::max(milliseconds, 0));
    if (controller) SDL_GameControllerRumble(controller, 0xC000, 0xC000, ms);
    else if (haptic) SDL_HapticRumblePlay(haptic, 0.75f, ms);
}

void SdlRumbleVibrator::Cancel() {
    RecordingVibrator::Cancel();
    if (controller) SDL_GameControllerRumble(controller, 0, 0, 0);
    else if (haptic) SDL_HapticRumbleStop(haptic);
}

void SdlKeyboardBackend::Show(TouchScreenKeyboard&) { SDL_StartTextInput(); }

void SdlKeyboardBackend::Hide(TouchScreenKeyboard&) {
    // While another keyboard is current, text input stays on, so hiding a replaced keyboard does
    // not cut off its successor.
    if (!TouchScreenKeyboard::Current()) SDL_StopTextInput();
}

bool HandleKeyboardEvent(const SDL_Event& event) {
    auto keyboard = TouchScreenKeyboard::Current();
    if (!keyboard) return false;
    switch (event.type) {
        case SDL_TEXTINPUT:
            keyboard->Type(event.text.text);
            return true;
        case SDL_TEXTEDITING:
            return true;  // composition in progress: the result arrives as text input
        case SDL_KEYDOWN:
            switch (event.key.keysym.sym) {
                case SDLK_BACKSPACE: keyboard->Backspace(); return true;
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                    if (keyboard->multiline()) keyboard->Type("\n");
                    else keyboard->Submit();
                    return true;
                case SDLK_ESCAPE:
                case SDLK_AC_BACK: keyboard->Cancel(); return true;
                default: return true;  // typing keys arrive as text input
            }
        case SDL_KEYUP: return true;
        case SDL_WINDOWEVENT:
            // The keyboard is told, but the result is false so that the caller still handles the
            // window event itself.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) keyboard->LoseFocus();
            return false;
        default: return false;
    }
}

}  // namespace engine::backend
