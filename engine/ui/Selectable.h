#pragma once
// Elements that react to the pointer: buttons and scrollbars. The event system (EventSystem.h)
// hands a press to the selectable of the topmost graphic under the pointer (the graphic's own
// object or its nearest ancestor with a selectable), when that selectable is interactable.
// Buttons can also be reached by keyboard focus and pressed with Return or Space (see
// EventSystem.h, "Keyboard").
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/ui/Graphic.h"

namespace engine {

// Tints of the target graphic by state.
struct ColorBlock {
    Color normalColor = Color::white();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    // White by default: dimming a disabled control is authored (a colour here, or a canvas
    // group's alpha) so it is not applied twice.
    Color disabledColor = Color::white();

    static void Describe(FieldSet<ColorBlock>& f);
};

class Selectable : public Component {
public:
    bool interactable = true;
    // Reached by keyboard focus (Tab, arrows). Buttons are; scrollbars are not.
    bool navigable = true;
    // The graphic that shows the state; defaults to the graphic on the same object.
    Ref<Graphic> targetGraphic;
    ColorBlock colors;

    // Interactable, active and enabled, and every canvas group above allows interaction.
    bool IsInteractable() const;
    // Pressed by the pointer and the pointer still over it.
    bool isPressed() const { return pressed && pointerInside; }

    // Screen rectangle (pixels) of the target graphic, or of this object's rectangle.
    Rect GetScreenRect() const;
    // Where a tap lands on this element: the centre of its screen rectangle.
    Vector2 ClickPoint() const { return GetScreenRect().center(); }
    // Holds the keyboard focus of its event system.
    bool isFocused() const;

    void Awake() override;
    void LateUpdate() override;
    void OnDisable() override;

protected:
    Selectable() = default;

    template <class T>
    static void DescribeSelectable(FieldSet<T>& f) {
        f.Field("interactable", &Selectable::interactable);
        f.Field("navigable", &Selectable::navigable);
        f.Field("targetGraphic", &Selectable::targetGraphic);
        f.Field("colors", &Selectable::colors);
    }

    // Pointer callbacks from the event system (screen pixels).
    virtual void OnPointerDown(Vector2 position) {}
    virtual void OnDrag(Vector2 position) {}
    virtual void OnPointerUp(Vector2 position) {}
    // Press and release over this element while it is interactable.
    virtual void OnPointerClick() {}
    // Return / Space while it has the keyboard focus (and Escape on a cancel button): what a
    // click does.
    virtual void OnSubmit() { OnPointerClick(); }

private:
    friend class EventSystem;
    void RefreshTint();

    bool pressed = false;
    bool pointerInside = false;
};

class Button final : public Selectable {
public:
    // Raised on a click: press and release over this button while it is interactable (or
    // Return / Space while it has the keyboard focus).
    Event<> onClick;
    // Escape presses it when it is a keyboard target: a window's refuse or close button.
    bool cancel = false;

    static void Describe(FieldSet<Button>& f);

protected:
    void OnPointerClick() override;
};

}  // namespace engine
