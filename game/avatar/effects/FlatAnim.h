#pragma once
// The hop squash: every frame the body material's "_Flatten" follows the hop of Move (0.5 is
// the round rest shape). A standing slime breathes with the small amplitude, a running one
// bounces with the large one; bigger slimes squash less. Lives on the body object.
#include "engine/core/Ref.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Vector2.h"
#include "game/avatar/AvatarComponent.h"

namespace engine {
class Renderer;
}

namespace Zelvo::Avatar {

class FlatAnim : public AvatarComponent {
public:
    // Squash amplitude standing (x) and at full speed (y).
    engine::Vector2 amplitude = engine::Vector2(0.1f, 1);
    // Eased speed factor that blends the two amplitudes.
    float flatten = 0;

    void OnInitialized() override;
    // One frame of the squash (the slime's OnUpdate, when the slime has a Move).
    void TileAnim();

    engine::Renderer* renderer() const { return bodyRenderer.get(); }

    static void Describe(engine::FieldSet<FlatAnim>& f);

private:
    engine::Ref<engine::Renderer> bodyRenderer;
};

}  // namespace Zelvo::Avatar
