/*
 * Keeps keyframes in time order and blends between neighbours to sample a curve. The constructor
 * and AddKey maintain the order that Evaluate's binary search depends on. Keys with equal times
 * can enter through the constructor, while AddKey refuses them.
 */
#include "engine/animation/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {

namespace {
bool EarlierThan(const Keyframe& a, const Keyframe& b) { return a.time < b.time; }
}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keyList(std::move(keys)) {
    std::stable_sort(keyList.begin(), keyList.end(), EarlierThan);
}

float AnimationCurve::Evaluate(float t) const {
    if (keyList.empty()) return 0.0f;
    const Keyframe& first = keyList.front();
    const Keyframe& last = keyList.back();
    if (keyList.size() == 1 || !(t > first.time)) return first.value;  // NaN t also lands here
    // From here on t lies strictly between the first and last key, so the search finds a key that
    // has another before it.
    if (t >= last.time) return last.value;
    // First key strictly after t; the segment is [it - 1, it] with a positive length.
    auto it = std::upper_bound(keyList.begin(), keyList.end(), t,
                               [](float time, const Keyframe& k) { return time < k.time; });
    const Keyframe& k0 = *(it - 1);
    const Keyframe& k1 = *it;
    // An infinite slope would make the blend below infinite or NaN, so a step leaves before it.
    if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;
    float dt = k1.time - k0.time;
    // Position within the segment, from 0 to 1. For keys (0, 0) and (2, 10) with zero tangents, t
    // = 1 gives s = 0.5, h00 = h01 = 0.5 and the value 5.
    float s = (t - k0.time) / dt;
    float s2 = s * s;
    float s3 = s2 * s;
    float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    float h10 = s3 - 2.0f * s2 + s;
    float h01 = -2.0f * s3 + 3.0f * s2;
    float h11 = s3 - s2;
    // Tangents are slopes per unit of time while s spans the whole segment, hence the factor dt.
    return h00 * k0.value + h10 * (k0.outTangent * dt) + h01 * k1.value + h11 * (k1.inTangent * dt);
}

int AnimationCurve::AddKey(const Keyframe& key) {
    auto it = std::lower_bound(keyList.begin(), keyList.end(), key, EarlierThan);
    if (it != keyList.end() && it->time == key.time) return -1;
    it = keyList.insert(it, key);
    return static_cast<int>(it - keyList.begin());
}

void AnimationCurve::RemoveKey(int index) {
    if (index < 0 || index >= length()) return;
    keyList.erase(keyList.begin() + index);
}

float AnimationCurve::duration() const {
    if (keyList.size() < 2) return 0.0f;
    return keyList.back().time - keyList.front().time;
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    // Also keeps the slope below from dividing by zero.
    if (timeStart == timeEnd) return AnimationCurve({Keyframe(timeStart, valueStart)});
    float slope = (valueEnd - valueStart) / (timeEnd - timeStart);
    // With both tangents equal to the slope between the keys, the cubic reduces to a straight
    // line.
    return AnimationCurve({Keyframe(timeStart, valueStart, slope, slope), Keyframe(timeEnd, valueEnd, slope, slope)});
}

AnimationCurve AnimationCurve::Constant(float timeStart, float timeEnd, float value) {
    if (timeStart == timeEnd) return AnimationCurve({Keyframe(timeStart, value)});
    return AnimationCurve({Keyframe(timeStart, value), Keyframe(timeEnd, value)});
}

AnimationCurve AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    if (timeStart == timeEnd) return AnimationCurve({Keyframe(timeStart, valueStart)});
    return AnimationCurve({Keyframe(timeStart, valueStart), Keyframe(timeEnd, valueEnd)});
}

}  // namespace engine
