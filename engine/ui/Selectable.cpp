/*
 * Picks the tint of a control's graphic in LateUpdate from two answers, whether it can be used and
 * whether it is held down, and supplies the rectangle that ClickPoint() takes its centre from. The
 * press flags are shared with the event system, a friend of the class; here they are read and, on
 * disable, cleared.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

GLOOPOLIS_COMPONENT(engine::Button, "Button");

void ColorBlock::Describe(FieldSet<ColorBlock>& f) {
    f.Field("normalColor", &ColorBlock::normalColor);
    f.Field("pressedColor", &ColorBlock::pressedColor);
    f.Field("disabledColor", &ColorBlock::disabledColor);
}

bool Selectable::IsInteractable() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::GroupsAllowInteraction(gameObject());
}

bool Selectable::isFocused() const {
    const EventSystem* events = EventSystem::current();
    return events && events->focusedSelectable() == this;
}

Rect Selectable::GetScreenRect() const {
    if (const Graphic* g = targetGraphic.get()) return g->rectTransform().GetScreenRect();
    if (const auto* r = GetComponent<RectTransform>()) return r->GetScreenRect();
    // With neither a graphic nor a RectTransform, callers get a default Rect instead of an error.
    return Rect();
}

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::LateUpdate() { RefreshTint(); }

void Selectable::RefreshTint() {
    Graphic* g = targetGraphic.get();
    if (!g) return;
    // Disabled is tested first, so a control switched off in mid-press shows disabledColor.
    g->tint = !IsInteractable() ? colors.disabledColor : isPressed() ? colors.pressedColor : colors.normalColor;
}

void Selectable::OnDisable() {
    // Otherwise a control disabled while held would still count as pressed once enabled again.
    pressed = false;
    pointerInside = false;
}

void Button::Describe(FieldSet<Button>& f) {
    DescribeSelectable(f);
    f.Field("cancel", &Button::cancel);
}

void Button::OnPointerClick() { onClick.Raise(); }

}  // namespace engine
