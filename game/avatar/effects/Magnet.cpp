/*
 * Keeps a list of food that entered the trigger and draws it toward this object on every slime
 * update. Entry decides by kind what is listed, and Magnetise tests each entry again before moving
 * it. Because entries are references to food that may be destroyed or leave play meanwhile, they
 * are resolved and tested on each pass.
 */
#include "game/avatar/effects/Magnet.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/avatar/Slime.h"
#include "game/city/Food.h"
#include "game/city/FoodSlime.h"
#include "game/city/FoodStuff.h"

GLOOPOLIS_COMPONENT(Zelvo::Avatar::Magnet, "Magnet");

namespace Zelvo::Avatar {

void Magnet::OnInitialized() {
    auto* shape = GetComponent<engine::Collider>();
    // A menu preview has had its colliders taken away: nothing to pull in.
    if (!shape && !slime->SlimeAsFood) return;
    // A slime that has SlimeAsFood is no preview, so a missing collider there is a set-up error.
    if (!shape) throw std::logic_error("Magnet on '" + gameObject().Path() + "': no collider on its object");
    shape->SetIsTrigger(true);
    slime->OnUpdate.Add(this, &Magnet::Magnetise);
}

// Looks on the collider's own object first, then on the rigidbody it belongs to, so food with
// colliders on child objects is found too. Null means the contact is not food.
Food* Magnet::FoodOf(engine::Collider& other) {
    if (Food* f = other.GetComponent<Food>()) return f;
    if (engine::Rigidbody* body = other.attachedRigidbody()) return body->GetComponent<Food>();
    return nullptr;
}

void Magnet::OnTriggerEnter(engine::Collider& other) {
    if (!slime) return;  // contacts before the slime set itself up
    Food* food = FoodOf(other);
    if (!food || dynamic_cast<FoodSlime*>(food)) return;
    bool listed = false;
    if (dynamic_cast<FoodStuff*>(food)) {
        listed = food->gameObject().activeInHierarchy();
    } else if (food->type() == FoodType::Car) {
        // Moving food is told apart by its kind: cars always, pedestrians the slime can eat.
        listed = true;
    } else if (food->type() == FoodType::Human) {
        // Size is tested at the moment of entry: a pedestrian too big then is not listed by later
        // growth alone, only by entering again. Cars skip this test, but the next pass drops one
        // that is too big.
        listed = slime->FakeVolume() >= food->GetEatenSize();
    }
    if (listed) magnetedFood.emplace_back(food);
}

void Magnet::OnTriggerExit(engine::Collider& other) {
    Food* food = FoodOf(other);
    if (!food || food->gameObject().activeInHierarchy()) return;
    for (auto it = magnetedFood.begin(); it != magnetedFood.end(); ++it)
        if (it->get() == food) {
            // Erasing invalidates the iterator, so the loop must end here.
            magnetedFood.erase(it);
            return;
        }
}

void Magnet::Magnetise() {
    const engine::Vector3 centre = transform().position();
    const float dt = engine::Time::deltaTime();
    const float size = slime->FakeVolume();
    bool drop = false;
    for (engine::Ref<Food>& ref : magnetedFood) {
        Food* food = ref.get();
        if (food && food->gameObject().activeInHierarchy() && size >= food->GetEatenSize()) {
            engine::Transform& t = food->transform();
            // Moves by a share of the remaining gap, so the pull weakens as food gets close: with
            // a gap of 2 and a frame of 0.02 seconds it moves 0.04.
            t.SetPosition(t.position() + (centre - t.position()) * dt);
        } else {
            // Only noted here, since erasing inside the loop would break the iteration.
            drop = true;
        }
    }
    if (!drop) return;
    // This condition is the exact opposite of the one in the loop above; change both together, or
    // entries are skipped without being dropped.
    std::erase_if(magnetedFood, [size](const engine::Ref<Food>& ref) {
        Food* food = ref.get();
        return !food || !food->gameObject().activeInHierarchy() || size < food->GetEatenSize();
    });
}

}  // namespace Zelvo::Avatar

// ---- field descriptions

void Zelvo::Avatar::Magnet::Describe(engine::FieldSet<Magnet>&) {}
