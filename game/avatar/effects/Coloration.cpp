/*
 * Settles on one colour at initialization and hands it to the slime, whose copy Effects reads for
 * the death splash, then to the body material and to the trail.
 */
#include "game/avatar/effects/Coloration.h"

#include <stdexcept>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/render/Renderer.h"
#include "game/avatar/Slime.h"
#include "game/avatar/effects/Effects.h"

GLOOPOLIS_COMPONENT(Zelvo::Avatar::Coloration, "Coloration");

namespace Zelvo::Avatar {

namespace {
const int kSlimeColorId = engine::Material::PropertyToID("_SlimeColor");
}

void Coloration::Describe(engine::FieldSet<Coloration>& f) {
    f.Field("color", &Coloration::color);
    f.Field("RandomColor", &Coloration::RandomColor);
}

void Coloration::OnInitialized() {
    // Runs first because the steps below pass the result on. With RandomColor set, the colour from
    // the data is overwritten; a hue of 0 would give pure red.
    if (RandomColor) color = engine::Color::HSVToRGB(engine::Random::value(), 1, 1);
    if (!slime->slimeRenderer)
        throw std::logic_error("Coloration on '" + gameObject().Path() + "': the slime has no body renderer");
    slime->color = color;
    slime->slimeRenderer->material()->SetColor(kSlimeColorId, color);
    if (Effects* effects = slime->GetAvatarComponent<Effects>()) effects->SetColor(color);
}

}  // namespace Zelvo::Avatar
