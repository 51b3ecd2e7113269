/*
 * Applies a tween parameter t to scene objects by blending linearly between two stored ends and
 * writing the result as an alpha, an anchored position or a scale. The target is looked up again
 * on each call while it is still null. No call depends on an earlier one, so t may jump or run
 * backward freely. The list component hands the same t to its elements, which lets one transition
 * drive several effects at once.
 */
#include "game/menu/halvane/Interpolation.h"

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

GLOOPOLIS_COMPONENT(Halvane::CanvasGroupAlpha, "CanvasGroupAlpha");
GLOOPOLIS_COMPONENT(Halvane::RectTransformMove, "RectTransformMove");
GLOOPOLIS_COMPONENT(Halvane::UniformScale, "UniformScale");
GLOOPOLIS_COMPONENT(Halvane::Interpolations, "Interpolations");

namespace Halvane {

// ---- CanvasGroupAlpha

void CanvasGroupAlpha::Describe(engine::FieldSet<CanvasGroupAlpha>& f) {
    f.Field("canvasGroup", &CanvasGroupAlpha::canvasGroup);
    f.Field("from", &CanvasGroupAlpha::from);
    f.Field("to", &CanvasGroupAlpha::to);
}

void CanvasGroupAlpha::OnDataLoaded() {
    if (!canvasGroup) canvasGroup = GetComponent<engine::CanvasGroup>();
}

// Repeats the lookup while the pointer is null, so a group added after loading is still found, and
// throws rather than return a null reference.
engine::CanvasGroup& CanvasGroupAlpha::Target() {
    OnDataLoaded();
    if (!canvasGroup)
        throw std::logic_error("CanvasGroupAlpha on '" + gameObject().Path() + "': no canvas group to fade");
    return *canvasGroup;
}

// t is not clamped here: with from 0 and to 1, an eased t of 1.1 passes 1.1 to SetAlpha.
void CanvasGroupAlpha::Interpolate(float t) { Target().SetAlpha(from + (to - from) * t); }

// ---- RectTransformMove

void RectTransformMove::Describe(engine::FieldSet<RectTransformMove>& f) {
    f.Field("rectTransform", &RectTransformMove::rectTransform);
    f.Field("from", &RectTransformMove::from);
    f.Field("to", &RectTransformMove::to);
}

void RectTransformMove::OnDataLoaded() {
    if (!rectTransform) rectTransform = GetComponent<engine::RectTransform>();
}

engine::RectTransform& RectTransformMove::Target() {
    OnDataLoaded();
    if (!rectTransform)
        throw std::logic_error("RectTransformMove on '" + gameObject().Path() + "': no rectangle to move");
    return *rectTransform;
}

void RectTransformMove::Interpolate(float t) {
    // Blended in three dimensions, then z is dropped: from (0, -200, 0) to (0, 0, 0) at t = 0.25
    // gives (0, -150).
    const engine::Vector3 p = from + (to - from) * t;
    Target().SetAnchoredPosition(engine::Vector2(p.x, p.y));
}

// ---- UniformScale

void UniformScale::Describe(engine::FieldSet<UniformScale>& f) {
    f.Field("target", &UniformScale::target);
    f.Field("from", &UniformScale::from);
    f.Field("to", &UniformScale::to);
}

void UniformScale::OnDataLoaded() {
    if (!target) target = &transform();
}

void UniformScale::Interpolate(float t) {
    // Makes the dereference below valid even before loading or Awake has run; the object's own
    // transform is the fallback, so no check is needed.
    OnDataLoaded();
    target->SetLocalScale(engine::Vector3::one() * (from + (to - from) * t));
}

// ---- Interpolations

void Interpolations::Describe(engine::FieldSet<Interpolations>& f) {
    f.Field("interpolations", &Interpolations::interpolations);
}

// An empty list does nothing. A list must not contain itself, directly or through another list, or
// the calls would recurse without end.
void Interpolations::Interpolate(float t) {
    for (size_t i = 0; i < interpolations.size(); ++i) {
        Interpolation* item = interpolations[i];
        // Checked as the loop reaches it, so the elements before an empty one have already been
        // applied when this throws.
        if (!item)
            throw std::logic_error("Interpolations on '" + gameObject().Path() + "': element " + std::to_string(i) +
                                   " is empty");
        item->Interpolate(t);
    }
}

}  // namespace Halvane
