#pragma once
// The sound device through OpenAL Soft. The audio system computes every voice's final gain
// (distance, spatial blend, mute, master volume), so the device only mirrors voices: one AL
// source per voice, relative to the listener, with the distance model off; one AL buffer per
// clip (16-bit mono), kept while the clip's voices play and reused by later voices.
//
// Install it for the window build:
//     engine::AudioSystem::SetBackendFactory([] { return std::make_unique<engine::backend::OpenAlBackend>(); });
// Open() fails without a device (as on a build machine); the audio system then falls back to
// the null backend and says so in one log line.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace engine::backend {

class OpenAlBackend final : public AudioBackend {
public:
    enum class Mode {
        Device,    // the system's output (or the named device)
        Loopback,  // no output: the mix is pulled with RenderLoopback (tests)
    };
    explicit OpenAlBackend(std::string deviceName = {}, Mode mode = Mode::Device);
    ~OpenAlBackend() override;
    OpenAlBackend(const OpenAlBackend&) = delete;
    OpenAlBackend& operator=(const OpenAlBackend&) = delete;

    bool Open() override;
    void Close() override;
    void SetListener(const AudioListenerState& listener) override;
    void StartVoice(uint64_t voice, const AudioVoiceState& state) override;
    void UpdateVoice(uint64_t voice, const AudioVoiceState& state) override;
    void StopVoice(uint64_t voice) override;

    bool IsOpen() const { return context != nullptr; }
    const std::string& DeviceName() const { return openedName; }
    size_t VoiceCount() const { return voices.size(); }
    size_t BufferCount() const { return buffers.size(); }
    // Whether the voice's source is playing right now.
    bool IsVoicePlaying(uint64_t voice) const;

    // Loopback mode: mixes `frames` stereo float frames at kLoopbackRate into `out`
    // (2 x frames floats). False in device mode.
    bool RenderLoopback(float* out, int frames);
    static constexpr int kLoopbackRate = 44100;
    // Buffers for clips no voice uses are freed once more than this many are kept.
    static constexpr size_t kBufferCacheLimit = 96;

private:
    struct Voice {
        unsigned source = 0;
        uint64_t clipId = 0;
    };
    struct Buffer {
        unsigned id = 0;
        int users = 0;
    };
    unsigned BufferFor(const AudioClip& clip);
    unsigned TakeSource();
    void Apply(unsigned source, const AudioVoiceState& state);
    void TrimBuffers();

    std::string requestedName;
    Mode mode;
    std::string openedName;
    void* device = nullptr;   // ALCdevice
    void* context = nullptr;  // ALCcontext
    void* renderSamples = nullptr;  // alcRenderSamplesSOFT in loopback mode
    std::unordered_map<uint64_t, Voice> voices;
    std::unordered_map<uint64_t, Buffer> buffers;  // by clip id
    std::vector<unsigned> freeSources;
    size_t sourceCount = 0;
    bool warnedSources = false;
};

}  // namespace engine::backend
