#pragma once
// Stateless helpers shared across the game: ground-plane vector conversions (world x -> 2D x,
// world z -> 2D y), geometric tests, random picks, layers and colours; a running average; the
// minutes-and-seconds text of the battle timers.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

// An 8-bit-per-channel colour.
struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 255;

    friend constexpr bool operator==(const Color32&, const Color32&) = default;
    engine::Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
};

class Extension {
public:
    static engine::Vector2 XZ(const engine::Vector3& v) { return {v.x, v.z}; }
    static engine::Vector2 ToV2(const engine::Vector3& v) { return {v.x, v.z}; }
    static engine::Vector2 XY(const engine::Vector3& v) { return {v.x, v.y}; }
    static engine::Vector3 XYZ(const engine::Vector2& v) { return {v.x, 0.0f, v.y}; }

    // A random float between v.x and v.y, both ends included.
    static float RandomRange(const engine::Vector2& v);
    // A random whole-degree angle and a distance uniform along the radius (so points gather
    // towards the centre), on the ground plane around `centre`.
    static engine::Vector3 RandomPointInCircle(const engine::Vector3& centre, float radius);
    // Unit direction from src to target on the ground plane; zero when they (nearly) coincide.
    static engine::Vector3 DirXZ(const engine::Vector3& src, const engine::Vector3& target);
    // C projected onto the segment from B to A, clamped to it. A == B gives B.
    static engine::Vector2 ClosestPointOnLine(const engine::Vector2& C, const engine::Vector2& A, const engine::Vector2& B);
    // Whether `dot` is inside the triangle; a point on the line through any edge (also beyond
    // the triangle) counts as inside. B and C are used by their x and y.
    static bool DotInTriangle(const engine::Vector2& dot, const engine::Vector2& A, const engine::Vector3& B,
                              const engine::Vector3& C);
    static bool DotInTriangle(const engine::Vector2& dot, std::span<const engine::Vector2> triangle);

    // Clip queries on an animation controller (one clip per state): whether a clip has that
    // name, and the length in seconds of the first one that has it (0 when none has).
    static bool Contain(const engine::Animator& animator, std::string_view animation);
    static float Lenth(const engine::Animator& animator, std::string_view animation);
    static float AnimationLenth(const engine::Animator& animator, std::string_view animationName) {
        return Lenth(animator, animationName);
    }

    static std::vector<int> Copied(std::span<const int> src) { return {src.begin(), src.end()}; }
    // The object and, depth first, all its descendants.
    static void SetLayerRecursive(engine::GameObject& object, int layer);
    static Color32 Gray(uint8_t v) { return {v, v, v, 255}; }
    static engine::Color WithAlpha(const engine::Color& src, float alpha) { return {src.r, src.g, src.b, alpha}; }
};

// Running average of float samples.
class AvgValue {
public:
    void Add(float value) {
        ++count;
        sum += value;
    }
    // Value = the average of the samples since the last reset (0 when there were none).
    void Reset() {
        avg = count > 0 ? sum / static_cast<float>(count) : 0.0f;
        count = 0;
        sum = 0;
    }
    float Value() const { return avg; }

private:
    int32_t count = 0;
    float sum = 0;
    float avg = 0;
};

class FormattedTime {
public:
    // "m:ss" of the minutes (0-59) and seconds (0-59) parts; hours are dropped.
    static std::string FromSeconds(float secs);
};
