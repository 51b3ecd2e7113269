#pragma once
// Authored 1D curve: keyframes with tangents, cubic Hermite between keys, clamped outside them.
#include <cstddef>
#include <vector>

namespace engine {

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    // Slopes (value per unit of time) arriving at and leaving the key. An infinite out-tangent
    // (or in-tangent of the next key) makes the segment a step that holds this key's value.
    float inTangent = 0.0f;
    float outTangent = 0.0f;

    constexpr Keyframe() = default;
    constexpr Keyframe(float time_, float value_) : time(time_), value(value_) {}
    constexpr Keyframe(float time_, float value_, float inTangent_, float outTangent_)
        : time(time_), value(value_), inTangent(inTangent_), outTangent(outTangent_) {}

    friend constexpr bool operator==(const Keyframe&, const Keyframe&) = default;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys are sorted by time (stable, so equal times keep their order).
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // The value at time t: 0 for an empty curve, the key's value for a single key, the first or
    // last key's value before the first or after the last key. Between keys k0 and k1 it is the
    // cubic Hermite of k0.value, k1.value with slopes k0.outTangent and k1.inTangent (scaled by
    // the interval). Allocates nothing.
    float Evaluate(float t) const;

    // Inserts a key in time order and returns its index; -1 (and no change) when a key already
    // sits at exactly that time.
    int AddKey(const Keyframe& key);
    int AddKey(float time, float value) { return AddKey(Keyframe(time, value)); }
    // Removes the key at index (ignored when out of range).
    void RemoveKey(int index);

    const std::vector<Keyframe>& keys() const { return keyList; }
    // The number of keys (not the duration; see duration()).
    int length() const { return static_cast<int>(keyList.size()); }
    // Time of the last key minus time of the first; 0 with fewer than two keys.
    float duration() const;
    const Keyframe& operator[](int index) const { return keyList.at(static_cast<std::size_t>(index)); }

    // Straight line from (t0, v0) to (t1, v1); a single key when t0 == t1.
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    // Flat value from t0 to t1.
    static AnimationCurve Constant(float timeStart, float timeEnd, float value);
    // S-shaped ease from (t0, v0) to (t1, v1) with zero tangents; a single key when t0 == t1.
    static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);

    friend bool operator==(const AnimationCurve&, const AnimationCurve&) = default;

private:
    std::vector<Keyframe> keyList;
};

}  // namespace engine
