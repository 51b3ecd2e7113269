/*
 * Opens the SDL2 window with its OpenGL context, and turns SDL's event queue into engine input
 * once a frame. Open brings up the SDL subsystems, makes the window and context and reads back
 * their real size; on failure it leaves nothing open, because Close undoes whatever had been
 * reached. RefreshSize keeps the cached sizes and those held by the SdlInput member in step, so it
 * must follow each change of size. PumpEvents offers an event to the on-screen keyboard first,
 * then acts on window events and passes the rest to SdlInput.
 */
#include "engine/backend/window/SdlWindow.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>

#include "engine/backend/device/SdlDevice.h"
#include "engine/core/Debug.h"

namespace engine::backend {

namespace {

#if defined(__ANDROID__) || defined(__IPHONEOS__)
constexpr bool kPhone = true;
#else
constexpr bool kPhone = false;
#endif

// A null driver name counts as not headless; the caller tests for null separately.
bool IsHeadlessDriver(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// SDL reads these attributes when a window and its context are created, so this must run before
// SDL_CreateWindow. The reset drops what an earlier attempt set, such as the forward-compatible
// flag, which the ES branch does not overwrite.
void SetContextAttributes(bool gles) {
    SDL_GL_ResetAttributes();
    if (gles) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
}

}  // namespace

// Starts the video subsystem only if it is not running yet and then shuts it down again, so a
// window that is already open keeps its video. The reason may be null.
bool SdlWindow::DisplayAvailable(std::string* reason) {
    const bool wasUp = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!wasUp && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (reason) *reason = std::string("no display: ") + SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    bool ok = driver != nullptr;
    // SDL can fall back to a headless driver by itself. With SDL_VIDEODRIVER unset and "offscreen"
    // chosen the answer is false; with SDL_VIDEODRIVER=offscreen the same driver gives true.
    if (ok && IsHeadlessDriver(driver) && !(asked && std::strcmp(asked, driver) == 0)) {
        ok = false;
        if (reason) *reason = "no display (neither DISPLAY nor WAYLAND_DISPLAY leads to a screen)";
    } else if (!ok && reason) {
        *reason = "no display: no video driver";
    }
    if (!wasUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return ok;
}

std::vector<std::string> SdlWindow::PreferredLocales() {
    std::vector<std::string> out;
    SDL_Locale* locales = SDL_GetPreferredLocales();
    if (!locales) return out;
    // The array ends with an entry whose language is null. A country may be missing too: "ru" with
    // "RU" gives "ru_RU", and "en" without a country stays "en".
    for (const SDL_Locale* l = locales; l->language; ++l)
        out.push_back(std::string(l->language) + (l->country ? std::string("_") + l->country : std::string()));
    SDL_free(locales);
    return out;
}

SdlWindow::~SdlWindow() { Close(); }

bool SdlWindow::Open(const WindowConfig& config, std::string& error) {
    Close();
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");  // tagged SDL_TOUCH_MOUSEID; SdlInput skips them
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("window: SDL video could not start: ") + SDL_GetError();
        return false;
    }
    // Set as soon as the subsystems are up, so that Close shuts them down even when a later step
    // of Open fails.
    videoUp = true;
    // Controllers are optional: steering from a stick works when the subsystem starts.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        Debug::LogWarning(std::string("window: no game controller support: ") + SDL_GetError());

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const bool wantEs = config.gles || kPhone;
    const int w = config.width > 0 ? config.width : 1280;
    const int h = config.height > 0 ? config.height : 720;
    // With gles false on a desktop, attempt 0 asks for 3.3 core and attempt 1 for ES 3.0. When ES
    // was wanted from the start, attempt 1 would only repeat attempt 0, so the loop breaks and the
    // first error stands.
    for (int attempt = 0; attempt < 2 && !context; ++attempt) {
        // A desktop that cannot make a 3.3 core context tries ES 3.0 before giving up.
        const bool es = attempt == 0 ? wantEs : true;
        if (attempt == 1 && wantEs) break;
        SetContextAttributes(es);
        // The window is made anew for each attempt because its pixel format follows from the
        // attributes set just before.
        window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
        if (!window) {
            error = std::string("window: cannot open a window: ") + SDL_GetError();
            continue;
        }
        context = SDL_GL_CreateContext(window);
        if (!context) {
            error = std::string("window: cannot create an ") + (es ? "OpenGL ES 3.0" : "OpenGL 3.3 core") +
                    " context: " + SDL_GetError();
            SDL_DestroyWindow(window);
            window = nullptr;
            continue;
        }
        api = es ? GlApi::Gles30 : GlApi::Gl33;
        if (attempt == 1) Debug::LogWarning("window: no OpenGL 3.3 core context; using OpenGL ES 3.0");
    }
    if (!context) {
        Close();
        return false;
    }
    SDL_GL_MakeCurrent(window, context);
    // epoxy needs a current context to answer. It gives major times ten plus minor, so 33 means
    // 3.3 and the message splits it again with / 10 and % 10.
    const int version = epoxy_gl_version();
    if ((api == GlApi::Gl33 && version < 33) || (api == GlApi::Gles30 && version < 30)) {
        error = "window: the context is OpenGL " + std::to_string(version / 10) + "." + std::to_string(version % 10) +
                ", too old for " + GlApiName(api);
        Close();
        return false;
    }
    description = std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))) + " / " +
                  reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    SetVsync(config.vsync);
    fullscreen = config.fullscreen;
    RefreshSize();
    float ddpi = 0;
    // If SDL cannot tell the DPI, the value held so far stays, which is 96 for a new object.
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window), &ddpi, nullptr, nullptr) == 0 && ddpi > 0) dpi = ddpi;
    quit = false;
    return true;
}

