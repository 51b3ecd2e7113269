#pragma once
// What a Transition drives: components that apply the state of a parameter t (0..1, already
// eased) to a canvas group's alpha, a rectangle's anchored position or a uniform scale, or to a
// list of other interpolations. An empty target means the component's own object.
//
// In data an interpolation is referenced by its object's path, which finds the first
// interpolation on that object: give an `Interpolations` list an object of its own (or put it
// first) and the elements it lists objects of theirs.
#include <vector>

#include "engine/core/Component.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Vector3.h"

namespace engine {
class CanvasGroup;
class RectTransform;
class Transform;
}  // namespace engine

namespace Halvane {

class Interpolation : public engine::Component {
public:
    virtual void Interpolate(float t) = 0;

protected:
    Interpolation() = default;
};

class CanvasGroupAlpha final : public Interpolation {
public:
    engine::CanvasGroup* canvasGroup = nullptr;
    float from = 0;
    float to = 1;

    void Interpolate(float t) override;
    static void Describe(engine::FieldSet<CanvasGroupAlpha>& f);
    void OnDataLoaded() override;
    void Awake() override { OnDataLoaded(); }

private:
    engine::CanvasGroup& Target();
};

class RectTransformMove final : public Interpolation {
public:
    engine::RectTransform* rectTransform = nullptr;
    engine::Vector3 from;  // only x and y are used
    engine::Vector3 to;

    void Interpolate(float t) override;
    static void Describe(engine::FieldSet<RectTransformMove>& f);
    void OnDataLoaded() override;
    void Awake() override { OnDataLoaded(); }

private:
    engine::RectTransform& Target();
};

class UniformScale final : public Interpolation {
public:
    engine::Transform* target = nullptr;
    float from = 0;
    float to = 1;

    void Interpolate(float t) override;
    static void Describe(engine::FieldSet<UniformScale>& f);
    void OnDataLoaded() override;
    void Awake() override { OnDataLoaded(); }
};

class Interpolations final : public Interpolation {
public:
    std::vector<Interpolation*> interpolations;

    // Each element in order.
    void Interpolate(float t) override;
    static void Describe(engine::FieldSet<Interpolations>& f);
};

}  // namespace Halvane
