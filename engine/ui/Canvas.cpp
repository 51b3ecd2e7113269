/*
 * Scales an interface layout from its reference size to the screen and keeps the rectangles below
 * a canvas up to date. An enabled canvas is registered with the EventSystem, which sorts the root
 * canvases and calls UpdateLayout on them; that walks the active objects from the canvas down.
 * Waking, enabling, disabling and destroying a canvas each report a layout change to
 * RectTransform.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace engine {

GLOOPOLIS_COMPONENT(engine::Canvas, "Canvas");

const std::vector<std::pair<const char*, Canvas::ScreenMatchMode>>* EnumNames<Canvas::ScreenMatchMode>::Get() {
    static const std::vector<std::pair<const char*, Canvas::ScreenMatchMode>> names = {
        {"MatchWidthOrHeight", Canvas::ScreenMatchMode::MatchWidthOrHeight},
        {"Expand", Canvas::ScreenMatchMode::Expand},
        {"Shrink", Canvas::ScreenMatchMode::Shrink},
    };
    return &names;
}

void Canvas::Describe(FieldSet<Canvas>& f) {
    f.Custom("referenceResolution", [](Canvas& c, const Json& j, const ReadContext& ctx) {
        FieldIO<Vector2>::Read(j, c.referenceResolution, ctx);
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // sizes.
        if (!(c.referenceResolution.x > 0) || !(c.referenceResolution.y > 0))
            ctx.Fail("the reference resolution must be positive in both directions");
    });
    f.Field("screenMatchMode", &Canvas::screenMatchMode);
    f.Custom("matchWidthOrHeight", [](Canvas& c, const Json& j, const ReadContext& ctx) {
        FieldIO<float>::Read(j, c.matchWidthOrHeight, ctx);
        if (!(c.matchWidthOrHeight >= 0 && c.matchWidthOrHeight <= 1)) ctx.Fail("must be between 0 and 1");
    });
    f.Field("sortingOrder", &Canvas::sortingOrder);
}

float Canvas::scaleFactor() const {
    const float w = static_cast<float>(Screen::width());
    const float h = static_cast<float>(Screen::height());
    // Without a usable screen or reference size the scale is 1, which keeps size() from dividing
    // by zero.
    if (!(w > 0) || !(h > 0) || !(referenceResolution.x > 0) || !(referenceResolution.y > 0)) return 1.0f;
    const float rw = w / referenceResolution.x;
    const float rh = h / referenceResolution.y;
    // For a 1920x1080 screen and a 1080x1920 reference, rw is about 1.78 and rh about 0.56. Expand
    // takes 0.56 and gives a canvas of about 3413x1920; Shrink takes 1.78 and gives 1080x607.5.
    switch (screenMatchMode) {
        case ScreenMatchMode::Expand: return std::fmin(rw, rh);
        case ScreenMatchMode::Shrink: return std::fmax(rw, rh);
        case ScreenMatchMode::MatchWidthOrHeight: break;
    }
    const float m = Mathf::Clamp01(matchWidthOrHeight);
    // In log space opposite ratios cancel: rw = 2, rh = 0.5 and m = 0.5 give 2^0 = 1, where a
    // plain average would give 1.25.
    return std::exp2(Mathf::Lerp(std::log2(rw), std::log2(rh), m));
}

Vector2 Canvas::size() const {
    const float s = scaleFactor();
    return Vector2(static_cast<float>(Screen::width()) / s, static_cast<float>(Screen::height()) / s);
}

bool Canvas::isRootCanvas() const {
    // Starts at the parent, so the canvas does not count itself. A disabled outer canvas is passed
    // over and the search goes on above it.
    for (const Transform* t = transform().parent(); t; t = t->parent())
        if (auto* c = t->gameObject().GetComponent<Canvas>(); c && c->enabled()) return false;
    return true;
}

RectTransform& Canvas::rectTransform() const { return RequireRectTransform(gameObject()); }

void Canvas::SyncTree(const Transform& t) {
    // Hidden windows are synced lazily when read or shown; walking them every frame was the
    // largest per-frame cost of a battle.
    if (!t.gameObject().activeSelf()) return;
    if (auto* r = t.gameObject().GetComponent<RectTransform>()) r->Sync();
    // Children come after their parent's own Sync.
    for (const Transform* child : t.children()) SyncTree(*child);
}

void Canvas::UpdateLayout() const {
    // Nothing in a sync changes a size: every parent's rectangle is worked out once.
    const RectTransform::LayoutPass pass;
    SyncTree(transform());
}

void Canvas::Awake() {
    RectTransform& r = rectTransform();
    r.ownCanvas = this;
    RectTransform::LayoutChanged();
    r.Sync();
}

void Canvas::OnEnable() {
    system = &Engine::Current().Service<EventSystem>();
    // Each enabling takes a new number, so a canvas switched off and on again draws above others
    // of equal sortingOrder.
    enableOrder = system->Register(this);
    RectTransform::LayoutChanged();
}

void Canvas::OnDisable() {
    if (system) system->Unregister(this);
    system = nullptr;
    RectTransform::LayoutChanged();
}

void Canvas::OnDestroy() {
    // Cleared only while it still names this canvas, so that the rectangle keeps no dangling
    // pointer and another canvas's claim is left alone.
    if (auto* r = GetComponent<RectTransform>(); r && r->ownCanvas == this) r->ownCanvas = nullptr;
    RectTransform::LayoutChanged();
}

}  // namespace engine
