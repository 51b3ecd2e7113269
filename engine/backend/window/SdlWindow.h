#pragma once
// The game window: SDL2 with an OpenGL 3.3 core context, or OpenGL ES 3.0 when asked (and on
// phones); resizable, high-DPI aware (sizes in pixels of the drawable), fullscreen toggle
// (F11 or Alt+Enter), vsync. Pumps SDL events into the engine's input through SdlInput, after
// offering each to the on-screen keyboard.
#include <string>
#include <vector>

#include "engine/backend/gl/GlShaders.h"
#include "engine/backend/window/SdlInput.h"
#include "engine/input/Input.h"

struct SDL_Window;

namespace engine::backend {

struct WindowConfig {
    std::string title = "Gloopolis";
    int width = 1280;  // points; the drawable may have more pixels on high-DPI screens
    int height = 720;
    bool gles = false;
    bool fullscreen = false;
    bool vsync = true;
    bool hidden = false;  // tests and benchmarks draw off screen
};

class SdlWindow {
public:
    SdlWindow() = default;
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Whether a window can be shown here. False with `reason` when there is no display (no X11 or
    // Wayland server; SDL's off-screen driver only counts when SDL_VIDEODRIVER asks for it).
    static bool DisplayAvailable(std::string* reason);
    // The user's preferred locales as SDL knows them ("ru_RU", "en"), most preferred first;
    // empty when the platform says nothing.
    static std::vector<std::string> PreferredLocales();

    // Opens the window and its context (made current). False with `error`.
    bool Open(const WindowConfig& config, std::string& error);
    void Close();
    bool IsOpen() const { return window != nullptr; }

    GlApi Api() const { return api; }
    // "OpenGL ES 3.2 Mesa ... / llvmpipe ..." of the context.
    const std::string& ContextDescription() const { return description; }

    // Drains the event queue into `input`. Returns false once the window was asked to close.
    bool PumpEvents(InputState& input);
    bool QuitRequested() const { return quit; }
    void SwapBuffers();

    void SetFullscreen(bool on);
    bool IsFullscreen() const { return fullscreen; }
    void SetVsync(bool on);

    int DrawableWidth() const { return drawableW; }
    int DrawableHeight() const { return drawableH; }
    float Dpi() const { return dpi; }

    SdlInput& InputTranslator() { return input; }

private:
    void RefreshSize();

    SDL_Window* window = nullptr;
    void* context = nullptr;  // SDL_GLContext
    GlApi api = GlApi::Gl33;
    std::string description;
    int windowW = 0, windowH = 0, drawableW = 0, drawableH = 0;
    float dpi = 96;
    bool fullscreen = false;
    bool quit = false;
    bool videoUp = false;
    SdlInput input;
};

}  // namespace engine::backend
