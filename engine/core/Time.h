#pragma once
// Frame and physics time of the running engine.
#include <cstdint>

namespace engine {

struct TimeState {
    double time = 0;            // scaled time at the start of this frame
    double unscaledTime = 0;    // real time at the start of this frame (headless: simulated)
    double fixedTime = 0;       // scaled time of the current or last physics step
    float deltaTime = 0;        // scaled frame time
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1;
    float maximumDeltaTime = 1.0f / 3.0f;
    uint64_t frameCount = 0;
    bool inFixedStep = false;
    double fixedAccumulator = 0;
};

// Static view of the current engine's time, named as game code expects it.
class Time {
public:
    // Inside FixedUpdate this is the fixed step, elsewhere the scaled frame time.
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static float time();
    static double timeAsDouble();
    static float unscaledTime();
    static float realtimeSinceStartup();
    static float fixedTime();
    static float timeScale();
    static void SetTimeScale(float scale);
    static uint64_t frameCount();
};

}  // namespace engine
