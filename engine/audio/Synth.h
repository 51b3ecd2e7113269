#pragma once
// A tiny synthesiser for the game's sounds: oscillators, white noise, ADSR envelopes and a mix
// buffer that becomes an AudioClip. Everything is computed in order from the parameters (the
// noise has its own generator), so the same recipe gives the same samples on every run.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine::synth {

enum class Waveform { Sine, Square, Saw, Triangle };

// One sample of `wave` at `phase` in cycles (only the fractional part counts), in -1..1.
float Oscillator(Waveform wave, double phase);

// Attack, decay, sustain level and release, in seconds (sustain is a level 0..1).
struct Adsr {
    float attack = 0.005f;
    float decay = 0.05f;
    float sustain = 0.7f;
    float release = 0.1f;

    // Level 0..1 at time t of a note held for `gate` seconds; the release starts at the gate
    // from whatever level the note had reached, so short notes never click.
    float At(double t, double gate) const;
    double Length(double gate) const { return gate + release; }
};

// White noise in -1..1 from a 32-bit xorshift generator (a zero seed is taken as 1).
class Noise {
public:
    explicit Noise(uint32_t seed = 1) : state(seed ? seed : 1) {}
    float Next();

private:
    uint32_t state;
};

struct Tone {
    Waveform wave = Waveform::Sine;
    double start = 0;         // seconds into the mix
    double gate = 0.1;        // seconds held before the release
    float frequency = 440;    // Hz at the start
    float endFrequency = 0;   // Hz at the end of the release, swept exponentially (0: no sweep)
    float amplitude = 0.5f;
    Adsr envelope;
};

struct NoiseBurst {
    double start = 0;
    double gate = 0.05;
    float amplitude = 0.3f;
    Adsr envelope;
    uint32_t seed = 1;
    float smoothing = 0;  // 0: white; towards 1: darker (a one-pole low-pass)
    // Above 0: the noise minus its own low-passed copy (this coefficient, like `smoothing`), so
    // only the hiss is left: 0.9 keeps roughly what lies above 400 Hz at 22 kHz.
    float highpass = 0;
};

// The rate the game's synthesised clips are made at: enough for cues that live below 8 kHz.
inline constexpr int kSampleRate = 22050;

// A mono mix buffer that grows as sounds are added. Bad parameters (negative times, a sample
// rate or frequency that is not positive) throw std::invalid_argument.
class Mix {
public:
    explicit Mix(int sampleRate = kSampleRate);

    Mix& Add(const Tone& tone);
    Mix& Add(const NoiseBurst& noise);
    // Adds another mix (resampled by nearest sample if the rates differ) at `start` seconds.
    Mix& Add(const Mix& other, double start = 0, float gain = 1);
    // Scales so the loudest sample is `peak` (a silent mix stays silent).
    Mix& Normalize(float peak = 0.9f);
    // Makes the mix exactly `length` seconds for seamless looping: whatever rings on past the
    // end is added back at the start, a shorter mix is padded with silence.
    Mix& FoldToLoop(double length);

    int SampleRate() const { return rate; }
    double Length() const { return static_cast<double>(samples.size()) / rate; }
    const std::vector<float>& Samples() const { return samples; }
    // The mix as a clip, clamped to -1..1 (an empty mix gives one silent sample).
    AudioClipPtr ToClip(std::string name) const;

private:
    float* Span(double start, double length, size_t& count);

    int rate;
    std::vector<float> samples;
};

}  // namespace engine::synth
