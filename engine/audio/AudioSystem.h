#pragma once
// The engine's audio service: keeps the enabled sources and listeners, runs every playhead once
// per frame (after LateUpdate) and tells the backend what to play at which gain.
//
// The mix: every source belongs to a bus (effects, interface, music) with its own volume, under
// the master volume. Music is ducked (kMusicDuck) while effects or interface sounds play. A
// limiter on the master bus looks ahead at what every voice will play next (from the clips'
// peaks, kLookAhead) and turns the whole mix down at once when the sum of those peaks would pass
// kCeiling, coming back over kLimiterRelease: the peaks of mono voices never add up to more
// than their sum, so no combination of sounds reaches full scale. Created on first
// use for an engine and owned by it; the backend comes from the installed factory (the window
// build installs the device backend, everything else gets the null backend).
#include <functional>
#include <memory>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"

namespace engine {

class AudioListener;

class AudioSystem final : public EngineModule {
public:
    using BackendFactory = std::function<std::unique_ptr<AudioBackend>()>;

    AudioSystem(Engine& engine, std::unique_ptr<AudioBackend> backend);
    // With a backend from the factory (SetBackendFactory), else the null one: the engine's
    // service (Engine::Service<AudioSystem>) is made this way.
    explicit AudioSystem(Engine& engine);
    ~AudioSystem() override;

    // Backends for systems made from now on; nullptr goes back to the null backend.
    static void SetBackendFactory(BackendFactory factory);

    // Swaps the device: voices are stopped on the old one and start again on the new one at
    // their current playheads. A backend that fails to open is replaced by the null backend.
    void SetBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& Backend() { return *backend; }
    // Has the backend ready `clip` ahead of its first play (see AudioBackend::Prepare).
    void Prepare(const AudioClipPtr& clip) {
        if (clip) backend->Prepare(*clip);
    }

    float MasterVolume() const { return masterVolume; }
    void SetMasterVolume(float value);
    float BusVolume(AudioBus bus) const { return busVolume[static_cast<int>(bus)]; }
    void SetBusVolume(AudioBus bus, float value);
    // The master bus's limiter gain (1: not limiting) and the music's duck gain (1: not ducked),
    // as applied at the last update.
    float LimiterGain() const { return limiterGain; }
    float MusicDuckGain() const { return duckGain; }
    // The sum of the look-ahead peaks of every voice at the last update, before the limiter.
    float LastPeakSum() const { return lastPeakSum; }

    static constexpr float kCeiling = 0.92f;        // about -0.7 dBFS
    static constexpr double kLookAhead = 0.12;      // seconds ahead of each playhead...
    static constexpr double kLookBehind = 0.03;     // ...and behind it (the device's own lag)
    static constexpr double kLimiterRelease = 0.3;  // time constant of the way back up
    static constexpr float kMusicDuck = 0.4f;       // -8 dB
    static constexpr float kDuckThreshold = 0.05f;  // effects louder than this duck the music
    static constexpr double kDuckAttack = 0.04, kDuckRelease = 0.45;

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
    // The source's gain before the limiter, and the sum of its voices' look-ahead peaks.
    float RawGain(AudioSource& source, const AudioListenerState& listener) const;
    float PeakAhead(const AudioSource& source) const;
    void UpdateSource(AudioSource& source, const AudioListenerState& listener, double dt, float limit);

    Engine& engine;
    std::unique_ptr<AudioBackend> backend;
    std::vector<AudioSource*> sources;
    std::vector<AudioListener*> listeners;
    float masterVolume = 1;
    float busVolume[3] = {1, 1, 1};
    float limiterGain = 1;
    float duckGain = 1;
    float lastPeakSum = 0;
    uint64_t nextVoice = 1;
    bool warnedNoListener = false;
};

}  // namespace engine
