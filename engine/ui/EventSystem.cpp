#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace engine {

EventSystem& EventSystem::For(Engine& engine) {
    if (auto* existing = engine.GetModule<EventSystem>()) return *existing;
    auto created = std::make_shared<EventSystem>(engine);
    engine.AddModule(created.get());
    engine.Own(created);
    return *created;
}

EventSystem* EventSystem::current() {
    Engine* e = Engine::CurrentOrNull();
    return e ? e->GetModule<EventSystem>() : nullptr;
}

bool EventSystem::IsPointerOverUI() {
    Engine* e = Engine::CurrentOrNull();
    EventSystem* s = e ? e->GetModule<EventSystem>() : nullptr;
    return s && s->IsPointerOverUI(e->input.pointerPosition);
}

uint64_t EventSystem::Register(Canvas* canvas) {
    if (std::find(canvases.begin(), canvases.end(), canvas) == canvases.end()) canvases.push_back(canvas);
    return nextEnableOrder++;
}

void EventSystem::Unregister(Canvas* canvas) {
    std::erase(canvases, canvas);
    std::erase(rootCanvases, canvas);
}

void EventSystem::Sort() {
    rootCanvases.clear();
    for (Canvas* c : canvases)
        if (c->isActiveAndEnabled() && c->isRootCanvas()) rootCanvases.push_back(c);
    // Insertion sort: a handful of canvases, usually already in order, and no allocation.
    for (size_t i = 1; i < rootCanvases.size(); ++i) {
        Canvas* c = rootCanvases[i];
        size_t j = i;
        auto before = [](const Canvas* a, const Canvas* b) {
            return a->sortingOrder != b->sortingOrder ? a->sortingOrder < b->sortingOrder
                                                      : a->EnableOrder() < b->EnableOrder();
        };
        while (j > 0 && before(c, rootCanvases[j - 1])) {
            rootCanvases[j] = rootCanvases[j - 1];
            --j;
        }
        rootCanvases[j] = c;
    }
}

const std::vector<Canvas*>& EventSystem::Canvases() {
    Sort();
    return rootCanvases;
}

void EventSystem::UpdateLayout() {
    for (Canvas* c : Canvases()) c->UpdateLayout();
}

namespace {

// Applies the canvas groups on one object to the inherited "graphics take the pointer" flag.
bool BlocksAfterGroups(const GameObject& o, bool inherited) {
    bool blocks = inherited;
    for (const auto& c : o.Components()) {
        auto* g = dynamic_cast<const CanvasGroup*>(c.get());
        if (!g || !g->enabled()) continue;
        blocks = g->ignoreParentGroups ? g->blocksRaycasts : (blocks && g->blocksRaycasts);
    }
    return blocks;
}

Graphic* FirstEnabledGraphic(const GameObject& o) {
    for (const auto& c : o.Components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->enabled()) return g;
    return nullptr;
}

// Topmost hit in a subtree: later siblings first, children before their parent.
Graphic* HitTree(const Transform& t, Vector2 p, bool blocks) {
    const GameObject& o = t.gameObject();
    if (!o.activeSelf()) return nullptr;
    blocks = BlocksAfterGroups(o, blocks);
    const auto& kids = t.children();
    for (size_t i = kids.size(); i-- > 0;)
        if (Graphic* g = HitTree(*kids[i], p, blocks)) return g;
    if (!blocks) return nullptr;
    Graphic* g = FirstEnabledGraphic(o);
    if (g && g->raycastTarget && g->rectTransform().ContainsScreenPoint(p)) return g;
    return nullptr;
}

Selectable* HandlerOf(const Graphic& g, const Transform& root) {
    for (const Transform* t = &g.transform(); t; t = t->parent()) {
        for (const auto& c : t->gameObject().Components())
            if (auto* s = dynamic_cast<Selectable*>(c.get()); s && s->enabled()) return s;
        if (t == &root) break;
    }
    return nullptr;
}

void CollectTree(const Transform& t, std::vector<Graphic*>& out) {
    const GameObject& o = t.gameObject();
    if (!o.activeSelf()) return;
    if (Graphic* g = FirstEnabledGraphic(o)) out.push_back(g);
    for (const Transform* child : t.children()) CollectTree(*child, out);
}

}  // namespace

EventSystem::RaycastResult EventSystem::Raycast(Vector2 screenPoint) {
    const auto& order = Canvases();
    for (size_t i = order.size(); i-- > 0;) {
        const Transform& root = order[i]->transform();
        if (Graphic* g = HitTree(root, screenPoint, CanvasGroup::GroupsBlockRaycasts(root.gameObject()))) {
            return {g, HandlerOf(*g, root)};
        }
    }
    return {};
}

void EventSystem::CollectGraphics(std::vector<Graphic*>& out) {
    out.clear();
    for (Canvas* c : Canvases()) CollectTree(c->transform(), out);
}

void EventSystem::ReleasePress(Vector2 position, bool allowClick) {
    Selectable* s = pressed.get();
    pressed.reset();
    if (!s) return;
    s->pressed = false;
    s->pointerInside = false;
    s->RefreshTint();
    s->OnPointerUp(position);
    if (allowClick && Raycast(position).handler == s && s->IsInteractable()) s->OnPointerClick();
}

void EventSystem::OnLateFrame() {
    UpdateLayout();
    const InputState& in = engine.input;
    const Vector2 p = in.pointerPosition;
    if (in.pointerPressed) {
        // A press while another is still held (a release that was never seen) ends the old one.
        ReleasePress(p, false);
        RaycastResult hit = Raycast(p);
        if (hit.handler && hit.handler->IsInteractable()) {
            Selectable* s = hit.handler;
            pressed = s;
            s->pressed = true;
            s->pointerInside = true;
            s->RefreshTint();
            s->OnPointerDown(p);
        }
    } else if (in.pointerHeld) {
        if (Selectable* s = pressed.get()) {
            s->pointerInside = Raycast(p).handler == s;
            s->RefreshTint();
            s->OnDrag(p);
        }
    }
    if (in.pointerReleased) ReleasePress(p, true);
}

void EventSystem::OnSceneUnloaded() { pressed.reset(); }

}  // namespace engine
