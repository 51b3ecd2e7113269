#pragma once
// Sound data: mono PCM samples at a sample rate. Clips never change once made, so sources and
// backends can share them freely. `AudioClips` is the process-wide library that scene data names
// clips from (the game registers its synthesised clips there at start-up).
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioClip {
public:
    // Samples are mono, -1..1 (values outside are clamped). Throws std::invalid_argument naming
    // the clip when there are no samples, the rate is not 1..384000 Hz or a sample is not finite.
    static std::shared_ptr<AudioClip> Create(std::string name, std::vector<float> samples, int frequency);
    // 16-bit PCM, full scale = 1.0.
    static std::shared_ptr<AudioClip> Create(std::string name, std::span<const int16_t> samples, int frequency);
    // A clip whose length and block peaks are known ahead (what playheads and the limiter read)
    // and whose samples are made by `render` the first time they are read (Data, ToPcm16): a
    // synthesised clip costs nothing where nothing is heard. The samples are taken like Create's;
    // if they do not come to `frames` samples with these peaks, an error line says so (the facts
    // are stale) and the samples are cut or padded to `frames`. Throws std::invalid_argument
    // for a bad rate, no frames or a peak count that does not fit `frames`.
    using Render = std::function<std::vector<float>()>;
    static std::shared_ptr<AudioClip> Deferred(std::string name, int frequency, int frames,
                                               std::span<const float> blockPeaks, Render render);

    const std::string& name() const { return clipName; }
    int frequency() const { return rate; }
    int channels() const { return 1; }
    // Number of sample frames.
    int samples() const { return frameCount; }
    // Seconds.
    float length() const { return static_cast<float>(lengthSeconds); }
    double lengthAsDouble() const { return lengthSeconds; }

    const std::vector<float>& Data() const;
    // The loudest |sample| of the whole clip, and of the stretch from `from` to `to` seconds
    // (clamped to the clip; a looping reader wraps `to` past the end). Read from block peaks
    // kept with the clip, so the mixer's limiter can look ahead at every voice cheaply.
    float Peak() const { return peak; }
    float PeakBetween(double from, double to, bool wrap = false) const;
    // The samples as 16-bit PCM (what an audio device buffer takes).
    std::vector<int16_t> ToPcm16() const;
    // Whether the samples are made yet (always, except for a deferred clip not read so far).
    bool Rendered() const;
    // The loudest |sample| of each kPeakBlock samples in turn.
    std::span<const float> BlockPeaks() const { return blockPeaks; }
    static constexpr int kPeakBlock = 128;

    // Unique per clip in this process; backends key their buffers on it.
    uint64_t Id() const { return id; }

    struct Key {
    private:
        friend class AudioClip;
        Key() = default;
    };
    AudioClip(Key, std::string name, std::vector<float> samples, int frequency);
    AudioClip(Key, std::string name, int frequency, int frames, std::span<const float> blockPeaks, Render render);

private:
    void RenderNow() const;

    std::string clipName;
    mutable std::vector<float> data;
    int rate = 0;
    int frameCount = 0;
    double lengthSeconds = 0;
    uint64_t id = 0;
    float peak = 0;
    std::vector<float> blockPeaks;  // per kPeakBlock samples
    // A deferred clip's maker, until its samples are made.
    mutable Render render;
    mutable std::once_flag rendered;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

// A made clip's length and block peaks, in a table written from its recipe (see
// AudioClip::Deferred): `peaks` block peaks from `firstPeak` in the table's list of peaks.
struct AudioClipFacts {
    const char* name;
    int frequency;
    int frames;
    int firstPeak;
    int peaks;
};

// Clips by name. A name can be registered with a ready clip or with a recipe that makes it on
// first use (so tools that only check data never synthesise anything).
class AudioClips {
public:
    using Recipe = std::function<AudioClipPtr()>;
    // Registering a name again replaces it.
    static void Add(AudioClipPtr clip);
    static void Add(std::string name, Recipe recipe);
    static bool Has(std::string_view name);
    // The clip, made now if it was registered as a recipe; nullptr for an unknown name. A recipe
    // that throws or returns nothing is reported as an error line and gives nullptr.
    static AudioClipPtr Find(std::string_view name);
    static std::vector<std::string> Names();
    static void Remove(std::string_view name);

    // The clip `name` as `make` makes it, but deferred when `facts` knows it: its length and peaks
    // come from the table and `make` runs when its samples are first read.
    template <class Make>
    static Recipe Deferred(std::string_view name, Make make, std::span<const AudioClipFacts> facts,
                           std::span<const float> peaks) {
        for (const AudioClipFacts& f : facts)
            if (name == f.name)
                return [make, f, peaks] {
                    return AudioClip::Deferred(f.name, f.frequency, f.frames,
                                               peaks.subspan(static_cast<size_t>(f.firstPeak), static_cast<size_t>(f.peaks)),
                                               [make] { return make()->Data(); });
                };
        return [make] { return make(); };
    }
};

}  // namespace engine
