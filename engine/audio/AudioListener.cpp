/*
 * Enters a listener in the engine's audio system while it is enabled, and forwards the static
 * master volume to that system.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioSystem.h"
#include "engine/data/ComponentRegistry.h"

GLOOPOLIS_COMPONENT(engine::AudioListener, "AudioListener");

namespace engine {

float AudioListener::volume() {
    // With no audio system yet this gives 1, the value a new system starts with.
    const AudioSystem* s = Engine::Current().FindService<AudioSystem>();
    return s ? s->MasterVolume() : 1.0f;
}

void AudioListener::SetVolume(float value) { Engine::Current().Service<AudioSystem>().SetMasterVolume(value); }

void AudioListener::OnEnable() {
    system = &Engine::Current().Service<AudioSystem>();
    system->Add(this);
}

void AudioListener::OnDisable() {
    if (system) system->Remove(this);
    system = nullptr;
}

}  // namespace engine
