/*
 * Checks sound playback without a sound device: the null backend keeps a list of voices that the
 * tests can read, and frames of 1/60 s move the playheads. Each AudioTest starts with one listener
 * and one source, sets the source's fields, runs frames and then compares what the source reports
 * with the voices the device holds. A voice started by Play begins to advance only after its first
 * frame, which is why many frame counts here are one higher than the clip's length. The later
 * tests leave the engine out and check clips by themselves: their input rules, sample conversion
 * and samples made on demand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

#include "engine/audio/Audio.h"
#include "engine/data/Fields.h"
#include "engine/audio/AudioSystem.h"
#include "engine/data/DataError.h"
#include "tests/support/Fixtures.h"

namespace {

using namespace engine;

// The sample count is rounded, because a product such as 0.3 * 1200 may fall just below 360 and
// would lose a sample if cut. At 1200 samples a second one frame is exactly 20 samples, so clip
// ends fall on frame borders.
AudioClipPtr SilentClip(const std::string& name, double seconds, int rate = 1200) {
    return AudioClip::Create(name, std::vector<float>(static_cast<size_t>(std::lround(seconds * rate)), 0.0f), rate);
}

class AudioTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        // Must come before the service is first asked for, since the audio system gets its backend
        // from this factory. Without a factory it uses the null backend.
        AudioSystem::SetBackendFactory(nullptr);
        audio = &engine.Service<AudioSystem>();
        listenerObject = GameObject::Create("Ears");
        listener = listenerObject->AddComponent<AudioListener>();
        speaker = GameObject::Create("Speaker");
        source = speaker->AddComponent<AudioSource>();
    }
    // The cast is to a reference, so any other backend throws here and does not lead to wrong
    // readings.
    NullAudioBackend& Device() { return dynamic_cast<NullAudioBackend&>(audio->Backend()); }
    // Finds the first voice that plays this clip, or null. Voices are matched by clip id, so
    // overlapping one-shots of the same clip cannot be told apart this way.
    const NullAudioBackend::Voice* VoiceOfClip(const AudioClipPtr& clip) {
        for (auto& [id, v] : Device().Voices())
            if (v.clipId == clip->Id()) return &v;
        return nullptr;
    }
    // Frames until the source stops (at most `limit`).
    int FramesUntilSilent(int limit) {
        // Returns the number of the frame after which the source was silent, counted from 1, or -1
        // if it was still playing at the limit. The frames really run, so the clock has moved on
        // afterwards.
        for (int i = 1; i <= limit; ++i) {
            Frames(1);
            if (!source->isPlaying()) return i;
        }
        return -1;
    }

    AudioSystem* audio = nullptr;
    GameObject* listenerObject = nullptr;
    AudioListener* listener = nullptr;
    GameObject* speaker = nullptr;
    AudioSource* source = nullptr;
};

TEST_F(AudioTest, NonLoopingClipEndsAfterItsLength) {
    source->clip = SilentClip("half", 0.5);
    source->Play();
    // True before any frame has run: the source counts as playing from the call on.
    EXPECT_TRUE(source->isPlaying());
    // Heard from the frame it was started: 30 frames of 1/60 s later it is over.
    EXPECT_EQ(FramesUntilSilent(100), 31);
    EXPECT_FLOAT_EQ(source->time(), 0.0f);
    EXPECT_TRUE(Device().Voices().empty());
    // The device must be told of the end as well; equal counts mean no voice is left behind.
    EXPECT_EQ(Device().StartedCount(), 1u);
    EXPECT_EQ(Device().StoppedCount(), 1u);
    EXPECT_EQ(source->clip->name(), "half");  // the clip stays assigned

    // Play restarts from the beginning.
    source->Play();
    // One frame to start and 15 that advance: 15/60 s is 0.25 s.
    Frames(16);
    EXPECT_NEAR(source->time(), 0.25f, 1e-4);
    source->Play();
    Frames(1);
    EXPECT_FLOAT_EQ(source->time(), 0.0f);
    // The restart replaced the running voice and did not add a second one.
    EXPECT_EQ(Device().Voices().size(), 1u);
}

TEST_F(AudioTest, LoopingClipWrapsAndPlaysWhileTheGameIsPaused) {
    source->clip = SilentClip("loop", 0.25);
    source->loop = true;
    source->Play();
    engine.time.timeScale = 0;  // a paused battle keeps its sounds going
    // The first frame starts the voice at 0, so that the 20 frames below count in full.
    Frames(1);
    Frames(20);  // 20/60 s = 0.333 s into a 0.25 s loop
    EXPECT_TRUE(source->isPlaying());
    // 0.333 s less one pass of 0.25 s leaves 0.083 s, or 1/12.
    EXPECT_NEAR(source->time(), 1.0f / 12.0f, 1e-4);
    EXPECT_EQ(Device().Voices().size(), 1u);
    EXPECT_TRUE(Device().Voices().begin()->second.loop);

    // Switching looping off lets the current pass finish.
    source->loop = false;
    // 0.25 - 0.083 = 0.167 s are left of this pass, which is 10 frames. There is no extra starting
    // frame, as the voice is already running.
    EXPECT_EQ(FramesUntilSilent(100), 10);
    source->Play();
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    Frames(1);
    EXPECT_TRUE(Device().Voices().empty());
}

TEST_F(AudioTest, OneShotsOverlapWithoutChangingTheClip) {
    auto loop = SilentClip("hop", 1.0);
    auto pop = SilentClip("pop", 0.1);
    source->clip = loop;
    source->loop = true;
    // Not 1, so that the gains below show whether a one-shot's scale multiplies the source's
    // volume or replaces it.
    source->volume = 0.8f;
    source->Play();
    source->PlayOneShot(pop, 0.5f);
    source->PlayOneShot(pop);
    EXPECT_EQ(source->clip, loop);
    Frames(1);
    ASSERT_EQ(Device().Voices().size(), 3u);
    // Expected are one voice at 0.8 * 0.5 = 0.4 and two at 0.8. The voices come in no order the
    // test relies on, so the scaled one is counted.
    int halfScaled = 0;
    for (auto& [id, v] : Device().Voices()) {
        if (v.clipId == loop->Id()) EXPECT_FLOAT_EQ(v.gain, 0.8f);
        else if (std::fabs(v.gain - 0.4f) < 1e-6f) ++halfScaled;
        else EXPECT_FLOAT_EQ(v.gain, 0.8f);
    }
    EXPECT_EQ(halfScaled, 1);
    EXPECT_EQ(source->playingOneShots(), 2);
    // The one-shots started in the frame before, so six more frames complete their 0.1 s.
    Frames(6);  // 0.1 s
    EXPECT_EQ(source->playingOneShots(), 0);
    EXPECT_EQ(Device().Voices().size(), 1u);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->clip, loop);

    // A one-shot alone keeps a stopped source playing until it ends; Stop ends one-shots too.
    source->Stop();
    source->PlayOneShot(pop);
    EXPECT_TRUE(source->isPlaying());
    // One starting frame and six of playing.
    EXPECT_EQ(FramesUntilSilent(20), 7);
    source->PlayOneShot(pop);
    Frames(1);
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    // Stop empties the device itself, with no frame in between.
    EXPECT_TRUE(Device().Voices().empty());
}

TEST_F(AudioTest, GainFallsLinearlyToSilenceAtMaxDistance) {
    source->clip = SilentClip("gulp", 10);
    source->loop = true;
    // Between the two distances the gain is (11 - d) / 10: at 3.5 that is 0.75, at 10 it is 0.1.
    // Nearer than 1 it stays at 1, and beyond 11 at 0.
    source->minDistance = 1;
    source->maxDistance = 11;
    source->volume = 0.8f;
    source->Play();
    const std::pair<float, float> cases[] = {
        {0, 1}, {1, 1}, {3.5f, 0.75f}, {6, 0.5f}, {10, 0.1f}, {11, 0}, {40, 0},
    };
    for (auto [distance, attenuation] : cases) {
        // Only the distance counts, not the direction.
        speaker->transform().SetPosition(listenerObject->transform().position() + Vector3(0, 0, -distance));
        // Gains are worked out once a frame, so a moved object is heard from its new place only
        // after this.
        Frames(1);
        EXPECT_NEAR(source->effectiveGain(), 0.8f * attenuation, 1e-5) << distance;
        ASSERT_NE(VoiceOfClip(source->clip), nullptr);
        // The source's own figure and the gain the device was given must not drift apart.
        EXPECT_FLOAT_EQ(VoiceOfClip(source->clip)->gain, source->effectiveGain()) << distance;
    }
    // The listener moving counts the same as the source moving.
    listenerObject->transform().SetPosition({0, 0, -12});
    speaker->transform().SetPosition({0, 0, -6});
    Frames(1);
    // From -12 to -6 is a distance of 6, so half the volume remains.
    EXPECT_NEAR(source->effectiveGain(), 0.8f * 0.5f, 1e-5);

    // A flat (non-positional) source ignores distance.
    source->spatialBlend = 0;
    speaker->transform().SetPosition({0, 0, 100});
    // At distance 100 a positional source would be silent; with spatialBlend 0 the full 0.8 is
    // left.
    Frames(1);
    EXPECT_NEAR(source->effectiveGain(), 0.8f, 1e-6);
}

TEST_F(AudioTest, MasterVolumeAndMuteScaleEverySource) {
    source->clip = SilentClip("hop", 10);
    source->Play();
    AudioListener::SetVolume(0.5f);
    Frames(1);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.5f);
    EXPECT_FLOAT_EQ(source->effectiveGain(), 0.5f);
    AudioListener::SetVolume(0);
    Frames(1);
    EXPECT_FLOAT_EQ(source->effectiveGain(), 0.0f);
    EXPECT_TRUE(source->isPlaying());  // silent, not stopped
    // Values outside 0 to 1 are clamped when set, so 3 reads back as 1 and -1 as 0.
    AudioListener::SetVolume(3);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
    AudioListener::SetVolume(-1);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.0f);

    // Back to full volume, so that the zero gain below can only come from the mute.
    AudioListener::SetVolume(1);
    source->mute = true;
    float before = source->time();
    Frames(6);
    EXPECT_FLOAT_EQ(source->effectiveGain(), 0.0f);
    // Muting does not hold the playhead: six frames still add 0.1 s, so sound comes back in step
    // when unmuted.
    EXPECT_NEAR(source->time(), before + 0.1f, 1e-4);
}

// The first listener stands at the source and the second 5 away in a range of 0 to 10, so the gain
// alone tells who is listening: 1.0 or 0.5.
TEST_F(AudioTest, HeardFromTheLatestEnabledListenerAndSilentWithoutOne) {
    source->clip = SilentClip("hop", 10);
    source->maxDistance = 10;
    source->minDistance = 0;
    source->Play();
    auto* second = GameObject::Create("PlayerEars");
    second->transform().SetPosition({0, 0, 5});
    {
        LogCapture log;
        second->AddComponent<AudioListener>();
        // A second active listener is reported by its object's name, since only one is heard.
        EXPECT_TRUE(log.Contains("PlayerEars"));
    }
    Frames(1);
    EXPECT_NEAR(source->effectiveGain(), 0.5f, 1e-6);
    // An inactive object's listener no longer counts, and hearing falls back to the earlier one.
    second->SetActive(false);
    Frames(1);
    EXPECT_NEAR(source->effectiveGain(), 1.0f, 1e-6);
    LogCapture log;
    listener->SetEnabled(false);
    // Two frames but one message: the missing listener is not reported anew each frame.
    Frames(2);
    EXPECT_FLOAT_EQ(source->effectiveGain(), 0.0f);
    EXPECT_EQ(log.Count("no audio listener"), 1u);
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioTest, DeactivatedSourceStopsAndRefusesToPlay) {
    source->clip = SilentClip("hop", 10);
    source->Play();
    source->PlayOneShot(SilentClip("pop", 1));
    Frames(1);
    EXPECT_EQ(Device().Voices().size(), 2u);
    // Ends the clip and the one-shot within the call, without waiting for a frame.
    speaker->SetActive(false);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(Device().Voices().empty());
    LogCapture log;
    source->Play();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(log.Contains("disabled"));
    // Active again, so the refusal that follows is due to the missing clip alone.
    speaker->SetActive(true);
    source->clip = nullptr;
    source->Play();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(log.Contains("without a clip"));

    source->clip = SilentClip("hop", 10);
    source->Play();
    Frames(1);
    // The frame after Destroy lets the object go; its voice and its entry in the audio system must
    // go with it.
    Destroy(speaker);
    Frames(1);
    EXPECT_TRUE(Device().Voices().empty());
    EXPECT_EQ(audio->SourceCount(), 0u);
}

TEST_F(AudioTest, SourceFieldsAndClipsReadFromData) {
    // Clips are registered as a function that makes them and looked up by name. The registry is
    // static, so the entry is removed at the end of the test.
    AudioClips::Add("test-gulp", [] { return SilentClip("test-gulp", 0.3); });
    ReadContext ctx;
    ctx.file = "scenes/Test.json";
    ctx.path = "/objects/0/components/0";
    // Built without a game object: reading data only fills fields and needs no engine around it.
    AudioSource data;
    ReadFields(Json::parse(R"({"type":"AudioSource","clip":"test-gulp","loop":true,"volume":0.25,
                               "maxDistance":8,"minDistance":2,"spatialBlend":0.5})"),
               data, ctx, {"type"});
    ASSERT_TRUE(data.clip);
    EXPECT_EQ(data.clip->name(), "test-gulp");
    EXPECT_EQ(data.clip, AudioClips::Find("test-gulp"));  // made once, shared
    EXPECT_TRUE(data.loop);
    EXPECT_FLOAT_EQ(data.volume, 0.25f);
    EXPECT_FLOAT_EQ(data.maxDistance, 8);
    EXPECT_FLOAT_EQ(data.minDistance, 2);

    // Each message carries the context's path extended by the field, so an error points to the
    // place in the scene file.
    const std::pair<const char*, const char*> bad[] = {
        {R"({"clip":"nope"})", "/objects/0/components/0/clip: unknown audio clip 'nope'"},
        {R"({"clip":3})", "expected an audio clip name"},
        {R"({"volume":1.5})", "/volume: must be between 0"},
        {R"({"maxDistance":-1})", "/maxDistance: must be between 0"},
    };
    for (auto [json, message] : bad) {
        try {
            ReadFields(Json::parse(json), data, ctx);
            // Reached only if the bad value was accepted.
            ADD_FAILURE() << json;
        } catch (const DataError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
            EXPECT_EQ(e.file, "scenes/Test.json");
        }
    }
    // An explicit null clears the clip set before, whereas a field that is left out keeps its
    // value.
    ReadFields(Json::parse(R"({"clip":null})"), data, ctx);
    EXPECT_FALSE(data.clip);
    AudioClips::Remove("test-gulp");
}

TEST(AudioClipTest, CreateChecksItsInputAndConvertsPcm) {
    // Samples are divided by 32768: 16384 becomes 0.5 and -32768 becomes -1, while 32767 stays
    // just below 1. The last two are the ends of the range, where a round trip would overflow or
    // be off by one first.
    const int16_t pcm[] = {0, 16384, -32768, 32767};
    auto clip = AudioClip::Create("pcm", std::span<const int16_t>(pcm), 8000);
    EXPECT_EQ(clip->samples(), 4);
    EXPECT_EQ(clip->frequency(), 8000);
    EXPECT_FLOAT_EQ(clip->length(), 4.0f / 8000);
    EXPECT_FLOAT_EQ(clip->Data()[1], 0.5f);
    EXPECT_FLOAT_EQ(clip->Data()[2], -1.0f);
    EXPECT_EQ(clip->ToPcm16(), std::vector<int16_t>(std::begin(pcm), std::end(pcm)));  // exact round trip

    // Samples too loud are limited to the range -1 to 1, but a NaN cannot be limited and is
    // refused below.
    auto loud = AudioClip::Create("loud", {2.0f, -3.0f}, 100);
    EXPECT_FLOAT_EQ(loud->Data()[0], 1.0f);
    EXPECT_FLOAT_EQ(loud->Data()[1], -1.0f);

    EXPECT_THROW(AudioClip::Create("empty", std::vector<float>{}, 100), std::invalid_argument);
    EXPECT_THROW(AudioClip::Create("rate", {0.0f}, 0), std::invalid_argument);
    EXPECT_THROW(AudioClip::Create("nan", {0.0f, std::nanf("")}, 100), std::invalid_argument);
    // Ids tell clips apart for the device, so two clips must not share one.
    EXPECT_NE(clip->Id(), loud->Id());
}

// A deferred clip reads its length and peaks from its facts until its samples are asked for;
// then its maker runs once. Samples that do not fit the facts are said to be stale and are cut,
// padded or silenced to the known length, so playheads and peaks never change under a voice.
TEST(AudioClipTest, ADeferredClipMakesItsSamplesOnceWhenFirstRead) {
    const std::vector<float> wave = {0.1f, -0.5f, 0.25f, 0.0f, 0.75f};
    // The peak is the largest absolute value of the wave, here 0.75, so wave and facts agree and
    // nothing is cut or silenced.
    const float peaks[] = {0.75f};  // five samples: one block
    int made = 0;
    auto clip = AudioClip::Deferred("later", 8000, 5, peaks, [&] {
        ++made;
        return wave;
    });
    EXPECT_EQ(clip->samples(), 5);
    EXPECT_DOUBLE_EQ(clip->lengthAsDouble(), 5.0 / 8000);
    EXPECT_FLOAT_EQ(clip->Peak(), 0.75f);
    EXPECT_FLOAT_EQ(clip->PeakBetween(0, 1), 0.75f);
    EXPECT_FALSE(clip->Rendered());
    // Length and peaks were answered from the facts alone.
    EXPECT_EQ(made, 0);
    EXPECT_EQ(clip->Data(), wave);
    EXPECT_EQ(clip->ToPcm16().size(), 5u);
    EXPECT_TRUE(clip->Rendered());
    // Still one after Data and ToPcm16 have both read the samples.
    EXPECT_EQ(made, 1);

    // What a maker delivers, what the clip must hold afterwards and a part of the logged
    // complaint.
    struct Case {
        const char* what;
        std::function<std::vector<float>()> make;
        std::vector<float> samples;
        const char* error;
    };
    // A wrong count is cut or padded with zeros, and wrong peaks keep the samples and only
    // complain. A NaN or an exception silences the whole clip, even the valid first sample 0.75.
    const Case cases[] = {
        {"short", [] { return std::vector<float>{0.75f, 0.5f}; }, {0.75f, 0.5f, 0, 0, 0}, "2 samples made for 5"},
        {"long", [] { return std::vector<float>(7, 0.75f); }, std::vector<float>(5, 0.75f), "7 samples made for 5"},
        {"other peaks", [] { return std::vector<float>{0.1f, 0, 0, 0, 0}; }, {0.1f, 0, 0, 0, 0}, "do not have the peaks"},
        {"not a number", [] { return std::vector<float>{0.75f, NAN, 0, 0, 0}; }, std::vector<float>(5, 0.0f), "sample 1 is not a number"},
        {"throws", []() -> std::vector<float> { throw std::runtime_error("no recipe"); }, std::vector<float>(5, 0.0f), "no recipe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        // Creating the clip does not run the maker, so the misfit shows only when Data is read;
        // even an exception must not escape from there.
        auto stale = AudioClip::Deferred(c.what, 8000, 5, peaks, c.make);
        EXPECT_EQ(stale->Data(), c.samples);
        EXPECT_EQ(stale->samples(), 5);
        EXPECT_TRUE(log.Contains(c.error));
        EXPECT_TRUE(log.Contains(c.what));
    }

    // Five samples fill one block, so two peaks cannot belong to them.
    const float twoBlocks[] = {0.5f, 0.5f};
    auto nothing = [] { return std::vector<float>(5); };
    // Facts are checked at once, while samples are checked late: wrong peak count, no samples,
    // rate zero and a missing maker all throw.
    EXPECT_THROW(AudioClip::Deferred("bad", 8000, 5, twoBlocks, nothing), std::invalid_argument);
    EXPECT_THROW(AudioClip::Deferred("bad", 8000, 0, {}, nothing), std::invalid_argument);
    EXPECT_THROW(AudioClip::Deferred("bad", 0, 5, peaks, nothing), std::invalid_argument);
    EXPECT_THROW(AudioClip::Deferred("bad", 8000, 5, peaks, nullptr), std::invalid_argument);
}

// A device has a clip's samples made when asked to get ready for it; the null backend, where
// nothing is heard, leaves them unmade.
TEST(AudioClipTest, OnlyADeviceMakesSamplesAheadOfPlay) {
    // Leaves Prepare as the base class has it, since that is the behaviour under test.
    struct Device final : AudioBackend {  // what a device does, without one
        bool Open() override { return true; }
        void Close() override {}
        void SetListener(const AudioListenerState&) override {}
        void StartVoice(uint64_t, const AudioVoiceState&) override {}
        void UpdateVoice(uint64_t, const AudioVoiceState&) override {}
        void StopVoice(uint64_t) override {}
    };
    const float peaks[] = {0.0f};
    auto make = [&] { return AudioClip::Deferred("quiet", 8000, 3, peaks, [] { return std::vector<float>(3); }); };
    // Two separate clips, because a clip stays rendered once its samples are made.
    auto heard = make(), unheard = make();
    Device device;
    NullAudioBackend null;
    device.Prepare(*heard);
    null.Prepare(*unheard);
    EXPECT_TRUE(heard->Rendered());
    EXPECT_FALSE(unheard->Rendered());
}

}  // namespace
