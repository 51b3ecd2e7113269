#pragma once
// A sound emitter on a game object: one clip played with Play/Stop (looping or not) plus any
// number of overlapping one-shots. The playhead runs on unscaled time, so sounds go on while the
// game is paused and end at the same frame with or without a device. Gain falls linearly from
// full at minDistance to silence at maxDistance from the listener.
#include <cstdint>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Vector3.h"

namespace engine {

class AudioSystem;

// The mixer's groups. Each has its own volume; music is ducked while effects and interface
// sounds play. Interface and music sources are heard without a listener (they are not placed
// in the world); effects need one.
enum class AudioBus { Effects, Interface, Music };

class AudioSource : public Component {
public:
    AudioClipPtr clip;
    bool loop = false;
    float volume = 1;        // 0..1 (the gain clamps it)
    bool mute = false;       // silent, but the playhead keeps running
    float minDistance = 1;   // full volume up to here
    float maxDistance = 500; // silent from here on
    float spatialBlend = 1;  // 0: heard the same everywhere, 1: fully positional
    float pitch = 1;         // playback rate of `clip` (0.25..4): 2 is an octave up and twice as fast
    AudioBus bus = AudioBus::Effects;

    // Plays `clip` from the start (restarts it when already playing). A disabled source or one
    // without a clip plays nothing and says so in the log.
    void Play();
    // Stops the clip and every one-shot of this source.
    void Stop();
    // Plays `oneShot` once over whatever else this source plays, at volume × volumeScale (0..1)
    // and the given pitch (0.25..4), from this source's position; `clip` is left as it is.
    void PlayOneShot(const AudioClipPtr& oneShot, float volumeScale = 1, float pitch = 1);

    // True while the clip or any one-shot is playing.
    bool isPlaying() const { return playing || !oneShots.empty(); }
    // Playhead of the clip in seconds (0 when stopped).
    float time() const { return static_cast<float>(main.position); }
    int playingOneShots() const { return static_cast<int>(oneShots.size()); }

    // The gain the device was given at the last audio update (volume, distance, mute, master volume).
    float effectiveGain() const { return gain; }
    // Gain for this source as seen from `listenerPosition`, without master volume or mute.
    float DistanceGain(const Vector3& listenerPosition) const;

    static void Describe(FieldSet<AudioSource>& f);

    ~AudioSource() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AudioSystem;
    struct Voice {
        uint64_t id = 0;
        AudioClipPtr clip;
        double position = 0;
        float volumeScale = 1;
        float pitch = 1;
        bool started = false;  // handed to the backend
    };
    void StopVoice(Voice& voice);

    Voice main;
    std::vector<Voice> oneShots;
    AudioSystem* system = nullptr;  // set while enabled
    bool playing = false;
    float gain = 0;
};

template <>
struct EnumNames<AudioBus> {
    static const std::vector<std::pair<const char*, AudioBus>>* Get() {
        static const std::vector<std::pair<const char*, AudioBus>> names{
            {"Effects", AudioBus::Effects}, {"Interface", AudioBus::Interface}, {"Music", AudioBus::Music}};
        return &names;
    }
};

// Linear roll-off: 1 up to minDistance, 0 from maxDistance, a straight line between.
float LinearRolloff(float distance, float minDistance, float maxDistance);

}  // namespace engine
