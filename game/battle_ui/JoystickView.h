#pragma once
// The floating joystick: a translucent base ring and a solid knob that fade in at a touch,
// follow the finger, and on release glide back together and fade out (in about 1/6 s).
#include "engine/core/Component.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Vector3.h"

namespace engine {
class CanvasGroup;
class RectTransform;
}  // namespace engine

namespace Zelvo::GameUI {

class JoystickView final : public engine::Component {
public:
    engine::CanvasGroup* canvasGroup = nullptr;  // opacity of the whole joystick
    engine::RectTransform* upPiece = nullptr;    // the knob
    engine::RectTransform* downPiece = nullptr;  // the base
    bool visible = false;

    static constexpr float kLandscapeBase = 1248;
    static constexpr float kPortraitBase = 702;

    // Both pieces to `position` (screen pixels).
    void SetDownPiecePosition(engine::Vector3 position);
    // The knob to `position`.
    void SetUpPiecePosition(engine::Vector3 position);
    void SetVisible(bool view);
    // The base's size for the current screen: 1248 when wider than high, else 702.
    void SizeBase();

    void Update() override;
    static void Describe(engine::FieldSet<JoystickView>& f);

private:
};

}  // namespace Zelvo::GameUI
