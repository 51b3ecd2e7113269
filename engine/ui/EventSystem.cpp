/*
 * Turns pointer and key input into presses, drags, clicks and focus for the interface's
 * selectables. Each late frame brings the layouts up to date first, because hit tests read the
 * rectangles, then handles the pointer and then the keys. Raycast serves both: it finds what a
 * press lands on, whether a release is still on the same selectable, and whether a key target is
 * covered. The pressed and focused selectables carry over between frames, while the root canvas
 * and target lists are rebuilt in place, so a reference to either changes with the next query.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace engine {

EventSystem* EventSystem::current() {
    Engine* e = Engine::CurrentOrNull();
    return e ? e->FindService<EventSystem>() : nullptr;
}

bool EventSystem::IsPointerOverUI() {
    Engine* e = Engine::CurrentOrNull();
    EventSystem* s = e ? e->FindService<EventSystem>() : nullptr;
    return s && s->IsPointerOverUI(e->input.pointerPosition);
}

uint64_t EventSystem::Register(Canvas* canvas) {
    // A second registration adds no second entry but still hands out a new enable number.
    if (std::find(canvases.begin(), canvases.end(), canvas) == canvases.end()) canvases.push_back(canvas);
    return nextEnableOrder++;
}

void EventSystem::Unregister(Canvas* canvas) {
    std::erase(canvases, canvas);
    // The sorted list holds raw pointers too and would otherwise keep this one until the next
    // Sort.
    std::erase(rootCanvases, canvas);
}

// Rebuilds the list of active root canvases, bottom one first. It runs on each query, so a changed
// sortingOrder or parent takes effect without any notice to this class.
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
        // A group that ignores its parents replaces the inherited value: with `inherited` false
        // and its own flag true, the result is true again.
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
    // The index is unsigned, so the test comes before the decrement; an object without children
    // skips the loop.
    for (size_t i = kids.size(); i-- > 0;)
        if (Graphic* g = HitTree(*kids[i], p, blocks)) return g;
    // Tested only after the children, because a group further down that ignores its parents may
    // let its own graphics be hit again.
    if (!blocks) return nullptr;
    Graphic* g = FirstEnabledGraphic(o);
    if (g && g->raycastTarget && g->rectTransform().ContainsScreenPoint(p)) return g;
    return nullptr;
}

// Climbs from the hit graphic to the canvas root, root included, so a label inside a button leads
// to that button. A disabled selectable is passed over, but one that is merely not interactable is
// still returned.
Selectable* HandlerOf(const Graphic& g, const Transform& root) {
    for (const Transform* t = &g.transform(); t; t = t->parent()) {
        for (const auto& c : t->gameObject().Components())
            if (auto* s = dynamic_cast<Selectable*>(c.get()); s && s->enabled()) return s;
        if (t == &root) break;
    }
    return nullptr;
}

void CollectSelectables(const Transform& t, std::vector<Selectable*>& out) {
    const GameObject& o = t.gameObject();
    if (!o.activeSelf()) return;
    for (const auto& c : o.Components())
        if (auto* s = dynamic_cast<Selectable*>(c.get()); s && s->enabled() && s->navigable) out.push_back(s);
    for (const Transform* child : t.children()) CollectSelectables(*child, out);
}

// Reading order: rows from the top (centres within half the lower height count as one row),
// then from the left.
bool ReadsBefore(const Rect& a, const Rect& b) {
    // With heights 40 and 60 the tolerance is 20: centres 15 apart in y share a row and go by x,
    // while centres 25 apart go by y, the higher one first.
    const float rowTolerance = 0.5f * std::min(a.height, b.height);
    const float ay = a.center().y, by = b.center().y;
    if (std::abs(ay - by) > rowTolerance) return ay > by;
    return a.center().x < b.center().x;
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
    // Canvases are sorted bottom first, so the search runs backwards to meet the topmost one
    // first.
    for (size_t i = order.size(); i-- > 0;) {
        const Transform& root = order[i]->transform();
        // HitTree sees groups only from the root down, so the groups above the canvas are passed
        // in as its starting value. A graphic without a handler still ends the search and hides
        // what lies beneath it.
        if (Graphic* g = HitTree(root, screenPoint, CanvasGroup::GroupsBlockRaycasts(root.gameObject()))) {
            return {g, HandlerOf(*g, root)};
        }
    }
    return {};
}

// Fills `out` in drawing order: lower canvases first, and a parent before its children.
void EventSystem::CollectGraphics(std::vector<Graphic*>& out) {
    out.clear();
    for (Canvas* c : Canvases()) CollectTree(c->transform(), out);
}

void EventSystem::ReleasePress(Vector2 position, bool allowClick) {
    Selectable* s = pressed.get();
    // Forgotten before the callbacks run, so that a callback does not find this press still held.
    pressed.reset();
    if (!s) return;
    s->pressed = false;
    s->pointerInside = false;
    s->RefreshTint();
    s->OnPointerUp(position);
    // A click needs the release to land on the selectable that took the press. Both conditions are
    // checked after OnPointerUp, so they reflect what that call changed.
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
        // Pointing at the interface ends keyboard use (a press on the empty world, such as the
        // steering keys' joystick finger, does not).
        if (hit.handler) {
            keyboardActive = false;
            focused.reset();
            pressedAny.Raise(*hit.handler, hit.handler->IsInteractable());
        }
        // Asked again after pressedAny, whose listeners may have changed the answer. A selectable
        // that is not interactable is reported there but never becomes the pressed one.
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
            // Sliding off only clears pointerInside; the press stays held and OnDrag goes on, so
            // sliding back before the release still gives a click.
            s->pointerInside = Raycast(p).handler == s;
            s->RefreshTint();
            s->OnDrag(p);
        }
    }
    // Not part of the chain above, so a press and release within one frame still make a full
    // click.
    if (in.pointerReleased) ReleasePress(p, true);
    HandleKeys();
}

// ---------------------------------------------------------------- keyboard

void EventSystem::SetFocus(Selectable* target) {
    // The target is not checked here; HandleKeys moves the focus to the first target if this one
    // cannot be reached.
    focused = target;
    keyboardActive = true;
}

bool EventSystem::IsTarget(Selectable& s) {
    // The raycast at its own click point rules out a selectable that is covered, for example by a
    // window on top.
    return s.enabled() && s.navigable && s.IsInteractable() && Raycast(s.ClickPoint()).handler == &s;
}

const std::vector<Selectable*>& EventSystem::NavigationTargets() {
    targets.clear();
    for (Canvas* c : Canvases()) CollectSelectables(c->transform(), targets);
    // Filtering waits until the canvas loop has ended: IsTarget raycasts, and that rebuilds the
    // very list the loop walks.
    std::erase_if(targets, [this](Selectable* s) { return !IsTarget(*s); });
    // Insertion sort: a few buttons, no allocation.
    for (size_t i = 1; i < targets.size(); ++i) {
        Selectable* s = targets[i];
        const Rect r = s->GetScreenRect();
        size_t j = i;
        while (j > 0 && ReadsBefore(r, targets[j - 1]->GetScreenRect())) {
            targets[j] = targets[j - 1];
            --j;
        }
        targets[j] = s;
    }
    return targets;
}

bool EventSystem::HasNavigationTargets() { return !NavigationTargets().empty(); }

// Searches the targets left by the last NavigationTargets call, so that has to run first.
// `direction` has length 1, which makes `along` and `across` distances on screen.
Selectable* EventSystem::NextInDirection(const Selectable& from, Vector2 direction) const {
    const Vector2 origin = from.ClickPoint();
    Selectable* best = nullptr;
    float bestScore = 0;
    for (Selectable* s : targets) {
        if (s == &from) continue;
        const Vector2 v = s->ClickPoint() - origin;
        const float along = Vector2::Dot(v, direction);
        const float across = std::abs(v.x * direction.y - v.y * direction.x);
        // Only what lies ahead, within about 60 degrees of the key's direction.
        if (along <= 0.5f || across > 2.0f * along) continue;
        // Straight ahead wins over nearer but off to the side.
        const float score = along + 2.0f * across;
        // The lowest score wins. For the right arrow, a target at (100, 0) scores 100 and beats a
        // nearer one at (50, 40), which scores 130; one at (50, 110) was dropped already, as 110
        // exceeds 2 * 50. On a tie the earlier target stays.
        if (!best || score < bestScore) best = s, bestScore = score;
    }
    return best;
}

void EventSystem::HandleKeys() {
    const InputState& in = engine.input;
    auto down = [&in](KeyCode k) { return in.keysPressed[static_cast<size_t>(k)]; };
    auto held = [&in](KeyCode k) { return in.keysHeld[static_cast<size_t>(k)]; };
    const bool tab = down(KeyCode::Tab);
    const bool submit = down(KeyCode::Return) || down(KeyCode::Space);
    const bool cancel = down(KeyCode::Escape);
    Vector2 arrow(0, 0);
    // One arrow counts per frame; with several pressed at once, up goes before down, left and
    // right.
    if (down(KeyCode::UpArrow)) arrow = Vector2(0, 1);
    else if (down(KeyCode::DownArrow)) arrow = Vector2(0, -1);
    else if (down(KeyCode::LeftArrow)) arrow = Vector2(-1, 0);
    else if (down(KeyCode::RightArrow)) arrow = Vector2(1, 0);
    // Any key starts keyboard use (steering with W/A/S/D too), so a window that opens next
    // has its first button focused.
    if (in.keysPressed.any()) keyboardActive = true;
    if (!keyboardActive) return;
    // Most frames: no key, and the focus is still where it can be pressed.
    Selectable* still = focused.get();
    // Leaving here spares the rebuild and sort of the target list, which raycasts once for each
    // candidate.
    if (!tab && !submit && !cancel && arrow == Vector2(0, 0) && still && IsTarget(*still)) return;

    const std::vector<Selectable*>& list = NavigationTargets();
    if (cancel) {
        // The first cancel button in reading order takes Escape, whatever has the focus. Without
        // one, the key only helps to settle the focus below.
        for (Selectable* s : list) {
            auto* b = dynamic_cast<Button*>(s);
            if (!b || !b->cancel) continue;
            focused = b;
            pressedAny.Raise(*b, true);
            b->OnSubmit();
            return;
        }
    }
    Selectable* current = focused.get();
    // A focused selectable that is now hidden, covered or disabled is not in the list and counts
    // as no focus.
    if (current && std::find(list.begin(), list.end(), current) == list.end()) current = nullptr;
    if (!current) {
        // Nothing focused yet (or it went away): the first target, without acting on the key.
        focused = list.empty() ? nullptr : list.front();
        return;
    }
    if (tab) {
        const bool back = held(KeyCode::LeftShift) || held(KeyCode::RightShift);
        const size_t n = list.size();
        const size_t i = static_cast<size_t>(std::find(list.begin(), list.end(), current) - list.begin());
        // Wraps at both ends: with three targets, back from 0 gives (0 + 3 - 1) % 3 = 2 and
        // forward from 2 gives 0. Adding n first keeps the unsigned index from going below zero.
        focused = list[back ? (i + n - 1) % n : (i + 1) % n];
    } else if (arrow != Vector2(0, 0)) {
        if (Selectable* next = NextInDirection(*current, arrow)) focused = next;
    } else if (submit) {
        pressedAny.Raise(*current, true);
        current->OnSubmit();
    }
}

void EventSystem::OnSceneUnloaded() {
    // Both refer to selectables of the scene that is going away. keyboardActive is kept, so a
    // player using keys gets the first target of the next scene focused.
    pressed.reset();
    focused.reset();
}

}  // namespace engine
