#include "game/camera/ClipFood.h"

#include <stdexcept>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "game/avatar/Move.h"
#include "game/avatar/Size.h"
#include "game/avatar/Slime.h"
#include "game/city/FoodStuff.h"

GLOOPOLIS_COMPONENT(ClipFood, "ClipFood");

using engine::Vector3;

void ClipFood::Describe(engine::FieldSet<ClipFood>& f) {
    f.Field("alphaMaterial", &ClipFood::alphaMaterial).Required();
    f.Field("standardMaterial", &ClipFood::standardMaterial).Required();
}

void ClipFood::SetTarget(Zelvo::Avatar::Slime& s) {
    const std::string where = "ClipFood '" + gameObject().Path() + "': ";
    capsuleCollider = GetComponent<engine::CapsuleCollider>();
    if (!capsuleCollider) throw std::logic_error(where + "no CapsuleCollider on the camera object");
    slime = &s;
    if (s.Move) target = &s.Move->transform();
    targetSet = true;
}

void ClipFood::FixedUpdate() {
    if (!targetSet) return;
    Zelvo::Avatar::Slime* player = slime.get();
    engine::Transform* body = target.get();
    // Without the slime there is nothing left to keep in sight.
    if (!player || !body || !player->Size) return;

    const float length = Vector3::Distance(transform().position(), body->position());
    // The capsule's axis ends at the slime's base; wide enough to hold the whole body as the
    // camera sees it (its middle stands a radius above the base, off the axis).
    const float radius = player->Size->Value * 0.5f * kReach;
    if (capsuleCollider->height() != length) capsuleCollider->SetHeight(length);
    const Vector3 centre(0, 0, length * 0.5f);
    if (capsuleCollider->center() != centre) capsuleCollider->SetCenter(centre);
    if (capsuleCollider->radius() != radius) capsuleCollider->SetRadius(radius);

    const float realVolume = player->RealVolume();
    for (const engine::Ref<FoodStuff>& ref : inColission) {
        FoodStuff* food = ref.get();
        if (!food) continue;
        // Whatever is bigger than the slime hides it, edible or not; smaller things do not.
        // Drawn normally: with the food's own materials, each renderer its own.
        if (food->realVolume() <= realVolume) food->RestoreMaterials(standardMaterial);
        else food->SetMaterial(alphaMaterial);
    }
}

// The collider's own object is asked first, then the object of the rigidbody it is attached to,
// which covers colliders on child objects of a food.
FoodStuff* ClipFood::FoodOf(engine::Collider& other) {
    if (auto* food = other.gameObject().GetComponent<FoodStuff>()) return food;
    if (engine::Rigidbody* body = other.attachedRigidbody()) return body->gameObject().GetComponent<FoodStuff>();
    return nullptr;
}

void ClipFood::OnTriggerEnter(engine::Collider& other) {
    if (FoodStuff* food = FoodOf(other)) inColission.emplace_back(food);
}

void ClipFood::OnTriggerExit(engine::Collider& other) {
    FoodStuff* food = FoodOf(other);
    if (!food) return;
    food->RestoreMaterials(standardMaterial);
    // One exit drops one listing; a food listed twice stays in the list and has its material
    // chosen again in the next physics step.
    for (auto it = inColission.begin(); it != inColission.end(); ++it)
        if (it->get() == food) {
            inColission.erase(it);
            break;
        }
}
