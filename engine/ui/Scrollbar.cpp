/*
 * Turns pointer positions into a scroll value and shows that value by anchoring the handle within
 * its parent. A press records where the handle was grabbed, and later drags subtract that offset
 * so the handle does not jump. Drags go through SetValue, which clamps, moves the handle and then
 * notifies listeners.
 */
#include "engine/ui/Scrollbar.h"

#include <cmath>
#include <limits>

#include "engine/core/Transform.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/ui/RectTransform.h"

namespace engine {

GLOOPOLIS_COMPONENT(engine::Scrollbar, "Scrollbar");

const std::vector<std::pair<const char*, Scrollbar::Direction>>* EnumNames<Scrollbar::Direction>::Get() {
    static const std::vector<std::pair<const char*, Scrollbar::Direction>> names = {
        {"LeftToRight", Scrollbar::Direction::LeftToRight},
        {"RightToLeft", Scrollbar::Direction::RightToLeft},
        {"BottomToTop", Scrollbar::Direction::BottomToTop},
        {"TopToBottom", Scrollbar::Direction::TopToBottom},
    };
    return &names;
}

namespace {
float Clean01(float v) { return std::isnan(v) ? 0.0f : Mathf::Clamp01(v); }

void ReadFraction(float& out, const Json& j, const ReadContext& c) {
    float v = 0;
    FieldIO<float>::Read(j, v, c);
    if (!(v >= 0 && v <= 1)) c.Fail("must be between 0 and 1");
    out = v;
}
}  // namespace

void Scrollbar::Describe(FieldSet<Scrollbar>& f) {
    DescribeSelectable(f);
    f.Field("direction", &Scrollbar::direction);
    f.Field("handleRect", &Scrollbar::handleRect);
    // Stores the field directly: no listener is raised, and the handle is placed by Awake.
    f.Custom("value", [](Scrollbar& s, const Json& j, const ReadContext& c) { ReadFraction(s.valueNow, j, c); });
    f.Custom("size", [](Scrollbar& s, const Json& j, const ReadContext& c) { ReadFraction(s.sizeNow, j, c); });
}

void Scrollbar::Awake() {
    Selectable::Awake();
    UpdateHandle();
}

void Scrollbar::SetValueWithoutNotify(float v) {
    valueNow = Clean01(v);
    UpdateHandle();
}

void Scrollbar::SetValue(float v) {
    v = Clean01(v);
    // Stops here when nothing changes, so a listener that sets the same value again does not
    // recurse.
    if (v == valueNow) return;
    SetValueWithoutNotify(v);
    onValueChanged.Raise(valueNow);
}

void Scrollbar::SetSize(float v) {
    sizeNow = Clean01(v);
    UpdateHandle();
}

void Scrollbar::UpdateHandle() {
    RectTransform* handle = handleRect.get();
    if (!handle) return;
    const int axis = Vertical() ? 1 : 0;
    const float v = Reversed() ? 1.0f - valueNow : valueNow;
    // The handle travels over what its size leaves free: value 0.5 with size 0.2 starts at 0.4 and
    // ends at 0.6. Reversed, value 0.25 counts as 0.75 and starts at 0.6.
    const float start = v * (1.0f - sizeNow);
    Vector2 lo(0, 0), hi(1, 1);
    lo[axis] = start;
    hi[axis] = start + sizeNow;
    handle->SetAnchorMin(lo);
    handle->SetAnchorMax(hi);
}

float Scrollbar::TrackFraction(Vector2 screenPoint) const {
    const auto* track = GetComponent<RectTransform>();
    if (!track) return std::numeric_limits<float>::quiet_NaN();
    track->SyncLayout();
    const Vector3 local = transform().InverseTransformPoint(Vector3(screenPoint.x, screenPoint.y, 0));
    const Rect r = track->rect();
    const int axis = Vertical() ? 1 : 0;
    const float length = r.size()[axis];
    // A track without length has no fractions; callers test for NaN and ignore the pointer.
    if (!(length > 0)) return std::numeric_limits<float>::quiet_NaN();
    const float f = (local[axis] - r.min()[axis]) / length;
    // Flipped so the fraction grows with the value, which lets the pointer code below ignore
    // direction.
    return Reversed() ? 1.0f - f : f;
}

void Scrollbar::OnPointerDown(Vector2 position) {
    const float f = TrackFraction(position);
    if (std::isnan(f)) return;
    const float handleStart = valueNow * (1.0f - sizeNow);
    if (f >= handleStart && f <= handleStart + sizeNow) {
        // Distance from the handle's centre. With value 0.5 and size 0.2, a press at 0.55 stores
        // 0.05; dragging to 0.63 then gives (0.63 - 0.05 - 0.1) / 0.8 = 0.6.
        grabOffset = f - (handleStart + sizeNow * 0.5f);
    } else {
        // A press beside the handle centres it on the pointer at once, as far as the track's ends
        // allow.
        grabOffset = 0;
        OnDrag(position);
    }
}

void Scrollbar::OnDrag(Vector2 position) {
    const float f = TrackFraction(position);
    const float movable = 1.0f - sizeNow;
    // A handle of size 1 fills the track, leaving no travel to divide by.
    if (std::isnan(f) || !(movable > 0)) return;
    SetValue((f - grabOffset - sizeNow * 0.5f) / movable);
}

}  // namespace engine
