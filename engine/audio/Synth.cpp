/*
 * Renders tones, noise and other mixes by adding them sample by sample into one growing buffer.
 * Each Add checks its parameters, has Span turn seconds into a sample range and enlarge the
 * buffer, then sums into that range, so sounds may overlap and come in any order. Normalize and
 * FoldToLoop work on what has been added so far, so they belong after the Adds, and ToClip copies
 * the result out.
 */
#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine::synth {

namespace {

constexpr double kTwoPi = 6.283185307179586476925;

void Check(bool ok, const char* what) {
    if (!ok) throw std::invalid_argument(std::string("synth: ") + what);
}

void CheckEnvelope(const Adsr& e) {
    Check(e.attack >= 0 && e.decay >= 0 && e.release >= 0, "envelope times must not be negative");
    Check(e.sustain >= 0 && e.sustain <= 1, "envelope sustain must be between 0 and 1");
}

}  // namespace

float Oscillator(Waveform wave, double phase) {
    // floor rather than truncation makes negative phases wrap too: -0.25 becomes 0.75.
    double p = phase - std::floor(phase);
    switch (wave) {
        case Waveform::Sine: return static_cast<float>(std::sin(kTwoPi * p));
        case Waveform::Square: return p < 0.5 ? 1.0f : -1.0f;
        case Waveform::Saw: return static_cast<float>(2.0 * p - 1.0);
        // Rises from -1 at phase 0 to 1 at 0.5, then falls back: 0.75 gives 0.
        case Waveform::Triangle: return static_cast<float>(p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p);
    }
    return 0;
}

namespace {

// Adsr::At for one note, with the level the release starts from worked out once (it runs for
// every sample of a tone, so it lives here where the mix loops can inline it).
class NoteEnvelope {
public:
    // Keeps a reference to the envelope, so the Adsr must outlive this object. Held reads env
    // while fromLevel is being initialised, so env has to stay declared before fromLevel.
    NoteEnvelope(const Adsr& e, double gate) : env(e), gate(gate), fromLevel(Held(gate)) {}
    float operator()(double t) const {
        if (t < 0) return 0;
        if (t < gate) return static_cast<float>(Held(t));
        const double r = t - gate;
        // Also catches a release of 0, so the division below never sees a zero.
        if (r >= env.release) return 0;
        return static_cast<float>(fromLevel * (1.0 - r / env.release));
    }

private:
    // Level while the note is held, ignoring the gate. With the default envelope, u = 0.03 is
    // 0.025 s into the 0.05 s decay, giving 1 - 0.3 * 0.5 = 0.85; a gate of 0.03 would therefore
    // release from 0.85, not from the sustain level. A zero attack or decay fails its comparison
    // and is skipped without dividing.
    double Held(double u) const {
        if (u < 0) return 0;
        if (u < env.attack) return u / env.attack;
        u -= env.attack;
        if (u < env.decay) return 1.0 - (1.0 - env.sustain) * (u / env.decay);
        return env.sustain;
    }
    const Adsr& env;
    double gate;
    double fromLevel;
};

}  // namespace

float Adsr::At(double t, double gate) const { return NoteEnvelope(*this, gate)(t); }

float Noise::Next() {
    // The shifts never turn a non-zero state into zero, which would otherwise repeat forever; the
    // constructor rules out a zero start.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Maps the largest state, 4294967295, to exactly 1, and the smallest, 1, to just above -1.
    return static_cast<float>(static_cast<double>(state) / 2147483647.5 - 1.0);
}

Mix::Mix(int sampleRate) : rate(sampleRate) { Check(sampleRate > 0, "sample rate must be positive"); }

// Returns where the sound starts in the buffer and sets count to its samples; at 22050 Hz a start
// of 0.5 s is index 11025. New room is filled with silence and existing samples are kept. The
// pointer is good only until the buffer is next resized.
float* Mix::Span(double start, double length, size_t& count) {
    Check(start >= 0 && length >= 0, "start and length must not be negative");
    const size_t first = static_cast<size_t>(std::llround(start * rate));
    count = static_cast<size_t>(std::llround(length * rate));
    if (samples.size() < first + count) samples.resize(first + count, 0.0f);
    return samples.data() + first;
}

