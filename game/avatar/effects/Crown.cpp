/*
 * Shows the crown for place 0 and moves it onto the body's top. Set-up looks up the optional Shift
 * and BodyParts, subscribes to the slime's events and then hides the object; after that the place
 * event switches it and the update event positions it.
 */
#include "game/avatar/effects/Crown.h"

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "game/avatar/Slime.h"
#include "game/avatar/effects/BodyParts.h"
#include "game/avatar/effects/Shift.h"

GLOOPOLIS_COMPONENT(Zelvo::Avatar::Crown, "Crown");

namespace Zelvo::Avatar {

void Crown::OnInitialized() {
    slimeShift = slime->GetAvatarComponent<Shift>();
    bodyParts = slime->GetAvatarComponent<BodyParts>();
    slime->OnUpdate.Add(this, &Crown::UpdatePosition);
    slime->PlaceChanged.Add(this, &Crown::UpdatePlace);
    // Hiding removes neither subscription, since UpdatePlace must still be called to show the
    // crown again.
    gameObject().SetActive(false);
}

void Crown::UpdatePlace(int place) { gameObject().SetActive(place == 0); }

void Crown::UpdatePosition() {
    // On the body's top as the jelly moves it (squashed and leaning), else on the wobble point.
    if (bodyParts && bodyParts->slime) {
        if (const engine::Transform* root = transform().parent()) {
            // TopShift is read as a point in the parent's local space, hence the conversion to
            // world space.
            transform().SetPosition(root->TransformPoint(bodyParts->TopShift()));
            return;
        }
    }
    transform().SetPosition(slimeShift ? slimeShift->shiftPoint : slime->position());
}

}  // namespace Zelvo::Avatar

// ---- field descriptions

void Zelvo::Avatar::Crown::Describe(engine::FieldSet<Crown>&) {}
