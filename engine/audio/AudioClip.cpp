#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "engine/core/Debug.h"

namespace engine {

namespace {

uint64_t nextClipId = 1;

void CheckRate(const std::string& name, int frequency) {
    if (frequency < 1 || frequency > 384000)
        throw std::invalid_argument("AudioClip '" + name + "': sample rate " + std::to_string(frequency) +
                                    " Hz is outside 1..384000");
}

struct LibraryEntry {
    AudioClipPtr clip;
    AudioClips::Recipe recipe;
};

std::map<std::string, LibraryEntry, std::less<>>& Library() {
    static std::map<std::string, LibraryEntry, std::less<>> library;
    return library;
}

}  // namespace

AudioClip::AudioClip(Key, std::string name, std::vector<float> samples, int frequency)
    : clipName(std::move(name)), data(std::move(samples)), rate(frequency), id(nextClipId++) {
    lengthSeconds = static_cast<double>(data.size()) / rate;
    blockPeaks.assign((data.size() + kPeakBlock - 1) / kPeakBlock, 0.0f);
    for (size_t i = 0; i < data.size(); ++i) {
        float& b = blockPeaks[i / kPeakBlock];
        b = std::max(b, std::fabs(data[i]));
    }
    for (float b : blockPeaks) peak = std::max(peak, b);
}

float AudioClip::PeakBetween(double from, double to, bool wrap) const {
    if (blockPeaks.empty() || to < from) return 0;
    const auto blocks = static_cast<long long>(blockPeaks.size());
    if (wrap && to - from >= lengthSeconds) return peak;
    long long first = static_cast<long long>(std::floor(std::max(0.0, from) * rate)) / kPeakBlock;
    long long last = static_cast<long long>(std::floor(std::max(0.0, to) * rate)) / kPeakBlock;
    float p = 0;
    for (long long b = first; b <= last; ++b) {
        long long i = b;
        if (i >= blocks) {
            if (!wrap) break;
            i %= blocks;
        }
        p = std::max(p, blockPeaks[static_cast<size_t>(i)]);
    }
    return p;
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::vector<float> samples, int frequency) {
    CheckRate(name, frequency);
    if (samples.empty()) throw std::invalid_argument("AudioClip '" + name + "': no samples");
    for (size_t i = 0; i < samples.size(); ++i) {
        if (!std::isfinite(samples[i]))
            throw std::invalid_argument("AudioClip '" + name + "': sample " + std::to_string(i) + " is not a number");
        samples[i] = std::clamp(samples[i], -1.0f, 1.0f);
    }
    return std::make_shared<AudioClip>(Key{}, std::move(name), std::move(samples), frequency);
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::span<const int16_t> samples, int frequency) {
    std::vector<float> f(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) f[i] = static_cast<float>(samples[i]) / 32768.0f;
    return Create(std::move(name), std::move(f), frequency);
}

std::vector<int16_t> AudioClip::ToPcm16() const {
    std::vector<int16_t> out(data.size());
    for (size_t i = 0; i < data.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(std::clamp(data[i] * 32768.0f, -32768.0f, 32767.0f)));
    return out;
}

// ---------------------------------------------------------------- library

void AudioClips::Add(AudioClipPtr clip) {
    if (!clip) return;
    std::string name = clip->name();
    Library()[name] = LibraryEntry{std::move(clip), nullptr};
}

void AudioClips::Add(std::string name, Recipe recipe) { Library()[std::move(name)] = LibraryEntry{nullptr, std::move(recipe)}; }

bool AudioClips::Has(std::string_view name) { return Library().find(name) != Library().end(); }

AudioClipPtr AudioClips::Find(std::string_view name) {
    auto it = Library().find(name);
    if (it == Library().end()) return nullptr;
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

std::vector<std::string> AudioClips::Names() {
    std::vector<std::string> out;
    for (auto& [k, v] : Library()) out.push_back(k);
    return out;
}

void AudioClips::Remove(std::string_view name) {
    auto it = Library().find(name);
    if (it != Library().end()) Library().erase(it);
}

}  // namespace engine
