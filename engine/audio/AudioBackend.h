#pragma once
// What an audio device is asked to do. The audio system works out every voice's playhead and
// final gain itself (distance attenuation, spatial blend, mute, master volume), so a backend only
// mirrors voices: start one with a clip at an offset, keep its gain and position current, stop it.
// The shape fits an OpenAL source per voice: buffer from the clip, AL_LOOPING, AL_SEC_OFFSET,
// AL_GAIN and AL_PITCH with the distance model off, AL_POSITION relative to the listener.
#include <cstdint>
#include <map>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/SmallPool.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

struct AudioListenerState {
    bool present = false;  // no listener: every voice is silent
    Vector3 position;
    Quaternion rotation = Quaternion::identity();
    float masterVolume = 1;
};

struct AudioVoiceState {
    const AudioClip* clip = nullptr;  // stays alive until StopVoice for this voice
    bool loop = false;
    float gain = 0;       // final linear gain 0..1
    Vector3 position;     // world position of the source
    // The source seen from the listener (listener's axes: x right, y up, z forward), pulled to
    // the listener as the spatial blend goes to 0, for panning.
    Vector3 listenerSpacePosition;
    double offset = 0;    // playhead in seconds
    float pitch = 1;      // playback rate
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // False when no device can be used; the audio system then falls back to the null backend.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    // Once per frame, before the voices.
    virtual void SetListener(const AudioListenerState& listener) = 0;
    virtual void StartVoice(uint64_t voice, const AudioVoiceState& state) = 0;
    virtual void UpdateVoice(uint64_t voice, const AudioVoiceState& state) = 0;
    virtual void StopVoice(uint64_t voice) = 0;
    // After the frame's voices (batching devices commit here).
    virtual void EndFrame() {}
    // A clip about to be played: a device has its samples made now (a deferred clip is
    // synthesised here rather than at its first play, in the middle of a round).
    virtual void Prepare(const AudioClip& clip) { (void)clip.Data(); }
};

// Plays nothing; keeps what a device would have been told, for headless runs and tests.
class NullAudioBackend final : public AudioBackend {
public:
    struct Voice {
        uint64_t clipId = 0;
        bool loop = false;
        float gain = 0;
        Vector3 position;
        Vector3 listenerSpacePosition;
        double startOffset = 0;
        float pitch = 1;
    };

    bool Open() override { return true; }
    void Close() override { voices.clear(); }
    void SetListener(const AudioListenerState& l) override { listener = l; }
    void StartVoice(uint64_t voice, const AudioVoiceState& state) override;
    void UpdateVoice(uint64_t voice, const AudioVoiceState& state) override;
    void StopVoice(uint64_t voice) override;
    // Nothing is heard, so no samples are needed.
    void Prepare(const AudioClip&) override {}

    // Voices currently playing, by voice id.
    using VoiceMap = std::map<uint64_t, Voice, std::less<uint64_t>, pool::Allocator<std::pair<const uint64_t, Voice>>>;
    const VoiceMap& Voices() const { return voices; }
    const AudioListenerState& Listener() const { return listener; }
    uint64_t StartedCount() const { return started; }
    uint64_t StoppedCount() const { return stopped; }

private:
    VoiceMap voices;  // nodes from the small-block pool: a voice started mid-play allocates nothing
    AudioListenerState listener;
    uint64_t started = 0, stopped = 0;
};

}  // namespace engine
