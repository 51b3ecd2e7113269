// The mixer's master bus: buses and their volumes, pitch, the look-ahead limiter that keeps any
// combination of voices below full scale, and the music ducked under effects.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSystem.h"
#include "tests/support/Fixtures.h"

namespace {

using namespace engine;

// A constant clip at `level` for `seconds` (its peak is the level).
AudioClipPtr Flat(const std::string& name, float level, double seconds = 1.0, int rate = 8000) {
    return AudioClip::Create(name, std::vector<float>(static_cast<size_t>(seconds * rate), level), rate);
}

class MixBusTest : public testsupport::EngineTest {
protected:
    // The backend factory is static and outlives a single test, so it is cleared before the audio
    // system is first asked for; otherwise Device() could meet a backend other than the null one.
    void SetUp() override {
        AudioSystem::SetBackendFactory(nullptr);
        audio = &engine.Service<AudioSystem>();
    }
    AudioSource* Source(AudioBus bus, float volume = 1) {
        auto* s = GameObject::Create("Source")->AddComponent<AudioSource>();
        s->bus = bus;
        s->spatialBlend = 0;
        s->volume = volume;
        return s;
    }
    NullAudioBackend& Device() { return dynamic_cast<NullAudioBackend&>(audio->Backend()); }
    // The worst case the device can be asked to mix: every voice's gain times its clip's peak.
    float WorstSum(const std::vector<std::pair<AudioSource*, AudioClipPtr>>& voices) {
        // Peaks are added as if they all fell on the same sample with the same sign, so this is an
        // upper bound: eight voices of 0.7 at full gain would count as 5.6.
        float sum = 0;
        for (const auto& [s, clip] : voices) sum += s->effectiveGain() * clip->Peak();
        return sum;
    }
    AudioSystem* audio = nullptr;
};

TEST_F(MixBusTest, ClipsKnowTheirPeaksAheadOfAnyPlayhead) {
    std::vector<float> samples(8000, 0.1f);
    // The burst is negative to show that a peak is a magnitude: 0.9, not 0.1.
    for (size_t i = 4000; i < 4400; ++i) samples[i] = -0.9f;  // a burst at 0.5 s
    AudioClipPtr clip = AudioClip::Create("burst", samples, 8000);
    EXPECT_FLOAT_EQ(clip->Peak(), 0.9f);
    EXPECT_NEAR(clip->PeakBetween(0.0, 0.4), 0.1f, 1e-6f);
    EXPECT_NEAR(clip->PeakBetween(0.45, 0.52), 0.9f, 1e-6f);
    EXPECT_NEAR(clip->PeakBetween(0.9, 1.2), 0.1f, 1e-6f) << "past the end: nothing more";
    // The window covers the last 0.1 s, then 0 to 0.52 s of the next round, which takes in the
    // first 0.02 s of the burst.
    EXPECT_NEAR(clip->PeakBetween(0.9, 1.52, true), 0.9f, 1e-6f) << "a loop wraps round to the burst";
    EXPECT_FLOAT_EQ(clip->PeakBetween(0.5, 0.4), 0.0f);
}

TEST_F(MixBusTest, InterfaceAndMusicPlayWithoutAListenerAtTheirBusVolumes) {
    AudioSource* ui = Source(AudioBus::Interface);
    AudioSource* world = Source(AudioBus::Effects);
    AudioClipPtr clip = Flat("quiet", 0.1f);
    ui->clip = world->clip = clip;
    ui->loop = world->loop = true;
    ui->Play();
    world->Play();
    Frames(1);
    EXPECT_FLOAT_EQ(ui->effectiveGain(), 1.0f) << "not placed in the world: heard with no listener";
    EXPECT_FLOAT_EQ(world->effectiveGain(), 0.0f) << "effects need ears";
    audio->SetBusVolume(AudioBus::Interface, 0.5f);
    Frames(1);
    EXPECT_FLOAT_EQ(ui->effectiveGain(), 0.5f);
    audio->SetMasterVolume(0);
    Frames(1);
    EXPECT_FLOAT_EQ(ui->effectiveGain(), 0.0f) << "the master volume is over every bus";
}

TEST_F(MixBusTest, PitchRunsThePlayheadFasterAndReachesTheDevice) {
    AudioSource* s = Source(AudioBus::Interface);
    s->PlayOneShot(Flat("half", 0.1f, 0.5), 1, 2.0f);
    Frames(1);
    ASSERT_EQ(Device().Voices().size(), 1u);
    EXPECT_FLOAT_EQ(Device().Voices().begin()->second.pitch, 2.0f);
    // The count starts at 1 for the frame already run. At 60 frames a second 0.25 s is 15 frames,
    // so the voice is seen to have ended on the 16th. The bound of 100 keeps a voice that never
    // ends from hanging the test.
    int frames = 1;
    while (s->isPlaying() && frames < 100) Frames(1), ++frames;
    EXPECT_EQ(frames, 16) << "half a second at double speed: a quarter of a second";
    s->PlayOneShot(Flat("half", 0.1f, 0.5), 1, 100.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(Device().Voices().begin()->second.pitch, 4.0f) << "clamped";
}

// However many loud voices start together, the gains the device gets keep the sum of their
// peaks at the ceiling; the limiter lets go smoothly once they end.
TEST_F(MixBusTest, TheLimiterKeepsEveryCombinationBelowTheCeiling) {
    GameObject::Create("Ears")->AddComponent<AudioListener>();
    std::vector<std::pair<AudioSource*, AudioClipPtr>> voices;
    for (int n : {1, 2, 4, 8}) {
        SCOPED_TRACE(n);
        while (static_cast<int>(voices.size()) < n) {
            AudioClipPtr clip = Flat("loud", 0.7f, 0.3);
            AudioSource* s = Source(AudioBus::Effects);
            voices.push_back({s, clip});
        }
        for (auto& [s, clip] : voices) s->PlayOneShot(clip);
        // The limiter gets no time to settle: the sum has to be under the ceiling on the very
        // frame the voices start.
        Frames(1);
        EXPECT_LE(WorstSum(voices), AudioSystem::kCeiling + 1e-5f);
        if (n == 1) EXPECT_FLOAT_EQ(audio->LimiterGain(), 1.0f) << "one voice under the ceiling is left alone";
        else EXPECT_LT(audio->LimiterGain(), 1.0f);
        Frames(30);  // the voices end
    }
    // The 0.3 s clips ended about 12 frames ago, so the gain is on its way up but not yet back at
    // 1. A longer wait in the loop would leave no rise to measure below.
    const float held = audio->LimiterGain();
    Frames(3);
    EXPECT_GT(audio->LimiterGain(), held) << "released";
    EXPECT_LT(audio->LimiterGain(), 1.0f) << "not at once";
    Frames(120);
    EXPECT_NEAR(audio->LimiterGain(), 1.0f, 1e-3f);
}

TEST_F(MixBusTest, MusicDucksUnderEffectsAndComesBack) {
    GameObject::Create("Ears")->AddComponent<AudioListener>();
    // The volumes keep the limiter out of this test: music adds 0.4 * 0.5 = 0.2 and the cue 0.5,
    // together 0.7, a level the test above finds left alone.
    AudioSource* music = Source(AudioBus::Music, 0.4f);
    music->clip = Flat("tune", 0.5f, 2.0);
    // The test runs 140 frames, about 2.3 s, so the 2 s tune has to loop to be still playing at
    // the end.
    music->loop = true;
    music->Play();
    Frames(10);
    EXPECT_FLOAT_EQ(music->effectiveGain(), 0.4f);
    AudioSource* cue = Source(AudioBus::Interface);
    cue->PlayOneShot(Flat("cue", 0.5f, 0.3));
    // The cue lasts 18 frames, so it is still sounding when the ducked gain is read after 10.
    Frames(10);
    EXPECT_NEAR(music->effectiveGain(), 0.4f * AudioSystem::kMusicDuck, 0.01f) << "ducked within a sixth of a second";
    Frames(120);
    EXPECT_GT(music->effectiveGain(), 0.39f) << "back up after the cue";
}

}  // namespace
