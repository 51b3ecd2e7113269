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

    // The engine's event system, created and registered on first use.
    static EventSystem& For(Engine& engine);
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

    // The selectable currently held down by the pointer, if any.
    Selectable* pressedSelectable() const { return pressed.get(); }

    void OnLateFrame() override;
    void OnSceneUnloaded() override;

private:
    friend class Canvas;
    uint64_t Register(Canvas* canvas);
    void Unregister(Canvas* canvas);
    void Sort();
    void ReleasePress(Vector2 position, bool allowClick);

    Engine& engine;
    std::vector<Canvas*> canvases;       // all enabled canvases
    std::vector<Canvas*> rootCanvases;   // drawing order
    Ref<Selectable> pressed;
    uint64_t nextEnableOrder = 1;
};

}  // namespace engine
