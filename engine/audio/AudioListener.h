#pragma once
// The ears of the scene. Sources are heard from the most recently enabled listener; the master
// volume (0..1) scales everything the engine plays.
#include "engine/core/Component.h"

namespace engine {

class AudioSystem;

class AudioListener : public Component {
public:
    // Master volume of the current engine (1 until set). Values are clamped to 0..1.
    static float volume();
    static void SetVolume(float value);

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AudioSystem;
    AudioSystem* system = nullptr;
};

}  // namespace engine
