/*
 * Keeps sound samples with one peak per block, and a library of clips by name. A clip is built
 * either from finished samples or from known facts (rate, frame count, block peaks) plus a maker
 * that runs when Data() or ToPcm16() first needs samples. Length and PeakBetween() use only those
 * facts, so they work before the samples exist. The library defers in the same way: Find() runs a
 * stored recipe on the first lookup and later lookups share its clip. Bad arguments throw, while a
 * standard exception from a maker or recipe is logged.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "engine/core/Debug.h"

namespace engine {

namespace {

// Starts at 1, so no clip gets id 0.
uint64_t nextClipId = 1;

void CheckRate(const std::string& name, int frequency) {
    // The lower bound also keeps the length division away from zero.
    if (frequency < 1 || frequency > 384000)
        throw std::invalid_argument("AudioClip '" + name + "': sample rate " + std::to_string(frequency) +
                                    " Hz is outside 1..384000");
}

struct LibraryEntry {
    AudioClipPtr clip;
    AudioClips::Recipe recipe;
};

// Built on first call, so clips can be added during static initialisation. The transparent
// comparator lets lookups take a string_view without making a string.
std::map<std::string, LibraryEntry, std::less<>>& Library() {
    static std::map<std::string, LibraryEntry, std::less<>> library;
    return library;
}

// The samples as a clip keeps them: clamped to -1..1. Returns the index of the first sample that
// is not a number, or the count when all are.
size_t Clamp(std::vector<float>& samples) {
    for (size_t i = 0; i < samples.size(); ++i) {
        // Tested before clamping, which would turn an infinity into a plausible 1 or -1. Samples
        // after the bad one are left unclamped.
        if (!std::isfinite(samples[i])) return i;
        samples[i] = std::clamp(samples[i], -1.0f, 1.0f);
    }
    return samples.size();
}

std::vector<float> BlockPeaksOf(const std::vector<float>& data, int block) {
    // Rounds up so a partial last block gets its own peak: 10 samples in blocks of 4 give (10 + 3)
    // / 4 = 3 peaks, the last over 2 samples.
    std::vector<float> peaks((data.size() + static_cast<size_t>(block) - 1) / static_cast<size_t>(block), 0.0f);
    for (size_t i = 0; i < data.size(); ++i) {
        float& b = peaks[i / static_cast<size_t>(block)];
        b = std::max(b, std::fabs(data[i]));
    }
    return peaks;
}

}  // namespace

AudioClip::AudioClip(Key, std::string name, std::vector<float> samples, int frequency)
    : clipName(std::move(name)), data(std::move(samples)), rate(frequency), id(nextClipId++) {
    frameCount = static_cast<int>(data.size());
    lengthSeconds = static_cast<double>(data.size()) / rate;
    blockPeaks = BlockPeaksOf(data, kPeakBlock);
    for (float b : blockPeaks) peak = std::max(peak, b);
    // Uses up the once-flag. Otherwise the first Data() would call the empty maker and replace
    // these samples with silence.
    std::call_once(rendered, [] {});
}

AudioClip::AudioClip(Key, std::string name, int frequency, int frames, std::span<const float> peaks, Render maker)
    : clipName(std::move(name)), rate(frequency), frameCount(frames), id(nextClipId++),
      blockPeaks(peaks.begin(), peaks.end()), render(std::move(maker)) {
    lengthSeconds = static_cast<double>(frames) / rate;
    for (float b : blockPeaks) peak = std::max(peak, b);
}

std::shared_ptr<AudioClip> AudioClip::Deferred(std::string name, int frequency, int frames,
                                               std::span<const float> peaks, Render render) {
    CheckRate(name, frequency);
    if (frames < 1) throw std::invalid_argument("AudioClip '" + name + "': no samples");
    // The same rounding up as in BlockPeaksOf, whose result is later compared with these peaks.
    const size_t blocks = (static_cast<size_t>(frames) + kPeakBlock - 1) / kPeakBlock;
    if (peaks.size() != blocks)
        throw std::invalid_argument("AudioClip '" + name + "': " + std::to_string(peaks.size()) + " block peaks for " +
                                    std::to_string(frames) + " samples (" + std::to_string(blocks) + " expected)");
    if (!render) throw std::invalid_argument("AudioClip '" + name + "': nothing makes its samples");
    return std::make_shared<AudioClip>(Key{}, std::move(name), frequency, frames, peaks, std::move(render));
}

const std::vector<float>& AudioClip::Data() const {
    RenderNow();
    return data;
}

bool AudioClip::Rendered() const { return !render; }

void AudioClip::RenderNow() const {
    std::call_once(rendered, [this] {
        Render maker = std::move(render);
        // A moved-from std::function may still hold something, and Rendered() relies on this being
        // empty.
        render = nullptr;
        std::vector<float> made;
        try {
            made = maker();
        } catch (const std::exception& e) {
            // The samples stay empty, so the count check below reports 0 made and the clip becomes
            // silence of the known length.
            Debug::LogError("audio clip '" + clipName + "': its samples could not be made: " + e.what());
        }
        std::string wrong;
        if (const size_t bad = Clamp(made); bad < made.size()) {
            wrong = "sample " + std::to_string(bad) + " is not a number";
            // One bad sample silences the whole clip, as the samples after it were not clamped.
            made.assign(static_cast<size_t>(frameCount), 0.0f);
        } else if (made.size() != static_cast<size_t>(frameCount)) {
            wrong = std::to_string(made.size()) + " samples made for " + std::to_string(frameCount) + " known";
        } else if (BlockPeaksOf(made, kPeakBlock) != blockPeaks) {
            // An exact float comparison: the maker must reproduce the known peaks bit for bit. On
            // a mismatch the samples are still used.
            wrong = "its samples do not have the peaks known for them";
        }
        if (!wrong.empty()) Debug::LogError("audio clip '" + clipName + "': " + wrong + " (the clip's facts are stale)");
        // Cuts or pads with silence to the known frame count, which the length was already worked
        // out from.
        made.resize(static_cast<size_t>(frameCount), 0.0f);
        data = std::move(made);
    });
}

// Reads whole blocks, including the one holding the end time, so sound just outside the span can
// raise the result. Negative times count as 0.
float AudioClip::PeakBetween(double from, double to, bool wrap) const {
    if (blockPeaks.empty() || to < from) return 0;
    const auto blocks = static_cast<long long>(blockPeaks.size());
    // A span of a full length or more covers the whole clip, and returning here also bounds the
    // loop for long spans.
    if (wrap && to - from >= lengthSeconds) return peak;
    long long first = static_cast<long long>(std::floor(std::max(0.0, from) * rate)) / kPeakBlock;
    long long last = static_cast<long long>(std::floor(std::max(0.0, to) * rate)) / kPeakBlock;
    float p = 0;
    for (long long b = first; b <= last; ++b) {
        long long i = b;
        if (i >= blocks) {
            if (!wrap) break;
            // With 3 blocks, block 4 reads peak 1.
            i %= blocks;
        }
        p = std::max(p, blockPeaks[static_cast<size_t>(i)]);
    }
    return p;
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::vector<float> samples, int frequency) {
    CheckRate(name, frequency);
    if (samples.empty()) throw std::invalid_argument("AudioClip '" + name + "': no samples");
    if (const size_t bad = Clamp(samples); bad < samples.size())
        throw std::invalid_argument("AudioClip '" + name + "': sample " + std::to_string(bad) + " is not a number");
    return std::make_shared<AudioClip>(Key{}, std::move(name), std::move(samples), frequency);
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::span<const int16_t> samples, int frequency) {
    std::vector<float> f(samples.size());
    // Dividing by 32768 maps -32768 to exactly -1 and 32767 to just under 1.
    for (size_t i = 0; i < samples.size(); ++i) f[i] = static_cast<float>(samples[i]) / 32768.0f;
    return Create(std::move(name), std::move(f), frequency);
}

std::vector<int16_t> AudioClip::ToPcm16() const {
    RenderNow();
    std::vector<int16_t> out(data.size());
    // Full scale 1.0 would be 32768, one more than int16_t holds, so it becomes 32767. Samples
    // that came from 16-bit data return unchanged.
    for (size_t i = 0; i < data.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(std::clamp(data[i] * 32768.0f, -32768.0f, 32767.0f)));
    return out;
}

// ---------------------------------------------------------------- library

void AudioClips::Add(AudioClipPtr clip) {
    if (!clip) return;
    // Copied first because the clip is moved into the entry below. An entry already under that
    // name is replaced.
    std::string name = clip->name();
    Library()[name] = LibraryEntry{std::move(clip), nullptr};
}

void AudioClips::Add(std::string name, Recipe recipe) { Library()[std::move(name)] = LibraryEntry{nullptr, std::move(recipe)}; }

// True also for a recipe that has not run yet or has failed, where Find() may still return null.
bool AudioClips::Has(std::string_view name) { return Library().find(name) != Library().end(); }

AudioClipPtr AudioClips::Find(std::string_view name) {
    auto it = Library().find(name);
    if (it == Library().end()) return nullptr;
    // Map nodes stay in place, so this reference survives a recipe that adds clips under other
    // names.
    LibraryEntry& e = it->second;
    if (!e.clip && e.recipe) {
        try {
            e.clip = e.recipe();
            if (!e.clip) Debug::LogError("audio clip '" + std::string(name) + "': its recipe made nothing");
        } catch (const std::exception& ex) {
            Debug::LogError("audio clip '" + std::string(name) + "' could not be made: " + ex.what());
        }
        e.recipe = nullptr;  // tried once; a broken recipe is not retried every lookup
    }
    return e.clip;
}

// Names come in sorted order, and listing them runs no recipe.
std::vector<std::string> AudioClips::Names() {
    std::vector<std::string> out;
    for (auto& [k, v] : Library()) out.push_back(k);
    return out;
}

void AudioClips::Remove(std::string_view name) {
    // Looked up first because erasing by key would need a std::string.
    auto it = Library().find(name);
    if (it != Library().end()) Library().erase(it);
}

}  // namespace engine
