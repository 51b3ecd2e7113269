#pragma once
// Base of every drawn interface element (images and texts). A graphic needs a RectTransform
// and adds one when its object has none.
#include "engine/core/Component.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Color.h"

namespace engine {

class Canvas;
class RectTransform;

class Graphic : public Component {
public:
    Color color = Color::white();
    // Takes part in pointer hit tests: it receives presses for the button it belongs to, and
    // blocks whatever lies beneath it.
    bool raycastTarget = true;
    // Set by a selectable that uses this graphic as its target (normal, pressed, disabled
    // colours); multiplied into the drawn colour. Not authored.
    Color tint = Color::white();

    RectTransform& rectTransform() const;
    // The root canvas this graphic draws on, or null.
    Canvas* canvas() const;
    // What multiplies everything this graphic draws: the tint, its alpha also multiplied by
    // the enclosing canvas groups. A renderer draws an image in EffectiveColor() and each run
    // of a text in run colour × EffectiveTint().
    Color EffectiveTint() const;
    // color × EffectiveTint().
    Color EffectiveColor() const { return color * EffectiveTint(); }

    void Awake() override;

protected:
    Graphic() = default;

    template <class T>
    static void DescribeGraphic(FieldSet<T>& f) {
        f.Field("color", &Graphic::color);
        f.Field("raycastTarget", &Graphic::raycastTarget);
    }
};

// An outline or drop shadow drawn behind the graphic on the same object (texts over the world).
class Shadow : public Component {
public:
    Color effectColor{0, 0, 0, 0.5f};
    Vector2 effectDistance{1, -1};  // reference pixels

    static void Describe(FieldSet<Shadow>& f);
};

// The same effect drawn in the four diagonal directions.
class Outline final : public Shadow {
public:
    static void Describe(FieldSet<Outline>& f);
};

}  // namespace engine
