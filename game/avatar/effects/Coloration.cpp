/*
 * Settles the slime's colour once at set-up and hands it through Apply to the slime, its body
 * material and, where the avatar has one, its Effects. Apply can be called again later to recolour
 * the slime. The two static helpers work on colours alone and touch no slime.
 */
#include "game/avatar/effects/Coloration.h"

#include <cmath>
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
    if (RandomColor) color = engine::Color::HSVToRGB(engine::Random::value(), 1, 1);
    // Checked before Apply, which uses the renderer without a test of its own.
    if (!slime->slimeRenderer)
        throw std::logic_error("Coloration on '" + gameObject().Path() + "': the slime has no body renderer");
    Apply(color);
}

void Coloration::Apply(const engine::Color& value) {
    color = value;
    slime->color = color;
    slime->slimeRenderer->material()->SetColor(kSlimeColorId, color);
    if (Effects* effects = slime->GetAvatarComponent<Effects>()) effects->SetColor(color);
}

engine::Color Coloration::AwayFrom(const engine::Color& mine, int step) {
    float h = 0, s = 0, v = 0;
    engine::Color::RGBToHSV(mine, h, s, v);
    // The remainder gives turns of 0.34, 0.45 and 0.56. With hue 0.8 and step 4 the sum is 1.25,
    // and taking off the floor wraps it to 0.25.
    float away = h + 0.34f + 0.11f * static_cast<float>(step % 3);
    away -= std::floor(away);
    return engine::Color::HSVToRGB(away, 0.85f, 0.95f);
}

bool Coloration::LookAlike(const engine::Color& a, const engine::Color& b) {
    // In 0..255 units: close colours (about a fifth of the way across the colour cube).
    const float dr = (a.r - b.r) * 255, dg = (a.g - b.g) * 255, db = (a.b - b.b) * 255;
    // Squared distances are compared, so no root is needed. A gap of 0.3 in one channel alone is
    // 76.5 units and alike; 0.36 is 91.8 and distinct.
    return dr * dr + dg * dg + db * db < 90.0f * 90.0f;
}

}  // namespace Zelvo::Avatar
