#pragma once
// SDL implementations of the device services, for the window build. The app installs them after
// SDL is initialised:
//     engine::Application::SetUrlOpener(std::make_unique<engine::backend::SdlUrlOpener>());
//     engine::Vibrator::SetBackend(std::make_unique<engine::backend::SdlRumbleVibrator>());
//     engine::TouchScreenKeyboard::SetBackend(std::make_unique<engine::backend::SdlKeyboardBackend>());
// and its event loop offers each event to HandleKeyboardEvent first.
#include "engine/device/Application.h"
#include "engine/device/TouchScreenKeyboard.h"
#include "engine/device/Vibrator.h"

union SDL_Event;
struct _SDL_GameController;
struct _SDL_Haptic;

namespace engine::backend {

// The system browser, through SDL_OpenURL.
class SdlUrlOpener final : public UrlOpener {
public:
    bool Open(const std::string& url) override;
};

// Records every call like the headless vibrator and also rumbles the first game controller that
// can (or, failing that, the first haptic device). Without one it only records.
class SdlRumbleVibrator final : public RecordingVibrator {
public:
    SdlRumbleVibrator();
    ~SdlRumbleVibrator() override;
    SdlRumbleVibrator(const SdlRumbleVibrator&) = delete;
    SdlRumbleVibrator& operator=(const SdlRumbleVibrator&) = delete;

    bool HasVibrator() const override { return controller || haptic; }
    void Vibrate(int milliseconds) override;
    void Cancel() override;

private:
    _SDL_GameController* controller = nullptr;
    _SDL_Haptic* haptic = nullptr;
    bool subsystemsUp = false;
};

// Starts and stops SDL text input with the keyboard.
class SdlKeyboardBackend final : public KeyboardBackend {
public:
    void Show(TouchScreenKeyboard& keyboard) override;
    void Hide(TouchScreenKeyboard& keyboard) override;
};

// Feeds an SDL event to the open on-screen keyboard: text input is typed, Backspace deletes,
// Return finishes, Escape cancels, the window losing focus makes it lose focus. True when the
// event was used by the keyboard (the game should not also see it as a key press).
bool HandleKeyboardEvent(const SDL_Event& event);

}  // namespace engine::backend
