/*
 * Registers the listener with the current engine's audio system while it is enabled, and forwards
 * the master volume to that system.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioSystem.h"
#include "engine/data/ComponentRegistry.h"

GLOOPOLIS_COMPONENT(engine::AudioListener, "AudioListener");

namespace engine {

float AudioListener::volume() {
    const AudioSystem* s = AudioSystem::Find(Engine::Current());
    // Without an audio system the volume reads as 1, the unset default.
    return s ? s->MasterVolume() : 1.0f;
}

void AudioListener::SetVolume(float value) { AudioSystem::Of(Engine::Current()).SetMasterVolume(value); }

void AudioListener::OnEnable() {
    system = &AudioSystem::Of(Engine::Current());
    system->Add(this);
}

void AudioListener::OnDisable() {
    if (system) system->Remove(this);
    system = nullptr;
}

}  // namespace engine
