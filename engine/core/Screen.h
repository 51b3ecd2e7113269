#pragma once
// The screen (window or headless surface) size in pixels.
namespace engine {

struct ScreenState {
    int width = 1080;
    int height = 1920;
    float dpi = 160;
    bool fullScreen = false;
};

class Screen {
public:
    static int width();
    static int height();
    static float dpi();
    static bool fullScreen();
    // Headless: sets the surface size. Window mode: the window system reports the size here.
    static void SetResolution(int width, int height);
};

}  // namespace engine