// The context goes before its window and both before the video subsystem they depend on. Each
// pointer is cleared, so a repeated call, such as the destructor's after an explicit Close, finds
// nothing to do.
void SdlWindow::Close() {
    if (context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
    context = nullptr;
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    if (videoUp) {
        // The controller subsystem is optional and may have failed to start, so it is shut down
        // only when it is running.
        if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    videoUp = false;
}

void SdlWindow::SetVsync(bool on) {
    if (!window) return;
    // The swap interval belongs to the current context, so Open calls this after making its
    // context current. Only a failure to turn vsync on is reported.
    if (SDL_GL_SetSwapInterval(on ? 1 : 0) != 0 && on)
        Debug::LogWarning(std::string("window: vsync is not available: ") + SDL_GetError());
}

void SdlWindow::SetFullscreen(bool on) {
    if (!window || on == fullscreen) return;
    if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Debug::LogWarning(std::string("window: cannot change fullscreen: ") + SDL_GetError());
        return;
    }
    // Recorded only after SDL agreed, so a failed switch leaves the flag telling the real state
    // and a later call can try again.
    fullscreen = on;
    RefreshSize();
}

void SdlWindow::RefreshSize() {
    SDL_GetWindowSize(window, &windowW, &windowH);
    SDL_GL_GetDrawableSize(window, &drawableW, &drawableH);
    input.SetSurface(windowW, windowH, drawableW, drawableH);
}

// Handles the whole queue before EndEvents, which works out the touch count and the virtual finger
// from the state after the frame's last event. Once quit is set, each later call returns false
// until Open clears it.
bool SdlWindow::PumpEvents(InputState& state) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (HandleKeyboardEvent(e)) continue;  // the on-screen keyboard took it
        switch (e.type) {
            case SDL_QUIT: quit = true; break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED: RefreshSize(); break;
                    // Keys released while another window has the focus are not reported here, so
                    // without this they would stay held.
                    case SDL_WINDOWEVENT_FOCUS_LOST: input.ReleaseAll(state); break;
                    case SDL_WINDOWEVENT_CLOSE: quit = true; break;
                    default: break;
                }
                break;
            case SDL_KEYDOWN:
                // Key repeats are skipped, or holding F11 would flip the mode over and over. The
                // key press still goes on to the game's input below.
                if (!e.key.repeat && (e.key.keysym.sym == SDLK_F11 ||
                                      (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)))) {
                    SetFullscreen(!fullscreen);
                }
                input.Handle(e, state);
                break;
            default: input.Handle(e, state); break;
        }
    }
    input.EndEvents(state);
    return !quit;
}

void SdlWindow::SwapBuffers() {
    if (window) SDL_GL_SwapWindow(window);
}

}  // namespace engine::backend
