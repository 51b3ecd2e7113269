#pragma once
// The rectangle of an interface element, added next to its object's Transform.
//
// The element's rectangle is placed relative to its parent's rectangle (the parent's
// RectTransform, or the canvas): `anchorMin`/`anchorMax` are fractions of the parent rectangle
// (equal anchors pin a point, different anchors stretch), `sizeDelta` is the size added to the
// span between the anchors, `pivot` is the point of the element (fractions of its own size)
// that sits at the anchor reference point plus `anchoredPosition`.
//
// The Transform stays the one source of the element's pose: the RectTransform writes the
// Transform's local x/y from its anchored position, and a Transform moved directly (for
// example `SetPosition(screenPoint)`) is read back into the anchored position. Under a
// screen-space canvas one world unit is one screen pixel, origin at the bottom left, so
// `transform().position()` of an element is its pivot in pixels.
//
// Values follow the parent lazily: every getter brings the element up to date with its
// parent first, and the UI system brings all elements up to date once per frame.
//
// A rectangle's size hangs on every ancestor's up to the canvas, so reading it climbs the
// tree. Inside a LayoutPass each element's rectangle and canvas are worked out once and reused
// (a frame's layout reads the same parents for every child): the pass must not re-parent
// objects, resize the screen or change a canvas's settings. Anchor, pivot and size changes
// made in a pass, and rectangles or canvases added, removed, enabled or disabled in it, start
// afresh.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

class Canvas;

class RectTransform final : public Component {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };

    Vector2 anchorMin() const { return anchorMinValue; }
    Vector2 anchorMax() const { return anchorMaxValue; }
    Vector2 pivot() const { return pivotValue; }
    Vector2 sizeDelta() const { return sizeDeltaValue; }
    Vector2 anchoredPosition() const;
    void SetAnchorMin(Vector2 v);
    void SetAnchorMax(Vector2 v);
    void SetPivot(Vector2 v);
    void SetSizeDelta(Vector2 v);
    void SetAnchoredPosition(Vector2 v);

    // Sets the size along one axis keeping the anchors (sizeDelta adjusts to match).
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // The rectangle in the element's own local space (its pivot at the origin).
    Rect rect() const;
    // The four corners in world space (screen pixels under a canvas): bottom-left, top-left,
    // top-right, bottom-right.
    void GetWorldCorners(Vector3 corners[4]) const;
    // The axis-aligned screen rectangle around the corners, in pixels.
    Rect GetScreenRect() const;
    // Whether a screen point (pixels) lies inside the rectangle (rotation and scale included;
    // the left/bottom edges are inside, the right/top edges outside).
    bool ContainsScreenPoint(Vector2 screenPoint) const;

    // Brings the Transform in line with the anchored position and the parent's rectangle.
    void SyncLayout() const;

    // The root canvas of the element, or null when it is not under one.
    Canvas* canvas() const;

    // Opens a span in which sizes and canvases are remembered (see the top of this file).
    // Passes nest; the outermost one decides.
    class LayoutPass {
    public:
        LayoutPass();
        ~LayoutPass();
        LayoutPass(const LayoutPass&) = delete;
        LayoutPass& operator=(const LayoutPass&) = delete;
    };
    // Forgets what the open pass remembered (a change that can alter sizes was made in it).
    static void LayoutChanged();

    static void Describe(FieldSet<RectTransform>& f);
    void OnDataLoaded() override;
    void Awake() override;
    void OnDestroy() override;

private:
    friend class Canvas;
    void Sync();
    Vector2 RectSize() const;
    // Whether the element is a root canvas's own rectangle (it then covers the screen).
    bool CoversScreen() const;
    // The parent rectangle in the parent's local space; zero-sized when there is no parent
    // rectangle.
    Rect ParentRect() const;
    Vector2 AnchorReference() const;

    Vector2 anchorMinValue{0.5f, 0.5f};
    Vector2 anchorMaxValue{0.5f, 0.5f};
    Vector2 pivotValue{0.5f, 0.5f};
    Vector2 sizeDeltaValue{100, 100};
    Vector2 anchoredValue{0, 0};

    Canvas* ownCanvas = nullptr;  // the Canvas on this object, if any
    bool initialized = false;
    const Transform* lastParent = nullptr;
    Vector2 lastReference{0, 0};
    Vector2 lastLocal{0, 0};
    // The parent's RectTransform as last looked up, while the parent is parentSeen: every rect
    // read climbs to the canvas, and a component search at each step was most of a layout.
    mutable const Transform* parentSeen = nullptr;
    mutable Ref<RectTransform> parentRectSeen;
    const RectTransform* ParentRectTransform() const;
    // What the pass numbered *Pass remembered.
    mutable uint64_t sizePass = 0, canvasPass = 0;
    mutable Rect rectSeen;
    mutable bool coversScreenSeen = false;
    mutable Canvas* canvasSeen = nullptr;
};

// The RectTransform of an object, added when it has none yet.
RectTransform& RequireRectTransform(GameObject& object);

}  // namespace engine
