/*
 * Works out interface rectangles from their parents' and keeps each element's anchored position
 * and its Transform in agreement. Sizes come from climbing the parents through rect() up to a
 * covering canvas, which takes its size from the Canvas. Sync() compares the Transform with what
 * it recorded last time to decide which side changed, then writes or reads back. Inside a layout
 * pass, rect() and canvas() stamp their results with the pass number and reuse them while it
 * matches, so a change to anything they depend on has to call LayoutChanged().
 */
#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/ui/Canvas.h"

namespace engine {

GLOOPOLIS_COMPONENT(engine::RectTransform, "RectTransform");

namespace {
// The open layout pass: its number (0 when none is open) and how deeply passes are nested.
// Per thread, as every engine runs on one.
thread_local uint64_t openPass = 0;
// Only counts up, so a stamp left by an earlier pass never matches a later one.
thread_local uint64_t lastPass = 0;
thread_local int passDepth = 0;
}  // namespace

RectTransform::LayoutPass::LayoutPass() {
    // A nested pass keeps the outer number, and with it everything already remembered.
    if (passDepth++ == 0) openPass = ++lastPass;
}

RectTransform::LayoutPass::~LayoutPass() {
    if (--passDepth == 0) openPass = 0;
}

void RectTransform::LayoutChanged() {
    // A new number makes all stamps stale at once, without visiting the elements. Outside a pass
    // nothing is reused, so nothing needs forgetting.
    if (openPass) openPass = ++lastPass;
}

void RectTransform::Describe(FieldSet<RectTransform>& f) {
    f.Field("anchorMin", &RectTransform::anchorMinValue);
    f.Field("anchorMax", &RectTransform::anchorMaxValue);
    f.Field("pivot", &RectTransform::pivotValue);
    f.Field("sizeDelta", &RectTransform::sizeDeltaValue);
    f.Field("anchoredPosition", &RectTransform::anchoredValue);
}

RectTransform& RequireRectTransform(GameObject& object) {
    if (auto* r = object.GetComponent<RectTransform>()) return *r;
    return *AddRegistered<RectTransform>(object);
}

void RectTransform::OnDataLoaded() {
    // Authored anchored positions win over the object's plain "position"; a copy made by
    // Instantiate then moves the transform and Sync reads that move back.
    if (!ownCanvas) ownCanvas = GetComponent<Canvas>();
    // Described fields are bound to the stored values and bypass the setters, so remembered sizes
    // are dropped here, before Sync reads them.
    LayoutChanged();
    Sync();
}

void RectTransform::Awake() {
    if (!ownCanvas) ownCanvas = GetComponent<Canvas>();
    LayoutChanged();
    Sync();
}

void RectTransform::OnDestroy() {
    ownCanvas = nullptr;
    LayoutChanged();
}

Canvas* RectTransform::canvas() const {
    // The stamp, not the pointer, tells whether an answer is known, because null is a valid
    // answer.
    if (openPass && canvasPass == openPass) return canvasSeen;
    // The outermost enabled canvas: this object's, overridden by any above it. The nearest
    // rectangle above answers for everything from there up (remembered in a pass).
    Canvas* found = nullptr;
    if (auto* c = GetComponent<Canvas>(); c && c->enabled()) found = c;
    const Transform* parent = transform().parent();
    for (const Transform* p = parent; p; p = p->parent()) {
        // Ancestors without a RectTransform are checked for a canvas one by one; the first that
        // has one ends the climb.
        const RectTransform* r = p == parent ? ParentRectTransform() : p->gameObject().GetComponent<RectTransform>();
        if (r) {
            if (Canvas* above = r->canvas()) found = above;
            break;
        }
        if (auto* c = p->gameObject().GetComponent<Canvas>(); c && c->enabled()) found = c;
    }
    if (openPass) {
        canvasPass = openPass;
        canvasSeen = found;
    }
    return found;
}

const RectTransform* RectTransform::ParentRectTransform() const {
    const Transform* p = transform().parent();
    if (!p) return nullptr;
    // A null entry is looked up again, so a RectTransform added later to the same parent is still
    // found.
    const RectTransform* parentRect = p == parentSeen ? parentRectSeen.get() : nullptr;
    if (!parentRect) {
        parentRect = p->gameObject().GetComponent<RectTransform>();
        parentSeen = p;
        parentRectSeen = const_cast<RectTransform*>(parentRect);
    }
    return parentRect;
}

Rect RectTransform::ParentRect() const {
    const RectTransform* parentRect = ParentRectTransform();
    return parentRect ? parentRect->rect() : Rect();
}

bool RectTransform::CoversScreen() const {
    if (openPass && sizePass == openPass) return coversScreenSeen;
    return ownCanvas && ownCanvas->enabled() && ownCanvas->isRootCanvas();
}

Vector2 RectTransform::RectSize() const { return rect().size(); }

Rect RectTransform::rect() const {
    if (openPass && sizePass == openPass) return rectSeen;
    const bool covers = ownCanvas && ownCanvas->enabled() && ownCanvas->isRootCanvas();
    Vector2 size;
    if (covers) {
        size = ownCanvas->size();
    } else {
        Rect parent = ParentRect();
        // For example, a parent 800 wide with anchors 0.25 and 0.75 and a sizeDelta of 20 gives
        // 800 * 0.5 + 20 = 420.
        size = parent.size() * (anchorMaxValue - anchorMinValue) + sizeDeltaValue;
    }
    const Vector2 pv = covers ? Vector2(0.5f, 0.5f) : pivotValue;
    // Puts the pivot at the local origin: width 100 with pivot 0.25 runs from -25 to 75.
    const Rect r(-pv.x * size.x, -pv.y * size.y, size.x, size.y);
    if (openPass) {
        sizePass = openPass;
        rectSeen = r;
        coversScreenSeen = covers;
    }
    return r;
}

// The point, in the parent's local space, from which anchoredPosition is measured; the pivot picks
// the place between the anchors. With a parent from -400 to 400, anchors 0 and 1 and pivot 0.25, x
// is -200.
Vector2 RectTransform::AnchorReference() const {
    Rect parent = ParentRect();
    Vector2 lo = parent.min() + parent.size() * anchorMinValue;
    Vector2 hi = parent.min() + parent.size() * anchorMaxValue;
    return lo + (hi - lo) * pivotValue;
}

void RectTransform::Sync() {
    Transform& t = transform();
    if (CoversScreen()) {
        // A root canvas covers the screen: centred, scaled from reference to screen pixels.
        const float s = ownCanvas->scaleFactor();
        const Vector3 centre(Screen::width() * 0.5f, Screen::height() * 0.5f, 0.0f);
        const Vector3 scale(s, s, s);
        if (t.position() != centre) t.SetPosition(centre);
        if (t.localScale() != scale) t.SetLocalScale(scale);
        if (t.rotation() != Quaternion::identity()) t.SetRotation(Quaternion::identity());
        pivotValue = Vector2(0.5f, 0.5f);
        sizeDeltaValue = ownCanvas->size();
        anchoredValue = Vector2(0, 0);
        initialized = true;
        lastParent = t.parent();
        // Recorded here too, so an element that stops covering the screen goes on through the
        // comparisons below from these values, not as a first sync.
        lastReference = AnchorReference();
        lastLocal = Vector2(t.localPosition());
        return;
    }
    const Transform* parent = t.parent();
    const Vector2 reference = AnchorReference();
    const Vector3 local = t.localPosition();
    const Vector2 local2(local);
    bool write;
    // On the first sync the stored anchored position wins over whatever the Transform holds.
    if (!initialized) {
        initialized = true;
        write = true;
    } else if (parent != lastParent) {
        // Re-parented: the element stays where the transform put it.
        anchoredValue = local2 - reference;
        write = false;
    } else if (local2 != lastLocal) {
        // Moved through the Transform: read the move back.
        anchoredValue = local2 - lastReference;
        // The move was measured from the old reference, so a reference that changed as well still
        // has to be applied. With the reference going from 0 to 5 and the Transform moved to 30,
        // anchored becomes 30 and local 35 is written.
        write = reference != lastReference;
    } else {
        write = reference != lastReference;
    }
    if (write) {
        const Vector2 p = reference + anchoredValue;
        if (p != local2) t.SetLocalPosition(Vector3(p.x, p.y, local.z));
    }
    lastParent = parent;
    lastReference = reference;
    // Read back from the Transform instead of reusing the computed point, so the next comparison
    // is with what it really holds and finds no false move.
    lastLocal = Vector2(t.localPosition());
}

void RectTransform::SyncLayout() const {
    // Ancestors first, so world positions read below are current.
    if (const Transform* p = transform().parent())
        if (const auto* parentRect = p->gameObject().GetComponent<RectTransform>()) parentRect->SyncLayout();
    const_cast<RectTransform*>(this)->Sync();
}

Vector2 RectTransform::anchoredPosition() const {
    // Takes in a pending Transform move first. Ancestors' Transforms are not synced, as the
    // reference needs only their rectangles.
    const_cast<RectTransform*>(this)->Sync();
    return anchoredValue;
}

void RectTransform::SetAnchoredPosition(Vector2 v) {
    // Settles a pending move or re-parenting first; otherwise the second Sync would read it back
    // over the new value.
    Sync();
    anchoredValue = v;
    lastReference = Vector2(Mathf::Infinity, Mathf::Infinity);  // forces the write
    Sync();
}

void RectTransform::SetAnchorMin(Vector2 v) {
    // Reads a pending move against the old anchors. The Sync after the change then shifts the
    // Transform to the new reference, keeping anchoredPosition. The other anchor and pivot setters
    // follow the same order.
    Sync();
    anchorMinValue = v;
    LayoutChanged();
    Sync();
}

void RectTransform::SetAnchorMax(Vector2 v) {
    Sync();
    anchorMaxValue = v;
    LayoutChanged();
    Sync();
}

void RectTransform::SetPivot(Vector2 v) {
    Sync();
    pivotValue = v;
    LayoutChanged();
    Sync();
}

void RectTransform::SetSizeDelta(Vector2 v) {
    // No Sync is needed, since an element's own size does not enter its anchor reference; children
    // pick up the change at their next sync. An unchanged value keeps the pass's results.
    if (v != sizeDeltaValue) LayoutChanged();
    sizeDeltaValue = v;
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const int i = static_cast<int>(axis);
    const float parentSize = ParentRect().size()[i];
    // The inverse of the size formula in rect(): for size 420 in a parent of 800 with anchors 0.25
    // and 0.75, sizeDelta becomes 420 - 400 = 20.
    sizeDeltaValue[i] = size - parentSize * (anchorMaxValue[i] - anchorMinValue[i]);
    LayoutChanged();
}

void RectTransform::GetWorldCorners(Vector3 corners[4]) const {
    // TransformPoint goes through the ancestors' poses, so they must be current first.
    SyncLayout();
    const Rect r = rect();
    const Transform& t = transform();
    corners[0] = t.TransformPoint(Vector3(r.xMin(), r.yMin(), 0));
    corners[1] = t.TransformPoint(Vector3(r.xMin(), r.yMax(), 0));
    corners[2] = t.TransformPoint(Vector3(r.xMax(), r.yMax(), 0));
    corners[3] = t.TransformPoint(Vector3(r.xMax(), r.yMin(), 0));
}

Rect RectTransform::GetScreenRect() const {
    Vector3 c[4];
    GetWorldCorners(c);
    // Taking the extremes of all four corners keeps the box right when rotation or negative scale
    // changes which corner is lowest or leftmost.
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (int i = 1; i < 4; ++i) {
        x0 = std::fmin(x0, c[i].x);
        x1 = std::fmax(x1, c[i].x);
        y0 = std::fmin(y0, c[i].y);
        y1 = std::fmax(y1, c[i].y);
    }
    return Rect::MinMaxRect(x0, y0, x1, y1);
}

bool RectTransform::ContainsScreenPoint(Vector2 screenPoint) const {
    SyncLayout();
    const Vector3 local = transform().InverseTransformPoint(Vector3(screenPoint.x, screenPoint.y, 0));
    // A point that has no finite local position counts as outside.
    if (!std::isfinite(local.x) || !std::isfinite(local.y)) return false;
    return rect().Contains(Vector2(local.x, local.y));
}

}  // namespace engine
