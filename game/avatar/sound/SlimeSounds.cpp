#include "game/avatar/sound/SlimeSounds.h"

#include <span>
#include <stdexcept>
#include <string_view>

#include "engine/audio/Synth.h"

namespace Zelvo::Avatar {

namespace {

using engine::synth::Adsr;
using engine::synth::Mix;
using engine::synth::NoiseBurst;
using engine::synth::Tone;
using engine::synth::Waveform;

constexpr int kRate = engine::synth::kSampleRate;

// Pads a loop to exactly `length` seconds with silence, so it repeats in step.
void PadTo(Mix& m, double length) {
    Mix silence(kRate);
    silence.Add(Tone{Waveform::Sine, 0, 0, 100, 0, 0.0f, {0, 0, 0, 0.001f}});
    // The silent piece starts at `length` minus its own length, so it ends exactly at `length`. A
    // mix that is already longer is left as it is, not cut.
    if (m.Length() < length) m.Add(silence, length - silence.Length(), 0.0f);
}

// One gulp: a quick rise then a drop, like a swallow.
void Gulp(Mix& m, double at, float pitch) {
    m.Add(Tone{Waveform::Sine, at, 0.05, pitch, pitch * 2.2f, 0.35f, {0.005f, 0.03f, 0.7f, 0.03f}});
    m.Add(Tone{Waveform::Sine, at + 0.08, 0.06, pitch * 1.4f, pitch * 0.55f, 0.25f, {0.005f, 0.04f, 0.6f, 0.06f}});
}

engine::AudioClipPtr MoveLoop() {
    // One hop's landing: a short wet squelch with a bright "plip" on top, so it reads on a phone.
    Mix m(kRate);
    m.Add(Tone{Waveform::Sine, 0, 0.05, 240, 100, 0.35f, {0.004f, 0.04f, 0.5f, 0.08f}});
    m.Add(NoiseBurst{0, 0.04, 0.3f, {0.002f, 0.03f, 0.3f, 0.06f}, 11, 0.6f, 0.0f});
    m.Add(NoiseBurst{0.0, 0.025, 0.4f, {0.001f, 0.02f, 0.3f, 0.04f}, 13, 0.3f, 0.9f});
    m.Add(Tone{Waveform::Sine, 0.01, 0.02, 1600, 900, 0.5f, {0.002f, 0.02f, 0.3f, 0.04f}});
    m.Add(Tone{Waveform::Triangle, 0.015, 0.015, 2600, 1700, 0.2f, {0.001f, 0.015f, 0.2f, 0.03f}});
    return m.Normalize(0.8f).ToClip(kMoveClip);
}

engine::AudioClipPtr GulpLoop() {
    Mix m(kRate);
    Gulp(m, 0.01, 170);
    m.Add(NoiseBurst{0.02, 0.02, 0.25f, {0.001f, 0.01f, 0.2f, 0.03f}, 21, 0.3f, 0.8f});
    m.Add(Tone{Waveform::Sine, 0.05, 0.03, 1200, 1900, 0.4f, {0.002f, 0.02f, 0.3f, 0.03f}});
    Gulp(m, 0.26, 150);
    m.Add(Tone{Waveform::Sine, 0.3, 0.03, 1100, 1700, 0.35f, {0.002f, 0.02f, 0.3f, 0.03f}});
    PadTo(m, 0.5);
    // A bed under the bites: quieter than they are.
    return m.Normalize(0.55f).ToClip(kGulpClip);
}

engine::AudioClipPtr Splat(int which) {
    Mix m(kRate);
    switch (which) {
        case 0:  // short and wet
            m.Add(NoiseBurst{0, 0.06, 0.9f, {0.001f, 0.05f, 0.4f, 0.15f}, 31, 0.8f});
            m.Add(Tone{Waveform::Sine, 0, 0.05, 140, 45, 0.8f, {0.002f, 0.05f, 0.5f, 0.12f}});
            break;
        case 1:  // a double squish
            m.Add(NoiseBurst{0, 0.05, 0.8f, {0.001f, 0.04f, 0.4f, 0.1f}, 32, 0.85f});
            m.Add(Tone{Waveform::Sine, 0, 0.04, 180, 70, 0.7f, {0.002f, 0.04f, 0.5f, 0.08f}});
            m.Add(NoiseBurst{0.13, 0.08, 0.7f, {0.002f, 0.06f, 0.3f, 0.2f}, 33, 0.9f});
            m.Add(Tone{Waveform::Sine, 0.13, 0.06, 110, 40, 0.7f, {0.003f, 0.06f, 0.5f, 0.15f}});
            break;
        default:  // a bright splash with droplets
            m.Add(NoiseBurst{0, 0.04, 0.9f, {0.001f, 0.03f, 0.3f, 0.1f}, 34, 0.6f});
            m.Add(Tone{Waveform::Sine, 0, 0.03, 240, 90, 0.6f, {0.002f, 0.03f, 0.4f, 0.08f}});
            for (int i = 0; i < 4; ++i)
                m.Add(Tone{Waveform::Sine, 0.08 + 0.05 * i, 0.015, 900.0f + 130.0f * static_cast<float>(i % 3),
                           500, 0.25f, {0.001f, 0.01f, 0.3f, 0.03f}});
            break;
    }
    // A bright splash over every splat, where a phone's speaker carries it.
    const float splash = which == 2 ? 1.0f : 1.8f;
    m.Add(NoiseBurst{0.005, 0.06, 0.8f * splash, {0.001f, 0.05f, 0.3f, 0.12f}, 35 + static_cast<uint32_t>(which), 0.3f, 0.9f});
    m.Add(Tone{Waveform::Sine, 0.01, 0.04, 2000.0f - 250.0f * static_cast<float>(which), 1100, 0.6f * splash,
               {0.002f, 0.04f, 0.3f, 0.08f}});
    m.Add(Tone{Waveform::Triangle, 0.03, 0.03, 2600.0f - 300.0f * static_cast<float>(which), 1500, 0.3f,
               {0.002f, 0.03f, 0.3f, 0.06f}});
    return m.Normalize(0.85f).ToClip(kSplatClips[which]);
}

engine::AudioClipPtr LevelUpPop() {
    Mix m(kRate);
    // A round pop sweeping up, then a sparkling three-note rise.
    m.Add(Tone{Waveform::Sine, 0, 0.04, 400, 1600, 0.8f, {0.002f, 0.03f, 0.6f, 0.05f}});
    const float notes[] = {1047, 1319, 1568};
    for (int i = 0; i < 3; ++i) {
        m.Add(Tone{Waveform::Triangle, 0.07 + 0.07 * i, 0.06, notes[i], 0, 0.4f, {0.004f, 0.04f, 0.6f, 0.12f}});
        m.Add(Tone{Waveform::Sine, 0.07 + 0.07 * i, 0.04, notes[i] * 2, 0, 0.12f, {0.002f, 0.03f, 0.4f, 0.1f}});
    }
    return m.Normalize(0.85f).ToClip(kLevelUpClip);
}

engine::AudioClipPtr Click() {
    Mix m(kRate);
    m.Add(Tone{Waveform::Triangle, 0, 0.01, 1700, 1100, 0.7f, {0.001f, 0.008f, 0.3f, 0.03f}});
    m.Add(NoiseBurst{0, 0.004, 0.3f, {0.0005f, 0.004f, 0.2f, 0.01f}, 41, 0.3f});
    return m.Normalize(0.7f).ToClip(kClickClip);
}

// Every sound's length and block peaks, as its recipe makes them.
#include "game/avatar/sound/SlimeSoundFacts.inc"

// The comma expression runs the registration and yields true, so initialising this constant is
// what registers the clips at start-up.
const bool registeredAtStartUp = (RegisterSlimeSounds(), true);

}  // namespace

std::vector<std::string> SlimeSoundNames() {
    return {kMoveClip, kGulpClip, kSplatClips[0], kSplatClips[1], kSplatClips[2], kLevelUpClip, kClickClip};
}

engine::AudioClipPtr SynthesiseSlimeSound(const std::string& name) {
    if (name == kMoveClip) return MoveLoop();
    if (name == kGulpClip) return GulpLoop();
    for (int i = 0; i < 3; ++i)
        if (name == kSplatClips[i]) return Splat(i);
    if (name == kLevelUpClip) return LevelUpPop();
    if (name == kClickClip) return Click();
    throw std::invalid_argument("no synthesised sound is called '" + name + "'");
}

void RegisterSlimeSounds() {
    (void)registeredAtStartUp;
    // Synthesised when the samples are first read, like the cues (see RegisterCues).
    for (const std::string& name : SlimeSoundNames())
        engine::AudioClips::Add(name, engine::AudioClips::Deferred(name, [name] { return SynthesiseSlimeSound(name); }, kSlimeSoundFacts,
                                                     kSlimeSoundPeaks));
}

}  // namespace Zelvo::Avatar
