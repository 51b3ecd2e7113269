#pragma once
// A scrollbar: a value 0..1 and a handle whose length is `size` of the track. Dragging the
// handle (or pressing the track, which first centres the handle under the pointer) changes
// the value. The handle's anchors are driven from value and size.
#include "engine/ui/Selectable.h"

namespace engine {

class RectTransform;

class Scrollbar final : public Selectable {
public:
    // The end where value 0 is: LeftToRight puts 0 at the left, BottomToTop at the bottom.
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Scrollbar() { navigable = false; }

    Direction direction = Direction::LeftToRight;
    Ref<RectTransform> handleRect;
    // Raised with the new value whenever the value changes.
    Event<float> onValueChanged;

    float value() const { return valueNow; }
    // Clamped to [0, 1]; raises onValueChanged when the value changes.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float size() const { return sizeNow; }
    void SetSize(float v);

    static void Describe(FieldSet<Scrollbar>& f);
    void Awake() override;

protected:
    void OnPointerDown(Vector2 position) override;
    void OnDrag(Vector2 position) override;

private:
    bool Vertical() const { return direction == Direction::BottomToTop || direction == Direction::TopToBottom; }
    bool Reversed() const { return direction == Direction::RightToLeft || direction == Direction::TopToBottom; }
    void UpdateHandle();
    // Pointer position along the track as a fraction of the track's length, or NaN.
    float TrackFraction(Vector2 screenPoint) const;

    float valueNow = 0;
    float sizeNow = 0.2f;
    float grabOffset = 0;  // where on the handle it was grabbed, as a fraction of the track
};

template <>
struct EnumNames<Scrollbar::Direction> {
    static const std::vector<std::pair<const char*, Scrollbar::Direction>>* Get();
};

}  // namespace engine
