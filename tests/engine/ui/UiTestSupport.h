/*
 * Builds small interface trees for tests. A layout value is applied to a new child object by
 * MakeRect, and the fixture adds an image and then a button on top of the same object, so each
 * builder extends the one before it. Parents must exist first, starting from a canvas.
 */
#pragma once
// Small builders for interface tests: a canvas and rectangles placed by anchors.
#include "engine/core/Core.h"
#include "engine/ui/UI.h"
#include "tests/support/Fixtures.h"

namespace uitest {

// Tests fill this by position, so the order of the fields matters: anchors, pivot, position, size.
// The defaults give a 100 x 100 rectangle in the parent's centre.
struct RectLayout {
    engine::Vector2 anchorMin{0.5f, 0.5f};
    engine::Vector2 anchorMax{0.5f, 0.5f};
    engine::Vector2 pivot{0.5f, 0.5f};
    engine::Vector2 anchoredPosition{0, 0};
    engine::Vector2 sizeDelta{100, 100};
};

inline engine::RectTransform* MakeRect(const std::string& name, engine::Transform& parent, const RectLayout& s) {
    engine::GameObject* o = engine::GameObject::Create(name, &parent);
    auto* r = o->AddComponent<engine::RectTransform>();
    r->SetAnchorMin(s.anchorMin);
    r->SetAnchorMax(s.anchorMax);
    r->SetPivot(s.pivot);
    r->SetSizeDelta(s.sizeDelta);
    r->SetAnchoredPosition(s.anchoredPosition);
    return r;
}

// A centred rectangle of `size` at `offset` from the parent's centre.
inline RectLayout Centered(engine::Vector2 offset, engine::Vector2 size) {
    RectLayout s;
    s.anchoredPosition = offset;
    s.sizeDelta = size;
    return s;
}

class UiTest : public testsupport::EngineTest {
protected:
    engine::Canvas* MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
        engine::GameObject* o = engine::GameObject::Create(name);
        auto* c = o->AddComponent<engine::Canvas>();
        c->sortingOrder = sortingOrder;
        return c;
    }
    engine::Image* MakeImage(const std::string& name, engine::Transform& parent, const RectLayout& s) {
        return MakeRect(name, parent, s)->gameObject().AddComponent<engine::Image>();
    }
    engine::Button* MakeButton(const std::string& name, engine::Transform& parent, const RectLayout& s, int* clicks) {
        engine::Image* image = MakeImage(name, parent, s);
        auto* b = image->gameObject().AddComponent<engine::Button>();
        // The handler keeps the pointer, so the counter must outlive any click on the button.
        if (clicks) b->onClick.Add([clicks] { ++*clicks; });
        return b;
    }
    void Tap(engine::Vector2 pixel) { engine::TapAt(engine, pixel); }
};

}  // namespace uitest
