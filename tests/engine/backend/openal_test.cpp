// The OpenAL device backend, mixed through OpenAL Soft's loopback device (no sound card needed),
// and the fallback to the null backend when no device opens.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/backend/audio/OpenAlBackend.h"
#include "engine/core/Debug.h"
#include "tests/support/Fixtures.h"

namespace {

using engine::AudioVoiceState;
using engine::backend::OpenAlBackend;

// A 440 Hz sine with a peak of 0.8. The sample count is cut to a whole number: 0.25 s gives 5512
// samples, not 5512.5.
std::shared_ptr<engine::AudioClip> Tone(float seconds = 1.0f) {
    const int rate = 22050;
    std::vector<float> s(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < s.size(); ++i) s[i] = 0.8f * std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(i) / rate);
    return engine::AudioClip::Create("tone", std::move(s), rate);
}

// Each test gets its own loopback backend. Such a device mixes only when asked to, so playback
// moves on by the frames that Peak() renders and not by the clock.
class OpenAlTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!backend.Open()) GTEST_SKIP() << "OpenAL Soft's loopback device is not available";
    }
    // Peak of the left and right channels over the next `frames` mixed frames.
    std::pair<float, float> Peak(int frames = 4410) {
        // The mix is interleaved stereo, two floats to a frame: frame i has its left sample at 2i
        // and its right at 2i + 1.
        std::vector<float> mix(static_cast<size_t>(frames) * 2);
        EXPECT_TRUE(backend.RenderLoopback(mix.data(), frames));
        float l = 0, r = 0;
        for (int i = 0; i < frames; ++i) {
            l = std::max(l, std::fabs(mix[static_cast<size_t>(i) * 2]));
            r = std::max(r, std::fabs(mix[static_cast<size_t>(i) * 2 + 1]));
        }
        return {l, r};
    }
    AudioVoiceState Voice(const engine::AudioClip& clip, float gain, engine::Vector3 at = {0, 0, 1}) {
        AudioVoiceState v;
        // The state holds a plain pointer, so the caller has to keep the clip alive while the
        // state is in use; the tests hold a shared_ptr for that.
        v.clip = &clip;
        v.gain = gain;
        v.listenerSpacePosition = at;
        return v;
    }
    OpenAlBackend backend{"", OpenAlBackend::Mode::Loopback};
};

TEST_F(OpenAlTest, VoicesPlayAtTheirGainAndStop) {
    // The clip does not loop, so it has to outlast the four settled readings taken while voice 1
    // exists, each of them 2 * 4410 frames.
    auto clip = Tone(2.0f);
    // The mixer takes up changes at its next update: one block to settle, then measure.
    auto settled = [&] {
        Peak();
        return Peak().first;
    };
    EXPECT_LT(settled(), 1e-4f) << "silence before any voice";
    backend.StartVoice(1, Voice(*clip, 1.0f));
    EXPECT_TRUE(backend.IsVoicePlaying(1));
    const float loud = settled();
    EXPECT_GT(loud, 0.1f);
    backend.UpdateVoice(1, Voice(*clip, 0.25f));
    const float quiet = settled();
    // The check is relative because the absolute level also depends on how the device pans: if
    // loud were 0.4, quiet would have to lie within 0.08 and 0.12.
    EXPECT_NEAR(quiet, loud * 0.25f, loud * 0.05f) << "the gain is the audio system's final gain, applied as is";
    backend.UpdateVoice(1, Voice(*clip, 0.0f));
    EXPECT_LT(settled(), 1e-3f);
    // A gain of 0 silences the voice without ending it, so an update alone brings it back, with no
    // second StartVoice.
    backend.UpdateVoice(1, Voice(*clip, 1.0f));
    EXPECT_GT(settled(), 0.1f);
    backend.StopVoice(1);
    EXPECT_FALSE(backend.IsVoicePlaying(1));
    EXPECT_EQ(backend.VoiceCount(), 0u);
    EXPECT_LT(settled(), 1e-4f);
}

TEST_F(OpenAlTest, PositionsAreInTheListenersSpace) {
    auto clip = Tone();
    backend.StartVoice(1, Voice(*clip, 1.0f, engine::Vector3(10, 0, 0)));  // to the right
    // A new voice begins at its position, so its first block can be measured directly, unlike the
    // one after the move below.
    auto [left, right] = Peak();
    EXPECT_GT(right, left * 1.5f) << "a source on the right is louder in the right channel";
    backend.UpdateVoice(1, Voice(*clip, 1.0f, engine::Vector3(-10, 0, 0)));
    Peak();  // let the panning settle
    auto [left2, right2] = Peak();
    EXPECT_GT(left2, right2 * 1.5f);
}

TEST_F(OpenAlTest, OneBufferPerClipSharedByItsVoices) {
    auto clip = Tone(0.5f);
    auto other = Tone(0.25f);
    backend.StartVoice(1, Voice(*clip, 0.5f));
    backend.StartVoice(2, Voice(*clip, 0.5f));
    backend.StartVoice(3, Voice(*other, 0.5f));
    EXPECT_EQ(backend.VoiceCount(), 3u);
    // Voices 1 and 2 play the same clip and share a buffer; voice 3 brings the second.
    EXPECT_EQ(backend.BufferCount(), 2u);
    // A voice that starts late in a looping clip starts at that offset.
    AudioVoiceState looped = Voice(*clip, 0.5f);
    looped.loop = true;
    looped.offset = 1.2;  // 2.4 loops in: 0.2 s into the clip
    backend.StartVoice(4, looped);
    EXPECT_TRUE(backend.IsVoicePlaying(4));
    for (uint64_t v = 1; v <= 4; ++v) backend.StopVoice(v);
    EXPECT_EQ(backend.VoiceCount(), 0u);
}

TEST(OpenAlFallback, NoDeviceFallsBackToTheNullBackendWithOneLine) {
    engine::Engine engine;
    engine::LogCapture log;
    // The factory and the log capture both have to be in place before the service is first asked
    // for, since that is when the backend is opened and the fallback logged.
    engine::AudioSystem::SetBackendFactory(
        [] { return std::make_unique<OpenAlBackend>("no device has this name", OpenAlBackend::Mode::Device); });
    engine::AudioSystem& audio = engine.Service<engine::AudioSystem>();
    // The backend has been chosen by now, so the static factory can be cleared at once and does
    // not reach later tests.
    engine::AudioSystem::SetBackendFactory(nullptr);
    EXPECT_NE(dynamic_cast<engine::NullAudioBackend*>(&audio.Backend()), nullptr);
    size_t lines = 0;
    for (const auto& e : log.Entries()) lines += e.text.find("audio") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 1u);
    EXPECT_TRUE(log.Contains("could not be opened"));
}

}  // namespace
