/*
 * Drives three particle systems from the slime's events and from SetColor. Set-up stores the
 * splash's local pose and prepares its tints; death recolours the splash, moves it out of the
 * slime's tree and plays it; resurrection puts it back under this object with the stored pose. The
 * splash is held through a reference that is tested before use after set-up, because it can be
 * outside the tree when things are destroyed.
 */
#include "game/avatar/effects/Effects.h"

#include <stdexcept>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "game/avatar/Move.h"
#include "game/avatar/Slime.h"

GLOOPOLIS_COMPONENT(Zelvo::Avatar::Effects, "Effects");

namespace Zelvo::Avatar {

void Effects::Describe(engine::FieldSet<Effects>& f) {
    f.Field("slimeTrail", &Effects::slimeTrail).Required();
    f.Field("levelUp", &Effects::levelUp).Required();
    f.Field("die", &Effects::die).Required();
    f.Field("trailMaterial", &Effects::trailMaterial).Required();
}

void Effects::OnInitialized() {
    slime->LevelChanged.Add(this, &Effects::PlayLevelUp);
    slime->Resurected.Add(this, &Effects::Resurect);
    slime->Died.Add(this, &Effects::PlayDie);
    move = slime->Move;
    // Taken while the splash still sits in its authored place, as Resurect needs these values
    // after the splash has been detached.
    dieLocalScale = die->transform().localScale();
    dieLocalRotation = die->transform().localRotation();
    // The splash's renderers and a tint of its own for each, made now: a death recolours them.
    for (auto* r : die->GetComponentsInChildren<engine::ParticleSystemRenderer>(true)) {
        // Both lists grow together, so index i means the same renderer in each; PlayDie relies on
        // that.
        dieRenderers.emplace_back(r);
        dieTints.push_back(trailMaterial->Clone());
    }
}

// Works on a clone, so trailMaterial keeps its own colour and alpha as the template for later
// tints.
std::shared_ptr<engine::Material> Effects::Tinted(const engine::Color& color) const {
    std::shared_ptr<engine::Material> m = trailMaterial->Clone();
    m->SetColor(engine::Color(color.r, color.g, color.b, trailMaterial->color().a));
    return m;
}

void Effects::SetColor(const engine::Color& color) {
    slimeTrail->main.startColor = color;
    if (auto* r = slimeTrail->GetComponent<engine::ParticleSystemRenderer>()) r->SetMaterial(Tinted(color));
    slimeTrail->Play();
}

namespace {
// A burst plays again from its start even while the last one is still emitting (two level-ups
// in quick succession each get their stars).
void Replay(engine::ParticleSystem& p) {
    if (p.isEmitting()) p.Stop();
    p.Play();
}
}  // namespace

void Effects::PlayLevelUp() { Replay(*levelUp); }

void Effects::PlayDie(Slime& dead) {
    engine::ParticleSystem* splash = die.get();
    if (!splash) return;
    // The movement object's position is preferred; the slime's own serves when there was no Move
    // at set-up.
    splash->transform().SetPosition(move ? move->transform().position() : dead.position());
    splash->main.startColor = dead.color;
    for (size_t i = 0; i < dieRenderers.size(); ++i) {
        engine::ParticleSystemRenderer* r = dieRenderers[i].get();
        if (!r) continue;
        // Reuses the clone made at set-up, so a death creates no material. Only the alpha comes
        // from trailMaterial.
        dieTints[i]->SetColor(engine::Color(dead.color.r, dead.color.g, dead.color.b, trailMaterial->color().a));
        r->SetMaterial(dieTints[i]);
    }
    // Detached before the replay, so the burst already starts outside the slime's tree.
    splash->transform().SetParent(nullptr, true);
    Replay(*splash);
}

// A splash still under this object is left alone here; only a detached one has to be destroyed by
// hand.
void Effects::OnDestroy() {
    // A splash still out in the world goes with the slime.
    if (engine::ParticleSystem* splash = die.get(); splash && !splash->transform().IsChildOf(transform()))
        engine::Destroy(&splash->gameObject());
}

void Effects::Resurect(Slime&) {
    engine::ParticleSystem* splash = die.get();
    if (!splash) return;
    // Rotation and scale are restored from set-up, while the position becomes zero whatever it was
    // before.
    splash->transform().SetParent(&transform(), false);
    splash->transform().SetLocalPosition(engine::Vector3::zero());
    splash->transform().SetLocalRotation(dieLocalRotation);
    splash->transform().SetLocalScale(dieLocalScale);
}

}  // namespace Zelvo::Avatar
