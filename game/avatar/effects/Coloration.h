#pragma once
// The body colour: a fixed one from the avatar's data, or a random hue at full saturation and
// value. It becomes the slime's `color`, the body material's "_SlimeColor" and the trail's tint.
#include "engine/data/FieldsFwd.h"
#include "engine/math/Color.h"
#include "game/avatar/AvatarComponent.h"

namespace Zelvo::Avatar {

class Coloration : public AvatarComponent {
public:
    engine::Color color = engine::Color::white();
    bool RandomColor = true;

    // Throws std::logic_error when the slime has no body renderer.
    void OnInitialized() override;
    // Gives the slime another colour: body, effects and the slime's own colour.
    void Apply(const engine::Color& value);
    // A colour for a bot that must not be mistaken for the player's: `mine` turned a third of
    // the way round the hue circle and on, by `step`, saturated and bright.
    static engine::Color AwayFrom(const engine::Color& mine, int step);
    // Two slime colours a player could mistake for one another.
    static bool LookAlike(const engine::Color& a, const engine::Color& b);

    static void Describe(engine::FieldSet<Coloration>& f);
};

}  // namespace Zelvo::Avatar
