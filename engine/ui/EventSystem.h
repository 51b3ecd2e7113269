#pragma once
// The interface's frame service: keeps the enabled canvases, brings their layouts up to date
// with the screen, and routes the primary pointer to buttons and scrollbars.
//
// Once per frame (after LateUpdate) it reads engine::Input: a press goes to the selectable of
// the topmost graphic with `raycastTarget` under the pointer (canvases by sorting order, then
// hierarchy order, later siblings on top), provided that selectable is interactable (its flag,
// and every canvas group above it). The topmost graphic always stops the press from reaching
// anything beneath it, so a panel blocks the buttons behind it and a disabled button blocks
// what lies under it. A click is a press and a release over the same selectable while it is
// still interactable. Canvas groups with `blocksRaycasts` off make their graphics transparent
// to the pointer.
//
// Keyboard: the same buttons can be reached without a pointer. The navigation targets are the
// navigable, interactable selectables that a tap at their centre would reach (so a button under
// an open window's panel is not one). Tab and Shift+Tab step through them in reading order (top
// to bottom, then left to right, wrapping); the arrow keys move to the nearest target in their
// direction; Return or Space presses the focused one; Escape presses a target Button marked
// `cancel`. Any key starts keyboard use: from then on a target is focused
// whenever there is one (the first in reading order when the focused one went away, so a window
// that opens has its first button focused), until the pointer presses a selectable, which hides
// the focus again. Keys are read after the pointer, once per frame.
//
// Created by the first canvas that is enabled; lives as long as its engine.
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"

namespace engine {

class Canvas;
class Graphic;
class Selectable;

class EventSystem final : public EngineModule {
public:
    explicit EventSystem(Engine& engine) : engine(engine) {}

    // The current engine's event system, or null when no canvas has been enabled yet.
    static EventSystem* current();
    // Whether the current pointer position is over an interface graphic that takes pointer
    // input (false when there is no interface).
    static bool IsPointerOverUI();

    struct RaycastResult {
        Graphic* graphic = nullptr;      // the topmost hit graphic
        Selectable* handler = nullptr;   // its selectable (interactable or not), or null
        explicit operator bool() const { return graphic != nullptr; }
    };
    RaycastResult Raycast(Vector2 screenPoint);
    bool IsPointerOverUI(Vector2 screenPoint) { return static_cast<bool>(Raycast(screenPoint)); }

    // Brings every canvas layout up to date (also done each frame before the pointer is routed;
    // a renderer calls it before drawing).
    void UpdateLayout();
    // Enabled root canvases in drawing order, bottom first.
    const std::vector<Canvas*>& Canvases();
    // Every drawn graphic (active, enabled) in drawing order, bottom first; `out` is reused.
    void CollectGraphics(std::vector<Graphic*>& out);

    // Raised for every press of a selectable, by the pointer or by Return / Space / Escape, with
    // whether it was interactable (a press on a disabled button reaches nothing else): for the
    // interface's click sounds.
    Event<const Selectable&, bool> pressedAny;

    // The selectable currently held down by the pointer, if any.
    Selectable* pressedSelectable() const { return pressed.get(); }

    // ---- keyboard
    // The focused selectable (null when none). It may have stopped being a target since the
    // last frame; the next frame moves the focus on.
    Selectable* focusedSelectable() const { return focused.get(); }
    // Focuses `target` (null clears) and starts keyboard use, so the focus is shown.
    void SetFocus(Selectable* target);
    // Keyboard use is on: a renderer draws the focus.
    bool focusVisible() const { return keyboardActive && focused; }
    // The current navigation targets in reading order; the vector is reused by the next call.
    const std::vector<Selectable*>& NavigationTargets();
    // Whether anything can take the keyboard focus now (a window with buttons is open): the
    // window's steering keys leave the joystick alone then.
    bool HasNavigationTargets();

    void OnLateFrame() override;
    void OnSceneUnloaded() override;

private:
    friend class Canvas;
    uint64_t Register(Canvas* canvas);
    void Unregister(Canvas* canvas);
    void Sort();
    void ReleasePress(Vector2 position, bool allowClick);
    void HandleKeys();
    // Navigable, interactable, and what a tap at its centre reaches.
    bool IsTarget(Selectable& s);
    Selectable* NextInDirection(const Selectable& from, Vector2 direction) const;

    Engine& engine;
    std::vector<Canvas*> canvases;       // all enabled canvases
    std::vector<Canvas*> rootCanvases;   // drawing order
    Ref<Selectable> pressed;
    Ref<Selectable> focused;
    bool keyboardActive = false;
    std::vector<Selectable*> targets;  // scratch for NavigationTargets
    uint64_t nextEnableOrder = 1;
};

}  // namespace engine
