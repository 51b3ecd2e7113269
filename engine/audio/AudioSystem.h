#pragma once
// The engine's audio service: keeps the enabled sources and listeners, runs every playhead once
// per frame (after LateUpdate) and tells the backend what to play at which gain. Created on first
// use for an engine and owned by it; the backend comes from the installed factory (the window
// build installs the device backend, everything else gets the null backend).
#include <functional>
#include <memory>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/core/Engine.h"

namespace engine {

class AudioSource;
class AudioListener;

class AudioSystem final : public EngineModule {
public:
    using BackendFactory = std::function<std::unique_ptr<AudioBackend>()>;

    AudioSystem(Engine& engine, std::unique_ptr<AudioBackend> backend);
    ~AudioSystem() override;

    // The engine's audio system, made now if it has none.
    static AudioSystem& Of(Engine& engine);
    static AudioSystem* Find(const Engine& engine);
    // Backends for systems made from now on; nullptr goes back to the null backend.
    static void SetBackendFactory(BackendFactory factory);

    // Swaps the device: voices are stopped on the old one and start again on the new one at
    // their current playheads. A backend that fails to open is replaced by the null backend.
    void SetBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& Backend() { return *backend; }

    float MasterVolume() const { return masterVolume; }
    void SetMasterVolume(float value);

    // The listener sources are heard from (nullptr when none is enabled).
    AudioListener* ActiveListener() const { return listeners.empty() ? nullptr : listeners.back(); }
    size_t SourceCount() const { return sources.size(); }

    void OnLateFrame() override;

    // ---- used by the components
    void Add(AudioSource* source);
    void Remove(AudioSource* source);
    void Add(AudioListener* listener);
    void Remove(AudioListener* listener);
    uint64_t NewVoiceId() { return nextVoice++; }
    void StopVoiceNow(uint64_t voice);

private:
    void UpdateSource(AudioSource& source, const AudioListenerState& listener, double dt);

    Engine& engine;
    std::unique_ptr<AudioBackend> backend;
    std::vector<AudioSource*> sources;
    std::vector<AudioListener*> listeners;
    float masterVolume = 1;
    uint64_t nextVoice = 1;
    bool warnedNoListener = false;
};

}  // namespace engine