Mix& Mix::Add(const Tone& tone) {
    CheckEnvelope(tone.envelope);
    Check(tone.frequency > 0 && tone.endFrequency >= 0, "tone frequencies must be positive");
    Check(tone.gate >= 0, "tone gate must not be negative");
    const double length = tone.envelope.Length(tone.gate);
    size_t count = 0;
    float* out = Span(tone.start, length, count);
    const double f0 = tone.frequency;
    const double f1 = tone.endFrequency > 0 ? tone.endFrequency : tone.frequency;
    // The waveform is picked once per tone, and a tone without a sweep steps its phase by a
    // constant (the power of a ratio of 1 is exactly 1, so the samples are the same either way).
    const NoteEnvelope envelope(tone.envelope, tone.gate);
    auto render = [&](auto wave) {
        // The phase is accumulated instead of computed as frequency times time, so a changing
        // frequency bends the wave without jumps.
        double phase = 0;
        if (f1 == f0) {
            const double step = f0 / rate;
            for (size_t i = 0; i < count; ++i) {
                const double t = static_cast<double>(i) / rate;
                out[i] += tone.amplitude * envelope(t) * wave(phase);
                phase += step;
                phase -= std::floor(phase);
            }
            return;
        }
        const double ratio = f1 / f0;
        for (size_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / rate;
            // Equal times give equal frequency ratios: 440 to 880 Hz passes about 622 Hz halfway.
            // The loop runs only when count is above 0, so length is not zero here.
            const double f = f0 * std::pow(ratio, t / length);
            out[i] += tone.amplitude * envelope(t) * wave(phase);
            phase += f / rate;
            phase -= std::floor(phase);
        }
    };
    // The phase stays in 0..1 here, so each shape is Oscillator's without its own wrap.
    switch (tone.wave) {
        case Waveform::Sine: render([](double p) { return static_cast<float>(std::sin(kTwoPi * p)); }); break;
        case Waveform::Square: render([](double p) { return p < 0.5 ? 1.0f : -1.0f; }); break;
        case Waveform::Saw: render([](double p) { return static_cast<float>(2.0 * p - 1.0); }); break;
        case Waveform::Triangle:
            render([](double p) { return static_cast<float>(p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p); });
            break;
    }
    return *this;
}

Mix& Mix::Add(const NoiseBurst& noise) {
    CheckEnvelope(noise.envelope);
    Check(noise.gate >= 0, "noise gate must not be negative");
    Check(noise.smoothing >= 0 && noise.smoothing < 1, "noise smoothing must be in 0..1 (1 excluded)");
    Check(noise.highpass >= 0 && noise.highpass < 1, "noise highpass must be in 0..1 (1 excluded)");
    size_t count = 0;
    float* out = Span(noise.start, noise.envelope.Length(noise.gate), count);
    Noise gen(noise.seed);
    double low = 0, rumble = 0;
    const NoteEnvelope envelope(noise.envelope, noise.gate);
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        // Each output keeps a share of the previous one: with smoothing 0.9, a tenth of the new
        // random value is mixed in. At 0 the noise passes unchanged.
        low = noise.smoothing * low + (1.0 - noise.smoothing) * gen.Next();
        double v = low;
        if (noise.highpass > 0) {
            // Follows the slow part of the already smoothed noise; subtracting it leaves the fast
            // part.
            rumble = noise.highpass * rumble + (1.0 - noise.highpass) * low;
            v = low - rumble;
        }
        out[i] += static_cast<float>(noise.amplitude * envelope(t) * v);
    }
    return *this;
}

Mix& Mix::Add(const Mix& other, double start, float gain) {
    const double length = other.Length();
    size_t count = 0;
    float* out = Span(start, length, count);
    for (size_t i = 0; i < count; ++i) {
        // At rate 22050, sample 100 reads sample 200 of a 44100 Hz mix. The bounds check below
        // covers an index that rounding pushes past the other mix's end.
        size_t j = other.rate == rate ? i : static_cast<size_t>(static_cast<double>(i) * other.rate / rate);
        if (j < other.samples.size()) out[i] += gain * other.samples[j];
    }
    return *this;
}

Mix& Mix::Normalize(float peak) {
    float loudest = 0;
    for (float s : samples) loudest = std::max(loudest, std::fabs(s));
    // Silence is left alone, since dividing by its peak of 0 would fill the buffer with NaN.
    if (loudest > 0)
        for (float& s : samples) s *= peak / loudest;
    return *this;
}

Mix& Mix::FoldToLoop(double length) {
    Check(length > 0, "loop length must be positive");
    const size_t n = static_cast<size_t>(std::llround(length * rate));
    if (samples.size() < n) samples.resize(n, 0.0f);
    // Wraps as often as needed: with n = 100, sample 250 is added to sample 50. Targets lie below
    // n and sources at or above it, so nothing is folded twice.
    for (size_t i = n; i < samples.size(); ++i) samples[i % n] += samples[i];
    samples.resize(n);
    return *this;
}

AudioClipPtr Mix::ToClip(std::string name) const {
    std::vector<float> out = samples.empty() ? std::vector<float>(1, 0.0f) : samples;
    return AudioClip::Create(std::move(name), std::move(out), rate);
}

}  // namespace engine::synth
