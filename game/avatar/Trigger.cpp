/*
 * Keeps the list of foods in contact with the slime and passes each contact's start and end on to
 * the food. Enter and exit events maintain the list one entry at a time, while LeaveAll empties it
 * in one go when the slime dies. Initialisation must find a body and a sphere on the same object,
 * and contacts are ignored until a slime is attached.
 */
#include "game/avatar/Trigger.h"

#include <stdexcept>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/avatar/Slime.h"
#include "game/city/Food.h"

GLOOPOLIS_COMPONENT(Zelvo::Avatar::Trigger, "Trigger");

namespace Zelvo::Avatar {

void Trigger::OnInitialized() {
    // Room for 64 contacts up front, so the list doesn't reallocate in ordinary play.
    touching.reserve(64);
    rigidbody = GetComponent<engine::Rigidbody>();
    sphereCollider = GetComponent<engine::SphereCollider>();
    if (!rigidbody) throw std::logic_error("Trigger on '" + gameObject().Path() + "': no Rigidbody on its object");
    if (!sphereCollider)
        throw std::logic_error("Trigger on '" + gameObject().Path() + "': no SphereCollider on its object");
    rigidbody->SetIsKinematic(true);
}

void Trigger::OnTriggerEnter(engine::Collider& other) {
    if (!slime) return;  // contacts before the slime set itself up
    if (Food* food = other.GetComponent<Food>()) {
        // Listed before the food is told, so if SetEater leads back to LeaveAll, this food is
        // already included.
        touching.emplace_back(food);
        food->SetEater(*slime);
    }
}

void Trigger::OnTriggerExit(engine::Collider& other) {
    if (!slime) return;
    if (Food* food = other.GetComponent<Food>()) {
        for (auto it = touching.begin(); it != touching.end(); ++it)
            if (it->get() == food) {
                // Removes a single entry, matching the one added per contact. Erasing invalidates
                // the iterator, so the loop must stop here.
                touching.erase(it);
                break;
            }
        food->LeaveAlone(*slime);
    }
}

void Trigger::LeaveAll() {
    // Swapped out first: a food's hand-back may reach this trigger again.
    std::vector<engine::Ref<Food>> left;
    // Afterwards touching is empty, so a nested LeaveAll finds nothing to repeat and a nested exit
    // can't disturb the loop below.
    left.swap(touching);
    if (!slime) return;
    for (const engine::Ref<Food>& ref : left)
        if (Food* food = ref.get()) food->LeaveAlone(*slime);
    // The list's room stays for the next contacts.
    left.clear();
    // Swaps the emptied buffer back to keep its capacity, unless new contacts arrived meanwhile,
    // which must not be lost.
    if (touching.empty()) touching.swap(left);
}

// Looks the sphere up on demand, so it also works before OnInitialized has run.
float Trigger::GetTriggerRadius() {
    if (!sphereCollider) sphereCollider = GetComponent<engine::SphereCollider>();
    if (!sphereCollider)
        throw std::logic_error("Trigger on '" + gameObject().Path() + "': no SphereCollider on its object");
    return sphereCollider->radius();
}

}  // namespace Zelvo::Avatar
