#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/Synth.h"

namespace {

using namespace engine::synth;

TEST(SynthTest, OscillatorShapes) {
    struct Case {
        Waveform wave;
        double phase;
        float value;
    };
    // Phase counts cycles. Saw rises as 2p - 1, so 0.75 gives 0.5; triangle goes from -1 up to 1
    // at 0.5 and back, so -0.75, taken as 0.25, gives 0.
    const Case cases[] = {
        {Waveform::Sine, 0.25, 1},       {Waveform::Sine, 1.75, -1},    {Waveform::Square, 0.1, 1},
        {Waveform::Square, 0.6, -1},     {Waveform::Saw, 0.0, -1},      {Waveform::Saw, 0.75, 0.5f},
        {Waveform::Triangle, 0.0, -1},   {Waveform::Triangle, 0.5, 1},  {Waveform::Triangle, 0.75, 0},
        {Waveform::Triangle, -0.75, 0},  // only the fractional part counts, also below zero
    };
    for (const auto& c : cases) EXPECT_NEAR(Oscillator(c.wave, c.phase), c.value, 1e-6) << c.phase;
}

TEST(SynthTest, EnvelopeRisesHoldsAndReleasesFromWhereItWas) {
    // Attack, decay, sustain level and release; At takes the time and how long the note is held.
    // At 0.15 the decay is half done: 1 - 0.5 * 0.5 = 0.75.
    Adsr e{0.1f, 0.1f, 0.5f, 0.2f};
    EXPECT_FLOAT_EQ(e.At(0, 1), 0);
    EXPECT_NEAR(e.At(0.05, 1), 0.5f, 1e-6);
    EXPECT_NEAR(e.At(0.1, 1), 1.0f, 1e-6);
    EXPECT_NEAR(e.At(0.15, 1), 0.75f, 1e-6);
    EXPECT_NEAR(e.At(0.5, 1), 0.5f, 1e-6);
    EXPECT_NEAR(e.At(1.1, 1), 0.25f, 1e-6);   // halfway through the release
    EXPECT_FLOAT_EQ(e.At(1.21, 1), 0);
    // Let go during the attack: the release starts from the level reached, with no jump.
    EXPECT_NEAR(e.At(0.05, 0.05), 0.5f, 1e-6);
    EXPECT_NEAR(e.At(0.15, 0.05), 0.25f, 1e-6);
    // Held time plus release: 1 + 0.2.
    EXPECT_NEAR(e.Length(1), 1.2, 1e-6);
}

TEST(SynthTest, MixIsDeterministicAndBecomesAClip) {
    // Only the seed varies, so any difference between mixes comes from the noise.
    auto recipe = [](uint32_t seed) {
        Mix m(8000);
        m.Add(Tone{Waveform::Triangle, 0.0, 0.1, 300, 120, 0.6f, {0.01f, 0.03f, 0.6f, 0.05f}});
        m.Add(NoiseBurst{0.05, 0.05, 0.4f, {0.0f, 0.02f, 0.3f, 0.05f}, seed, 0.6f});
        return m.Normalize(0.9f);
    };
    Mix a = recipe(7), b = recipe(7), c = recipe(8);
    EXPECT_EQ(a.Samples(), b.Samples());
    EXPECT_NE(a.Samples(), c.Samples());
    // Each part lasts start + duration + release: 0 + 0.1 + 0.05 and 0.05 + 0.05 + 0.05.
    EXPECT_NEAR(a.Length(), 0.15, 1.0 / 8000);  // the tone ends at 0.15 s, the noise at 0.15 s
    float peak = 0;
    for (float s : a.Samples()) peak = std::max(peak, std::fabs(s));
    EXPECT_NEAR(peak, 0.9f, 1e-6);
    EXPECT_FLOAT_EQ(a.Samples().front(), 0.0f);  // the envelope starts from silence

    auto clip = a.ToClip("splat");
    EXPECT_EQ(clip->name(), "splat");
    EXPECT_EQ(clip->frequency(), 8000);
    EXPECT_EQ(clip->Data(), a.Samples());

    Mix longer(8000);
    longer.Add(a, 0.5, 0.5f);
    EXPECT_NEAR(longer.Length(), 0.65, 1.0 / 8000);
    // An offset of 0.5 s at 8000 Hz is 4000 samples; the buffer before it is filled up.
    EXPECT_FLOAT_EQ(longer.Samples()[4000 + 100], 0.5f * a.Samples()[100]);

    EXPECT_THROW(Mix(0), std::invalid_argument);
    // Each tone breaks one rule: a start below 0, or a frequency of 0.
    Tone early, unpitched;
    early.start = -1;
    unpitched.frequency = 0;
    EXPECT_THROW(Mix().Add(early), std::invalid_argument);
    EXPECT_THROW(Mix().Add(unpitched), std::invalid_argument);
}

// Every tone is the plain per-sample formula, bit for bit: its waveform at a phase that steps by
// the (swept) frequency, under its envelope. The mix renders each shape and the unswept case in
// loops of their own, and a clip's samples must not move when it does.
TEST(SynthTest, ToneSamplesAreThePlainFormulaExactly) {
    const Adsr env{0.004f, 0.03f, 0.6f, 0.05f};
    const Tone tones[] = {
        {Waveform::Sine, 0.0, 0.06, 440, 0, 0.5f, env},       {Waveform::Sine, 0.01, 0.05, 1600, 400, 0.7f, env},
        {Waveform::Square, 0.0, 0.04, 987.8f, 0, 0.3f, env},  {Waveform::Square, 0.0, 0.04, 300, 900, 0.3f, env},
        {Waveform::Saw, 0.02, 0.03, 220, 0, 0.4f, env},       {Waveform::Saw, 0.0, 0.03, 220, 110, 0.4f, env},
        {Waveform::Triangle, 0.0, 0.05, 2600, 0, 0.8f, env},  {Waveform::Triangle, 0.0, 0.05, 2600, 1500, 0.8f, env},
        {Waveform::Sine, 0.0, 0.05, 700, 700, 0.6f, env},     // an end frequency equal to the start: no sweep
    };
    for (const Tone& tone : tones) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(tone.wave) << " " << tone.frequency << "->" << tone.endFrequency);
        Mix m(kSampleRate);
        m.Add(tone);
        const double length = tone.envelope.Length(tone.gate);
        const double f0 = tone.frequency, f1 = tone.endFrequency > 0 ? tone.endFrequency : tone.frequency;
        const size_t first = static_cast<size_t>(std::llround(tone.start * kSampleRate));
        const size_t count = static_cast<size_t>(std::llround(length * kSampleRate));
        ASSERT_EQ(m.Samples().size(), first + count);
        double phase = 0;
        size_t mismatches = 0;
        for (size_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / kSampleRate;
            const double f = f0 * std::pow(f1 / f0, t / length);
            const float expected = 0.0f + tone.amplitude * tone.envelope.At(t, tone.gate) * Oscillator(tone.wave, phase);
            if (m.Samples()[first + i] != expected) ++mismatches;
            phase += f / kSampleRate;
            phase -= std::floor(phase);
        }
        EXPECT_EQ(mismatches, 0u);
        for (size_t i = 0; i < first; ++i) EXPECT_EQ(m.Samples()[i], 0.0f);
    }
}

}  // namespace
