#pragma once
// A screen-space overlay canvas: the root of an interface layout. Its rectangle covers the
// screen and is measured in reference pixels: the canvas is scaled from `referenceResolution`
// to the screen, so one layout serves every screen size. Elements anchored to the canvas edges
// stay at those edges in portrait and landscape; nothing is stretched unevenly.
//
// Canvases draw in `sortingOrder` (higher on top; equal orders in the order the canvases were
// enabled), and within a canvas in hierarchy order: a parent before its children, earlier
// siblings before later ones, so later siblings are on top.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Vector2.h"

namespace engine {

class RectTransform;
class EventSystem;

class Canvas final : public Component {
public:
    enum class ScreenMatchMode {
        // Scale by the screen's width, height or a blend (matchWidthOrHeight 0 = width, 1 = height),
        // blended in log space as a canvas scaler does.
        MatchWidthOrHeight,
        // The smaller of the two ratios: the whole reference rectangle always fits on screen,
        // the canvas grows along the longer side (the default: portrait layouts keep their
        // proportions in a landscape window).
        Expand,
        // The larger of the two ratios: the canvas never exceeds the reference along either side.
        Shrink,
    };

    Vector2 referenceResolution{1080, 1920};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::Expand;
    float matchWidthOrHeight = 0;
    int sortingOrder = 0;

    // Screen pixels per reference pixel, from the current screen size.
    float scaleFactor() const;
    // The canvas rectangle size in reference pixels (screen size / scaleFactor).
    Vector2 size() const;
    // True unless the canvas sits under another canvas (then it is an ordinary rectangle of
    // the outer canvas and draws with it).
    bool isRootCanvas() const;
    RectTransform& rectTransform() const;

    // Brings the canvas and every rectangle below it up to date with the screen.
    void UpdateLayout() const;

    // Order in which canvases with equal sortingOrder draw (set when enabled).
    uint64_t EnableOrder() const { return enableOrder; }

    static void Describe(FieldSet<Canvas>& f);
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    static void SyncTree(const Transform& t);

    EventSystem* system = nullptr;  // the one this canvas is registered with
    uint64_t enableOrder = 0;
};

template <>
struct EnumNames<Canvas::ScreenMatchMode> {
    static const std::vector<std::pair<const char*, Canvas::ScreenMatchMode>>* Get();
};

}  // namespace engine
