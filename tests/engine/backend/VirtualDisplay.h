#pragma once
// Somewhere to open GL windows in tests and benchmarks: the DISPLAY we were given, else a
// private Xvfb started for this process (stopped at exit), else SDL's off-screen driver.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/backend/window/SdlWindow.h"

namespace glsupport {

namespace detail {
inline pid_t& XvfbPid() {
    static pid_t pid = 0;
    return pid;
}
inline void StopXvfb() {
    if (pid_t pid = XvfbPid(); pid > 0) {
        kill(pid, SIGTERM);
        for (int i = 0; i < 100 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        XvfbPid() = 0;
    }
}
inline bool StartXvfb(std::string& why) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int number = 140 + static_cast<int>((getpid() + attempt * 37) % 800);
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        if (std::filesystem::exists(socket)) continue;
        const std::string display = ":" + std::to_string(number);
        const pid_t parent = getpid();
        pid_t pid = fork();
        if (pid < 0) {
            why = "no DISPLAY and no process for Xvfb";
            return false;
        }
        if (pid == 0) {
            // The server goes when this process goes, however it ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(1);
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, 1), dup2(null, 2);
            execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
                    why = "no DISPLAY and Xvfb is not installed";
                    return false;
                }
                pid = 0;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        if (pid == 0) continue;  // that display was taken: try another number
        if (!std::filesystem::exists(socket)) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            continue;
        }
        XvfbPid() = pid;
        std::atexit(&StopXvfb);
        setenv("DISPLAY", display.c_str(), 1);
        return true;
    }
    why = "no DISPLAY and no free display number for Xvfb";
    return false;
}
}  // namespace detail

// True when SDL can open a window; `why` says what is missing otherwise.
inline bool EnsureDisplay(std::string& why) {
    static int state = 0;  // 0 unknown, 1 fine, -1 none
    static std::string reason;
    if (state == 0) {
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        bool have = (display && *display) || (wayland && *wayland);
        if (!have) have = detail::StartXvfb(reason);
        if (!have) {
            // Last resort: SDL's off-screen driver draws through EGL without any display.
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            have = engine::backend::SdlWindow::DisplayAvailable(&reason);
            if (!have) unsetenv("SDL_VIDEODRIVER");
        }
        state = have ? 1 : -1;
    }
    why = reason;
    return state == 1;
}

}  // namespace glsupport
