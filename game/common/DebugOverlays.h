#pragma once
// Debug overlays placed in a scene when wanted: frame rate, device memory, a fixed time scale,
// and the menu's currency keys.
#include <string>

#include "engine/core/Component.h"
#include "engine/data/FieldsFwd.h"
#include "game/common/Extension.h"

namespace engine {
class Text;
}

// Frames per second, refreshed every half second; after 11 samples a second line shows their
// average, refreshed every 11 samples.
class FpsView : public engine::Component {
public:
    static constexpr int avgUpdateFreq = 10;

    engine::Text* fpsText = nullptr;
    float updateTime = 0.5f;

    static void Describe(engine::FieldSet<FpsView>& f);

    void Update() override;

    float fps() const { return currentFps; }
    float avgFps() const { return averageFps; }
    bool avgCalculated() const { return averaged; }
    // The text last shown.
    const std::string& shown() const { return shownText; }

    // v rounded to one decimal, halves away from zero, always with the decimal ("60.0").
    static std::string OneDecimal(double v);

private:
    int frames = 0;
    float timeAccum = 0;
    float currentFps = 0;
    float averageFps = 0;
    int curExp = 0;
    bool averaged = false;
    AvgValue avg;
    std::string shownText;
};

// Shows the device's memory size ("3072MB") in a text on the same object, once.
class MemoryView : public engine::Component {
public:
    void Awake() override;
};

// Holds the game's time scale at `scale` every frame.
class TimeScale : public engine::Component {
public:
    float scale = 1;

    static void Describe(engine::FieldSet<TimeScale>& f);
    void Update() override;
};

namespace Zelvo::MainMenu {

// Currency keys of the menu: P adds 50, M takes 50 (or the whole balance when it is below 50);
// releasing either key saves the profile. Only with cheats on (Zelvo::Game::CheatsEnabled).
class Cheats : public engine::Component {
public:
    static constexpr int step = 50;
    void Update() override;
};

}  // namespace Zelvo::MainMenu
