/*
 * Forwards the static Time and Screen calls to the state held by the current engine, looked up
 * afresh on each call. deltaTime, time and timeAsDouble switch to the physics values while
 * inFixedStep is set; the other getters ignore that flag.
 */
#include "engine/core/Time.h"

#include "engine/core/Engine.h"

namespace engine {
namespace {
TimeState& T() { return Engine::Current().time; }
}

float Time::deltaTime() { return T().inFixedStep ? T().fixedDeltaTime : T().deltaTime; }
float Time::unscaledDeltaTime() { return T().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return T().fixedDeltaTime; }
// Float steps grow with the value: near 100000 seconds they are 1/128 s, so long runs need
// timeAsDouble for fine differences.
float Time::time() { return static_cast<float>(T().inFixedStep ? T().fixedTime : T().time); }
double Time::timeAsDouble() { return T().inFixedStep ? T().fixedTime : T().time; }
float Time::unscaledTime() { return static_cast<float>(T().unscaledTime); }
float Time::realtimeSinceStartup() { return static_cast<float>(T().unscaledTime); }
float Time::fixedTime() { return static_cast<float>(T().fixedTime); }
float Time::timeScale() { return T().timeScale; }
// Negative scales become 0.
void Time::SetTimeScale(float scale) { T().timeScale = scale < 0 ? 0 : scale; }
uint64_t Time::frameCount() { return T().frameCount; }

int Screen::width() { return Engine::Current().screen.width; }
int Screen::height() { return Engine::Current().screen.height; }
float Screen::dpi() { return Engine::Current().screen.dpi; }
bool Screen::fullScreen() { return Engine::Current().screen.fullScreen; }
void Screen::SetResolution(int w, int h) {
    Engine::Current().screen.width = w;
    Engine::Current().screen.height = h;
}

}  // namespace engine
