/*
 * Holds a source's voices, which the audio system advances. Play and PlayOneShot only set up a
 * voice with a fresh id; the system starts it on the backend in its next OnLateFrame and marks it
 * started. Both need the system pointer, which OnEnable sets and OnDisable clears. Describe gives
 * the scene fields and the ranges of the numeric ones.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioData.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"

GLOOPOLIS_COMPONENT(engine::AudioSource, "AudioSource");

namespace engine {

float LinearRolloff(float distance, float minDistance, float maxDistance) {
    // If maxDistance is not above minDistance, one of these two tests returns for every numeric
    // distance, so the divisor below is never zero or negative.
    if (distance <= minDistance) return 1;
    if (distance >= maxDistance) return 0;
    return (maxDistance - distance) / (maxDistance - minDistance);
}

float AudioSource::DistanceGain(const Vector3& listenerPosition) const {
    float distance = Vector3::Distance(transform().position(), listenerPosition);
    float blend = std::clamp(spatialBlend, 0.0f, 1.0f);
    float attenuation = LinearRolloff(distance, minDistance, maxDistance);
    // Blend mixes between no attenuation and the full one. With volume 0.8, attenuation 0.5 and
    // blend 0.5 this is 0.8 × (1 - 0.25) = 0.6.
    return std::clamp(volume, 0.0f, 1.0f) * (1.0f + (attenuation - 1.0f) * blend);
}

void AudioSource::Play() {
    if (!system) {
        Debug::LogWarning("AudioSource on '" + name() + "': cannot play while disabled or inactive");
        return;
    }
    if (!clip) {
        Debug::LogWarning("AudioSource on '" + name() + "': Play() without a clip");
        return;
    }
    // Must come before the new id is set, since the backend can stop the old voice only by its own
    // id.
    StopVoice(main);
    main.id = system->NewVoiceId();
    main.clip = clip;
    main.position = 0;
    playing = true;
}

void AudioSource::Stop() {
    StopVoice(main);
    playing = false;
    for (Voice& v : oneShots) StopVoice(v);
    oneShots.clear();
}

void AudioSource::PlayOneShot(const AudioClipPtr& oneShot, float volumeScale, float oneShotPitch) {
    if (!system) {
        Debug::LogWarning("AudioSource on '" + name() + "': cannot play a one-shot while disabled or inactive");
        return;
    }
    if (!oneShot) {
        Debug::LogWarning("AudioSource on '" + name() + "': PlayOneShot() without a clip");
        return;
    }
    Voice v;
    v.id = system->NewVoiceId();
    v.clip = oneShot;
    v.volumeScale = std::clamp(volumeScale, 0.0f, 1.0f);
    v.pitch = std::clamp(oneShotPitch, 0.25f, 4.0f);
    oneShots.push_back(std::move(v));
}

void AudioSource::StopVoice(Voice& voice) {
    // A voice played and stopped between two updates was never handed over, so the backend is not
    // told.
    if (voice.started && system) system->StopVoiceNow(voice.id);
    voice.started = false;
    voice.clip.reset();
    voice.position = 0;
}

void AudioSource::OnEnable() {
    system = &Engine::Current().Service<AudioSystem>();
    oneShots.reserve(4);
    system->Add(this);
}

void AudioSource::OnDisable() {
    // Stop reaches the backend through the system pointer, so it runs before that is cleared.
    Stop();
    if (system) system->Remove(this);
    system = nullptr;
    gain = 0;
}

AudioSource::~AudioSource() {
    // Covers a source destroyed while still enabled; the system's list holds raw pointers.
    if (system) system->Remove(this);
}

namespace {

template <class Member>
FieldSet<AudioSource>::Reader RangedFloat(Member member, float lo, float hi) {
    return [member, lo, hi](AudioSource& s, const Json& j, const ReadContext& c) {
        float v = 0;
        FieldIO<float>::Read(j, v, c);
        // Written as a negated range test so that NaN is refused too.
        if (!(v >= lo && v <= hi))
            c.Fail("must be between " + std::to_string(lo) + " and " + std::to_string(hi) + ", found " + j.dump());
        s.*member = v;
    };
}

}  // namespace

void AudioSource::Describe(FieldSet<AudioSource>& f) {
    constexpr float kFar = 1e6f;
    f.Field("clip", &AudioSource::clip);
    f.Field("loop", &AudioSource::loop);
    f.Field("mute", &AudioSource::mute);
    f.Custom("volume", RangedFloat(&AudioSource::volume, 0, 1));
    f.Custom("spatialBlend", RangedFloat(&AudioSource::spatialBlend, 0, 1));
    f.Custom("minDistance", RangedFloat(&AudioSource::minDistance, 0, kFar));
    f.Custom("maxDistance", RangedFloat(&AudioSource::maxDistance, 0, kFar));
    f.Custom("pitch", RangedFloat(&AudioSource::pitch, 0.25f, 4));
    f.Field("bus", &AudioSource::bus);
}

}  // namespace engine
