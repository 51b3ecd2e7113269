#pragma once
// The body colour: a fixed one from the avatar's data, or a random hue at full saturation and
// value. It becomes the slime's `color`, the body material's "_SlimeColor" and the trail's tint.
#include "engine/data/Fields.h"
#include "engine/math/Color.h"
#include "game/avatar/AvatarComponent.h"

namespace Zelvo::Avatar {

class Coloration : public AvatarComponent {
public:
    engine::Color color = engine::Color::white();
    bool RandomColor = true;

    // Throws std::logic_error when the slime has no body renderer.
    void OnInitialized() override;

    static void Describe(engine::FieldSet<Coloration>& f);
};

}  // namespace Zelvo::Avatar
