/*
 * Mixes once per frame in two passes. The first works out each source's gain and the peak its
 * voices are about to reach; the limiter and duck gains follow from the sums. The second moves the
 * playheads and starts, updates or stops voices on the backend at the limited gain. Sources and
 * listeners are raw pointers that the components add and remove themselves. The null backend
 * stands in when none was given or opening failed.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"

namespace engine {

namespace {

// A static inside the function is made on the first call, so a factory can be installed even
// during static initialisation.
AudioSystem::BackendFactory& Factory() {
    static AudioSystem::BackendFactory factory;
    return factory;
}

// A backend that opened, or the null backend in its place.
std::unique_ptr<AudioBackend> Opened(std::unique_ptr<AudioBackend> backend) {
    if (!backend) backend = std::make_unique<NullAudioBackend>();
    if (!backend->Open()) {
        Debug::LogWarning("audio: the sound device could not be opened; the game runs silent");
        backend = std::make_unique<NullAudioBackend>();
        backend->Open();
    }
    return backend;
}

// A playhead this close to the end counts as the end (sums of frame times are not exact).
constexpr double kEndSlack = 1e-9;

}  // namespace

AudioSystem::AudioSystem(Engine& e, std::unique_ptr<AudioBackend> b) : engine(e), backend(Opened(std::move(b))) {
    sources.reserve(64);
}

AudioSystem::AudioSystem(Engine& e) : AudioSystem(e, Factory() ? Factory()() : nullptr) {}

AudioSystem::~AudioSystem() {
    // Components outliving the system (engine teardown) must not call back into it.
    for (AudioSource* s : sources) s->system = nullptr;
    for (AudioListener* l : listeners) l->system = nullptr;
    if (backend) backend->Close();
}

void AudioSystem::SetBackendFactory(BackendFactory factory) { Factory() = std::move(factory); }

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> next) {
    // Voices keep their clip and position; with started cleared, the next update starts them from
    // there on the new backend. The stops must go to the old backend, so they come before the
    // swap.
    for (AudioSource* s : sources) {
        auto unstart = [&](AudioSource::Voice& v) {
            if (v.started) backend->StopVoice(v.id);
            v.started = false;
        };
        unstart(s->main);
        for (auto& v : s->oneShots) unstart(v);
    }
    backend->Close();
    backend = Opened(std::move(next));
}

// NaN fails the comparison and becomes 0.
void AudioSystem::SetMasterVolume(float value) { masterVolume = value >= 0 ? std::min(value, 1.0f) : 0.0f; }

void AudioSystem::Add(AudioSource* source) {
    // A source listed twice would be run twice a frame, its playhead moving at double speed.
    if (std::find(sources.begin(), sources.end(), source) == sources.end()) sources.push_back(source);
}

void AudioSystem::Remove(AudioSource* source) { std::erase(sources, source); }

void AudioSystem::Add(AudioListener* listener) {
    // Moves a listener already in the list to the back, the place ActiveListener reads.
    std::erase(listeners, listener);
    listeners.push_back(listener);
    warnedNoListener = false;
    if (listeners.size() > 1)
        Debug::LogWarning("audio: " + std::to_string(listeners.size()) + " listeners are enabled; the one on '" +
                          listener->gameObject().name + "' is used");
}

void AudioSystem::Remove(AudioListener* listener) { std::erase(listeners, listener); }

void AudioSystem::StopVoiceNow(uint64_t voice) { backend->StopVoice(voice); }

void AudioSystem::SetBusVolume(AudioBus bus, float value) {
    busVolume[static_cast<int>(bus)] = value >= 0 ? std::min(value, 1.0f) : 0.0f;
}

void AudioSystem::OnLateFrame() {
    AudioListenerState listener;
    listener.masterVolume = masterVolume;
    if (AudioListener* l = ActiveListener()) {
        listener.present = true;
        listener.position = l->transform().position();
        listener.rotation = l->transform().rotation();
    }
    backend->SetListener(listener);

    const double dt = engine.time.unscaledDeltaTime;
    // What every voice is about to play, at its gain: the limiter's and the duck's input.
    float peakSum = 0, effectsPeak = 0;
    // A pass of its own, because the limiter needs the sum over all sources before any voice gets
    // its gain. Until UpdateSource runs, gain holds the value before limiting.
    for (AudioSource* s : sources) {
        s->gain = RawGain(*s, listener);
        const float p = PeakAhead(*s);
        peakSum += p;
        if (s->bus != AudioBus::Music) effectsPeak += p;
    }
    lastPeakSum = peakSum;
    // A peak sum of 1.84 gives 0.92 / 1.84 = 0.5.
    const float target = peakSum > kCeiling ? kCeiling / peakSum : 1.0f;
    if (target < limiterGain) limiterGain = target;  // at once: the peak is about to play
    else limiterGain += (target - limiterGain) * static_cast<float>(1.0 - std::exp(-dt / kLimiterRelease));
    const float duckTarget = effectsPeak > kDuckThreshold ? kMusicDuck : 1.0f;
    const double duckTime = duckTarget < duckGain ? kDuckAttack : kDuckRelease;
    // The step depends on elapsed time, not on the number of frames. Ducking from 1 with a frame
    // of 0.04 s gives 1 - 0.6 × 0.63 = 0.62. RawGain has already run, so music gets the new value
    // at the next update.
    duckGain += (duckTarget - duckGain) * static_cast<float>(1.0 - std::exp(-dt / duckTime));

    bool anyPlaying = false;
    for (size_t i = 0; i < sources.size(); ++i) {
        UpdateSource(*sources[i], listener, dt, limiterGain);
        // Only effects count here, because interface and music sources are heard without a
        // listener.
        anyPlaying = anyPlaying || (sources[i]->isPlaying() && sources[i]->bus == AudioBus::Effects);
    }
    if (anyPlaying && !listener.present && !warnedNoListener) {
        warnedNoListener = true;
        Debug::LogWarning("audio: sounds are playing but no audio listener is enabled; nothing is heard");
    }
    backend->EndFrame();
}

float AudioSystem::RawGain(AudioSource& source, const AudioListenerState& listener) const {
    if (source.mute) return 0;
    float gain = 0;
    if (listener.present) gain = source.DistanceGain(listener.position);
    else if (source.bus != AudioBus::Effects) gain = std::clamp(source.volume, 0.0f, 1.0f);
    gain *= listener.masterVolume * BusVolume(source.bus);
    if (source.bus == AudioBus::Music) gain *= duckGain;
    return gain;
}

float AudioSystem::PeakAhead(const AudioSource& source) const {
    if (source.gain <= 0) return 0;
    auto ahead = [](const AudioSource::Voice& v, bool loop) {
        if (!v.clip) return 0.0f;
        // Positions are in clip time, so the window scales with pitch: at pitch 2 it reaches 0.24
        // s ahead and 0.06 s behind.
        const double rate = v.pitch;
        return v.clip->PeakBetween(v.position - kLookBehind * rate, v.position + kLookAhead * rate, loop);
    };
    float p = 0;
    if (source.playing) p += ahead(source.main, source.loop);
    for (const auto& v : source.oneShots) p += ahead(v, false) * v.volumeScale;
    return p * source.gain;
}

void AudioSystem::UpdateSource(AudioSource& source, const AudioListenerState& listener, double dt, float limit) {
    const Vector3 position = source.transform().position();
    const float blend = std::clamp(source.spatialBlend, 0.0f, 1.0f);
    Vector3 relative = Vector3::zero();
    // Turned into the listener's axes and shrunk by the blend, so a blend of 0 puts the sound at
    // the listener, with no direction.
    if (listener.present)
        relative = Quaternion::Inverse(listener.rotation) * (position - listener.position) * blend;
    // Copied at every update so that a changed pitch reaches a clip already playing; one-shots
    // keep the pitch they were given.
    source.main.pitch = std::clamp(source.pitch, 0.25f, 4.0f);
    const float gain = source.gain * limit;
    source.gain = gain;

    // Returns false when the voice has just ended.
    auto run = [&](AudioSource::Voice& v, float voiceGain, bool loop) {
        AudioVoiceState state;
        state.clip = v.clip.get();
        state.loop = loop;
        state.gain = voiceGain;
        state.position = position;
        state.listenerSpacePosition = relative;
        state.pitch = v.pitch;
        if (!v.started) {
            // Started this frame: it is heard from now on, so its time starts counting next frame.
            state.offset = v.position;
            backend->StartVoice(v.id, state);
            v.started = true;
            return true;
        }
        const double length = v.clip->lengthAsDouble();
        v.position += dt * v.pitch;
        if (v.position >= length - kEndSlack) {
            if (loop && length > 0) {
                // Keeps the overshoot so that the loop stays in time: with a length of 2 s,
                // position 2.04 goes on from 0.04.
                v.position = std::fmod(v.position, length);
                // A position within the slack below the length passes through fmod unchanged, so
                // it is wrapped here.
                if (v.position >= length - kEndSlack) v.position = 0;
            } else {
                backend->StopVoice(v.id);
                v.started = false;
                v.clip.reset();
                v.position = 0;
                return false;
            }
        }
        state.offset = v.position;
        backend->UpdateVoice(v.id, state);
        return true;
    };

    if (source.playing && !run(source.main, gain, source.loop)) source.playing = false;
    // Erasing a one-shot moves the next one into its place, so the index advances only past voices
    // still playing.
    for (size_t i = 0; i < source.oneShots.size();) {
        auto& v = source.oneShots[i];
        if (run(v, gain * v.volumeScale, false)) ++i;
        else source.oneShots.erase(source.oneShots.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

}  // namespace engine
