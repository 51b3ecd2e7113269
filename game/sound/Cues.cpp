#include "game/sound/Cues.h"

#include <cmath>
#include <span>
#include <string_view>
#include <stdexcept>

#include "engine/audio/Synth.h"

namespace Zelvo::Sound {

namespace {

using engine::synth::Adsr;
using engine::synth::Mix;
using engine::synth::NoiseBurst;
using engine::synth::Tone;
using engine::synth::Waveform;

constexpr int kRate = engine::synth::kSampleRate;

float Midi(int note) { return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f); }

// A short plucked note: a triangle with its octave and twelfth, so it is heard on a small speaker.
void Pluck(Mix& m, double at, float f, float amp, float decay = 0.16f) {
    const Adsr env{0.003f, decay, 0.0f, 0.04f};
    m.Add(Tone{Waveform::Triangle, at, decay, f, 0, amp, env});
    m.Add(Tone{Waveform::Sine, at, decay * 0.7, f * 2, 0, amp * 0.45f, env});
    m.Add(Tone{Waveform::Sine, at, decay * 0.5, f * 3, 0, amp * 0.2f, env});
}

// A bell: inharmonic partials that ring out.
void Bell(Mix& m, double at, float f, float amp, float ring = 0.35f) {
    const Adsr env{0.002f, ring, 0.0f, 0.1f};
    m.Add(Tone{Waveform::Sine, at, ring, f, 0, amp, env});
    // High bells keep their shimmer under 4.5 kHz: a fifth up instead of the bell's 2.76.
    m.Add(Tone{Waveform::Sine, at, ring * 0.6, f * (f * 2.76f < 4500 ? 2.76f : 1.5f), 0, amp * 0.35f, env});
    if (f * 5.4f < 4500) m.Add(Tone{Waveform::Sine, at, ring * 0.4, f * 5.4f, 0, amp * 0.12f, env});
}

void Hiss(Mix& m, double at, double gate, float amp, uint32_t seed, float highpass = 0.9f, float attack = 0.001f,
          float release = 0.02f) {
    m.Add(NoiseBurst{at, gate, amp, {attack, static_cast<float>(gate * 0.5), 0.4f, release}, seed, 0.0f, highpass});
}

engine::AudioClipPtr Done(Mix& m, const char* name, float peak = 0.85f) { return m.Normalize(peak).ToClip(name); }

// ---------------------------------------------------------------- interface

engine::AudioClipPtr Click() {
    Mix m(kRate);
    m.Add(Tone{Waveform::Triangle, 0, 0.008, 2600, 1500, 0.8f, {0.0005f, 0.006f, 0.3f, 0.02f}});
    m.Add(Tone{Waveform::Sine, 0, 0.01, 900, 600, 0.3f, {0.0005f, 0.01f, 0.2f, 0.02f}});
    Hiss(m, 0, 0.004, 0.35f, 41, 0.8f, 0.0003f, 0.008f);
    return Done(m, kClick, 0.8f);
}

engine::AudioClipPtr ClickDisabled() {
    Mix m(kRate);
    m.Add(Tone{Waveform::Sine, 0, 0.015, 1300, 900, 0.6f, {0.001f, 0.012f, 0.2f, 0.03f}});
    m.Add(Tone{Waveform::Sine, 0, 0.02, 420, 330, 0.3f, {0.001f, 0.02f, 0.2f, 0.03f}});
    return Done(m, kClickDisabled, 0.5f);
}

engine::AudioClipPtr WindowOpen() {
    Mix m(kRate);
    // A soft whoosh that swells, then a round pop as the window lands. It starts a moment late,
    // so the click of the press that opened the window is heard on its own first.
    const double lead = 0.06;
    m.Add(NoiseBurst{lead, 0.09, 0.4f, {0.07f, 0.02f, 0.6f, 0.05f}, 51, 0.4f, 0.93f});
    m.Add(Tone{Waveform::Sine, lead + 0.07, 0.03, 900, 2200, 0.7f, {0.002f, 0.03f, 0.4f, 0.05f}});
    m.Add(Tone{Waveform::Triangle, lead + 0.08, 0.03, 1900, 2600, 0.35f, {0.002f, 0.02f, 0.3f, 0.04f}});
    return Done(m, kWindowOpen, 0.75f);
}

engine::AudioClipPtr Coin() {
    Mix m(kRate);
    // Two quick square-ish notes a fourth apart, the second ringing.
    m.Add(Tone{Waveform::Square, 0, 0.05, Midi(83), 0, 0.25f, {0.001f, 0.04f, 0.6f, 0.01f}});
    m.Add(Tone{Waveform::Square, 0.06, 0.12, Midi(88), 0, 0.25f, {0.001f, 0.1f, 0.4f, 0.15f}});
    Bell(m, 0.06, Midi(88), 0.3f, 0.25f);
    return Done(m, kCoin, 0.8f);
}

engine::AudioClipPtr Purchase() {
    Mix m(kRate);
    const int notes[] = {76, 79, 84, 88};
    for (int i = 0; i < 4; ++i) Bell(m, 0.07 * i, Midi(notes[i]), 0.4f, 0.45f);
    Hiss(m, 0.2, 0.25, 0.06f, 52, 0.9f, 0.05f, 0.2f);
    return Done(m, kPurchase, 0.85f);
}

// ---------------------------------------------------------------- battle

engine::AudioClipPtr CountdownTick() {
    Mix m(kRate);
    // A wood block: a hollow knock with a bright edge.
    m.Add(Tone{Waveform::Sine, 0, 0.01, 1700, 1500, 0.8f, {0.0005f, 0.05f, 0.0f, 0.02f}});
    m.Add(Tone{Waveform::Sine, 0, 0.01, 3100, 2900, 0.3f, {0.0005f, 0.03f, 0.0f, 0.02f}});
    m.Add(Tone{Waveform::Sine, 0, 0.01, 700, 650, 0.3f, {0.0005f, 0.06f, 0.0f, 0.02f}});
    Hiss(m, 0, 0.003, 0.3f, 61, 0.7f, 0.0003f, 0.006f);
    return Done(m, kCountdownTick, 0.8f);
}

engine::AudioClipPtr Go() {
    Mix m(kRate);
    // A bright major chord with a rising sweep: off you go.
    m.Add(Tone{Waveform::Sine, 0, 0.08, 600, 2000, 0.5f, {0.002f, 0.05f, 0.5f, 0.05f}});
    const int chord[] = {79, 83, 86, 91};
    for (int n : chord) {
        m.Add(Tone{Waveform::Triangle, 0.06, 0.25, Midi(n), 0, 0.22f, {0.005f, 0.1f, 0.6f, 0.25f}});
        m.Add(Tone{Waveform::Square, 0.06, 0.12, Midi(n), 0, 0.05f, {0.005f, 0.08f, 0.3f, 0.15f}});
    }
    Hiss(m, 0.05, 0.15, 0.2f, 62, 0.93f, 0.01f, 0.2f);
    return Done(m, kGo, 0.85f);
}

engine::AudioClipPtr Bite() {
    Mix m(kRate);
    // "Nom": a quick upward blip over a wet click.
    m.Add(Tone{Waveform::Sine, 0, 0.03, 800, 1700, 0.6f, {0.002f, 0.03f, 0.4f, 0.04f}});
    m.Add(Tone{Waveform::Triangle, 0.005, 0.025, 1500, 2500, 0.4f, {0.002f, 0.02f, 0.3f, 0.03f}});
    m.Add(Tone{Waveform::Sine, 0, 0.02, 300, 500, 0.2f, {0.002f, 0.02f, 0.3f, 0.03f}});
    Hiss(m, 0, 0.012, 0.3f, 71, 0.85f, 0.0005f, 0.02f);
    return Done(m, kBite, 0.8f);
}

engine::AudioClipPtr EatSlime() {
    Mix m(kRate);
    // A big wet gulp: a deep swallow, a squelch and a bright pop at the end.
    m.Add(Tone{Waveform::Sine, 0, 0.08, 180, 420, 0.3f, {0.005f, 0.06f, 0.6f, 0.06f}});
    m.Add(Tone{Waveform::Triangle, 0, 0.08, 600, 1300, 0.3f, {0.005f, 0.06f, 0.6f, 0.06f}});
    m.Add(NoiseBurst{0.02, 0.1, 0.4f, {0.005f, 0.06f, 0.4f, 0.08f}, 72, 0.3f, 0.9f});
    m.Add(Tone{Waveform::Sine, 0.14, 0.04, 1100, 2600, 0.7f, {0.002f, 0.03f, 0.4f, 0.05f}});
    m.Add(Tone{Waveform::Triangle, 0.15, 0.03, 2400, 3200, 0.3f, {0.002f, 0.02f, 0.3f, 0.04f}});
    return Done(m, kEatSlime, 0.85f);
}

engine::AudioClipPtr EatCar() {
    Mix m(kRate);
    // Crumpled metal: clanks at inharmonic partials over a crunchy hiss.
    Hiss(m, 0, 0.08, 0.5f, 73, 0.7f, 0.001f, 0.08f);
    const float clank[] = {1130, 1870, 2610, 3390};
    for (int i = 0; i < 4; ++i)
        m.Add(Tone{Waveform::Sine, 0.02 * i, 0.02, clank[i], clank[i] * 0.97f, 0.25f, {0.001f, 0.08f, 0.0f, 0.05f}});
    m.Add(Tone{Waveform::Square, 0, 0.05, 160, 110, 0.12f, {0.002f, 0.05f, 0.3f, 0.06f}});
    return Done(m, kEatCar, 0.85f);
}

engine::AudioClipPtr EatBuilding() {
    Mix m(kRate);
    // Rubble: a low thud, then a run of crunches with bright debris.
    m.Add(Tone{Waveform::Sine, 0, 0.1, 120, 50, 0.3f, {0.003f, 0.1f, 0.4f, 0.15f}});
    for (int i = 0; i < 5; ++i) {
        const double at = 0.03 + 0.06 * i;
        Hiss(m, at, 0.04, 0.4f - 0.05f * static_cast<float>(i), 74 + static_cast<uint32_t>(i), 0.85f, 0.001f, 0.05f);
        m.Add(Tone{Waveform::Triangle, at, 0.02, 1500.0f + 380.0f * static_cast<float>(i % 3), 1000, 0.35f,
                   {0.001f, 0.03f, 0.2f, 0.04f}});
        m.Add(Tone{Waveform::Sine, at + 0.01, 0.015, 2700.0f - 250.0f * static_cast<float>(i % 2), 1900, 0.2f,
                   {0.001f, 0.02f, 0.2f, 0.03f}});
    }
    return Done(m, kEatBuilding, 0.85f);
}

engine::AudioClipPtr HalfTime() {
    Mix m(kRate);
    // Two bright bell notes, high then low: a gentle "half way".
    Bell(m, 0, Midi(88), 0.5f, 0.3f);
    Bell(m, 0.18, Midi(84), 0.5f, 0.4f);
    return Done(m, kHalfTime, 0.8f);
}

engine::AudioClipPtr TimeUp() {
    Mix m(kRate);
    // Three urgent beeps.
    for (int i = 0; i < 3; ++i) {
        m.Add(Tone{Waveform::Square, 0.14 * i, 0.07, 1760, 0, 0.18f, {0.002f, 0.02f, 0.8f, 0.02f}});
        m.Add(Tone{Waveform::Sine, 0.14 * i, 0.07, 1760, 0, 0.3f, {0.002f, 0.02f, 0.8f, 0.02f}});
    }
    return Done(m, kTimeUp, 0.8f);
}

engine::AudioClipPtr Win() {
    Mix m(kRate);
    const int notes[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i) Pluck(m, 0.1 * i, Midi(notes[i]), 0.4f, 0.18f);
    const int chord[] = {72, 76, 79, 84, 88};
    for (int n : chord) m.Add(Tone{Waveform::Triangle, 0.42, 0.35, Midi(n), 0, 0.14f, {0.01f, 0.2f, 0.6f, 0.4f}});
    Bell(m, 0.42, Midi(96), 0.25f, 0.6f);
    Hiss(m, 0.4, 0.3, 0.1f, 81, 0.95f, 0.02f, 0.3f);
    return Done(m, kWin, 0.85f);
}

engine::AudioClipPtr Loss() {
    Mix m(kRate);
    // Falling minor notes ending in a droopy slide.
    const int notes[] = {91, 87, 84};
    for (int i = 0; i < 3; ++i) Pluck(m, 0.16 * i, Midi(notes[i]), 0.4f, 0.2f);
    m.Add(Tone{Waveform::Triangle, 0.5, 0.35, Midi(83), Midi(76), 0.35f, {0.01f, 0.2f, 0.7f, 0.25f}});
    m.Add(Tone{Waveform::Sine, 0.5, 0.35, Midi(71), Midi(64), 0.12f, {0.01f, 0.2f, 0.7f, 0.25f}});
    return Done(m, kLoss, 0.85f);
}

// ---------------------------------------------------------------- music

// Four bars of four beats over the chords (root notes as MIDI numbers, major or minor).
struct Chord {
    int root;
    bool minor;
};

engine::AudioClipPtr MenuMusic() {
    Mix m(kRate);
    const double beat = 60.0 / 100.0;
    const Chord bars[] = {{60, false}, {57, true}, {53, false}, {55, false}};
    for (int bar = 0; bar < 4; ++bar) {
        const double t0 = bar * 4 * beat;
        const Chord c = bars[bar];
        const int tones[] = {c.root, c.root + (c.minor ? 3 : 4), c.root + 7};
        // Bass on beats one and three.
        for (int b : {0, 2}) m.Add(Tone{Waveform::Triangle, t0 + b * beat, beat * 0.8, Midi(c.root - 12), 0, 0.12f,
                                         {0.005f, 0.2f, 0.6f, 0.15f}});
        // A soft pad under everything.
        for (int n : tones) m.Add(Tone{Waveform::Sine, t0, 4 * beat - 0.2, Midi(n + 12), 0, 0.025f, {0.25f, 0.5f, 0.8f, 0.3f}});
        // A bouncy plucked arpeggio on the eighths, an octave up.
        const int pattern[] = {0, 1, 2, 1, 2, 1, 0, 2};
        for (int e = 0; e < 8; ++e)
            Pluck(m, t0 + e * beat / 2, Midi(tones[pattern[e]] + 12), e % 2 ? 0.1f : 0.14f, 0.14f);
        // A light shaker on the off-beats.
        for (int b = 0; b < 4; ++b) Hiss(m, t0 + b * beat + beat / 2, 0.02, 0.06f, 90 + static_cast<uint32_t>(bar * 4 + b), 0.95f);
    }
    // A little melody over the last two bars.
    const int melody[] = {76, 77, 79, 81, 79, 77, 74, 71};
    for (int i = 0; i < 8; ++i) Pluck(m, 8 * beat + i * beat, Midi(melody[i] + 12), 0.12f, 0.3f);
    m.FoldToLoop(16 * beat);
    return Done(m, kMenuMusic, 0.8f);
}

engine::AudioClipPtr BattleMusic() {
    Mix m(kRate);
    const double beat = 60.0 / 128.0;
    const Chord bars[] = {{57, true}, {53, false}, {60, false}, {55, false}};
    for (int bar = 0; bar < 4; ++bar) {
        const double t0 = bar * 4 * beat;
        const Chord c = bars[bar];
        const int tones[] = {c.root, c.root + (c.minor ? 3 : 4), c.root + 7, c.root + 12};
        for (int b = 0; b < 4; ++b) {
            const double t = t0 + b * beat;
            // Kick on every beat, a snare on two and four.
            m.Add(Tone{Waveform::Sine, t, 0.06, 150, 45, 0.15f, {0.002f, 0.08f, 0.3f, 0.06f}});
            if (b % 2) {
                Hiss(m, t, 0.06, 0.28f, 100 + static_cast<uint32_t>(bar * 4 + b), 0.8f, 0.001f, 0.08f);
                m.Add(Tone{Waveform::Triangle, t, 0.04, 240, 180, 0.15f, {0.001f, 0.04f, 0.3f, 0.05f}});
            }
            // Hats on the eighths, bass on the eighths.
            for (int e = 0; e < 2; ++e) {
                const double te = t + e * beat / 2;
                Hiss(m, te, 0.012, e ? 0.08f : 0.05f, 200 + static_cast<uint32_t>(bar * 8 + b * 2 + e), 0.96f);
                m.Add(Tone{Waveform::Saw, te, beat * 0.35, Midi(c.root - 12 + (e ? 12 : 0)), 0, 0.04f,
                           {0.003f, 0.08f, 0.5f, 0.05f}});
            }
            // A running arpeggio on the sixteenths.
            for (int s = 0; s < 4; ++s) {
                const int n = tones[(b * 4 + s) % 4] + 12;
                m.Add(Tone{Waveform::Square, t + s * beat / 4, 0.03, Midi(n), 0, 0.04f, {0.002f, 0.05f, 0.0f, 0.03f}});
                m.Add(Tone{Waveform::Triangle, t + s * beat / 4, 0.03, Midi(n), 0, 0.08f, {0.002f, 0.06f, 0.0f, 0.03f}});
            }
        }
    }
    m.FoldToLoop(16 * beat);
    return Done(m, kBattleMusic, 0.8f);
}

struct Recipe {
    const char* name;
    engine::AudioClipPtr (*make)();
};

const Recipe kRecipes[] = {
    {kClick, Click},           {kClickDisabled, ClickDisabled}, {kWindowOpen, WindowOpen},
    {kCoin, Coin},             {kPurchase, Purchase},           {kCountdownTick, CountdownTick},
    {kGo, Go},                 {kBite, Bite},                   {kEatSlime, EatSlime},
    {kEatCar, EatCar},         {kEatBuilding, EatBuilding},     {kHalfTime, HalfTime},
    {kTimeUp, TimeUp},         {kWin, Win},                     {kLoss, Loss},
    {kMenuMusic, MenuMusic},   {kBattleMusic, BattleMusic},
};

// Every cue's length and block peaks, as its recipe makes them.
#include "game/sound/CueFacts.inc"

const bool registeredAtStartUp = (RegisterCues(), true);

}  // namespace

std::vector<std::string> CueNames() {
    std::vector<std::string> names;
    for (const Recipe& r : kRecipes) names.emplace_back(r.name);
    return names;
}

engine::AudioClipPtr SynthesiseCue(const std::string& name) {
    for (const Recipe& r : kRecipes)
        if (name == r.name) return r.make();
    throw std::invalid_argument("no synthesised cue is called '" + name + "'");
}

void RegisterCues() {
    (void)registeredAtStartUp;
    // Nothing is synthesised until a clip's samples are read (by a device that plays it, or a
    // test): headless runs and data checks read only lengths and peaks.
    for (const Recipe& r : kRecipes) engine::AudioClips::Add(r.name, engine::AudioClips::Deferred(r.name, r.make, kCueFacts, kCuePeaks));
}

}  // namespace Zelvo::Sound
