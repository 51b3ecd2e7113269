/*
 * Gives drawn elements their rectangle, root canvas and tint, and registers the two effect
 * components. Rectangle and canvas are looked up on each call, so nothing here goes stale when an
 * object is re-parented.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace engine {

GLOOPOLIS_COMPONENT(engine::Shadow, "Shadow");
GLOOPOLIS_COMPONENT(engine::Outline, "Outline");

RectTransform& Graphic::rectTransform() const { return RequireRectTransform(gameObject()); }

Canvas* Graphic::canvas() const { return rectTransform().canvas(); }

Color Graphic::EffectiveTint() const {
    Color c = tint;
    // Scales a copy, so group alpha never builds up in `tint`: 0.5 under a group of 0.5 gives 0.25
    // every time.
    c.a *= CanvasGroup::GroupAlpha(gameObject());
    return c;
}

void Graphic::Awake() { RequireRectTransform(gameObject()); }

void Shadow::Describe(FieldSet<Shadow>& f) {
    f.Field("effectColor", &Shadow::effectColor);
    f.Field("effectDistance", &Shadow::effectDistance);
}

void Outline::Describe(FieldSet<Outline>& f) {
    f.Field("effectColor", &Shadow::effectColor);
    f.Field("effectDistance", &Shadow::effectDistance);
}

}  // namespace engine
