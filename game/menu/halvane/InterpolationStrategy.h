#pragma once
// Easing of a transition: maps the tween's t (and its direction, 1 forward, -1 backward) to
// the value fed to the interpolations. Strategies are shared data, not components.
//
// Data forms of a strategy field:
//   "strategy": {"type": "Linear"}
//   "strategy": {"type": "MonoCurve", "curve": [[0, 0], [1, 1]]}
//   "strategy": {"type": "Curve", "curve": [...], "revCurve": [...]}
//   "strategy": "ui/strategies/PopIn"     // a shared asset file data/ui/strategies/PopIn.json
#include <memory>
#include <string>

#include "engine/animation/AnimationCurve.h"
#include "engine/data/FieldsFwd.h"

namespace Halvane {

class InterpolationStrategy {
public:
    virtual ~InterpolationStrategy() = default;
    virtual float Evaluate(float t, int up) const = 0;

    // Reads one strategy document (the forms above, without the file form); throws DataError
    // naming `file` and the JSON path.
    static std::shared_ptr<const InterpolationStrategy> FromJson(const engine::Json& j,
                                                                 const engine::ReadContext& c);
    // A shared asset by resource path (cached); throws DataError for a missing or bad file.
    static std::shared_ptr<const InterpolationStrategy> Load(const std::string& resource);
};

class LinearStrategy final : public InterpolationStrategy {
public:
    float Evaluate(float t, int up) const override { (void)up; return t; }
};

class MonoCurveStrategy final : public InterpolationStrategy {
public:
    engine::AnimationCurve curve;
    float Evaluate(float t, int up) const override { (void)up; return curve.Evaluate(t); }
};

class CurveStrategy final : public InterpolationStrategy {
public:
    engine::AnimationCurve curve;     // opening (up = 1)
    engine::AnimationCurve revCurve;  // closing (up = -1)
    float Evaluate(float t, int up) const override {
        if (up == 1) return curve.Evaluate(t);
        if (up == -1) return revCurve.Evaluate(t);
        return 0;
    }
};

}  // namespace Halvane

namespace engine {
template <>
struct FieldIO<std::shared_ptr<const Halvane::InterpolationStrategy>> {
    static void Read(const Json& j, std::shared_ptr<const Halvane::InterpolationStrategy>& v, const ReadContext& c);
};
}  // namespace engine
