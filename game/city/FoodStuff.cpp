/*
 * Turns a static object into food that shrinks while it is pulled into its eater. Initialize must
 * run first, as it supplies the box, the body and the starting scale that the other methods use.
 * After that `deltaSize` is the shared state: Digestion lowers it each frame, and scale, mass and
 * required eater size all follow from it, while LogicFixedUpdate moves the body in the physics
 * step.
 */
#include "game/city/FoodStuff.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "game/avatar/Slime.h"

GLOOPOLIS_COMPONENT(FoodStuff, "FoodStuff");

// The scale enters once, not cubed: a 2 x 2 x 2 box at scale 0.5 gives 4.
float FoodStuff::realVolume() const {
    const engine::Vector3 s = boxCollider->size();
    return s.x * s.y * s.z * transform().localScale().x;
}

void FoodStuff::Initialize() {
    Food::Initialize();

    boxCollider = GetComponent<engine::BoxCollider>();
    if (!boxCollider) {
        boxCollider = gameObject().AddComponent<engine::BoxCollider>();
        // A new box wraps the object's mesh, as the authoring tools do.
        if (const auto* filter = GetComponent<engine::MeshFilter>(); filter && filter->mesh) {
            boxCollider->SetCenter(filter->mesh->bounds.center);
            boxCollider->SetSize(filter->mesh->bounds.size());
        }
    }
    // One body per object: a second Initialize (or an authored body) must not stack another.
    rigidbody = GetComponent<engine::Rigidbody>();
    if (!rigidbody) rigidbody = gameObject().AddComponent<engine::Rigidbody>();
    rigidbody->SetDrag(0);

    const engine::Vector3 s = boxCollider->size();
    // The mean box side, slightly under a true third: sides 2, 3 and 4 give 2.9997, which floors
    // to 2 points. Small foods still get 1.
    const float a = (s.x + s.y + s.z) * 0.3333f;
    fakeVolumeValue = a;
    pointValue = std::max(std::floor(a), 1.0f);

    startScale = transform().localScale();
    startPos = transform().position();
    renderers = GetComponentsInChildren<engine::Renderer>();
    // Room for the renderers' own materials now, so the first clip in play allocates nothing.
    ownMaterials.resize(renderers.size());
    for (size_t i = 0; i < renderers.size(); ++i) ownMaterials[i].reserve(renderers[i]->sharedMaterials().size());

    // Scale comes before mass, because ApplyMass reads the local scale set here.
    ApplyScale();
    ApplyMass();
}

void FoodStuff::ApplyScale() {
    const engine::Vector3 smallest = startScale * minSize;
    transform().SetLocalScale(engine::Vector3::Lerp(smallest, startScale, engine::Mathf::Clamp01(deltaSize)));
}

void FoodStuff::ApplyMass() {
    rigidbody->SetMass(realVolume() * 5000.0f);
    rigidbody->SetCenterOfMass(engine::Vector3(0, 0.4f * boxCollider->size().y * transform().localScale().x, 0));
}

void FoodStuff::Digestion() {
    // More points mean slower eating: a 7-point food loses 0.75 of `deltaSize` per second, a
    // 1-point food about 1.31.
    deltaSize -= 1.5f * engine::Time::deltaTime() / (1.0f + pointValue / 7.0f);
    ApplyScale();
    ApplyMass();
}

// Shrinks in step with the scale, so a partly eaten food accepts smaller slimes than a whole one.
float FoodStuff::GetEatenSize() {
    return fakeVolumeValue * (minSize + (1.0f - minSize) * engine::Mathf::Clamp01(deltaSize));
}

void FoodStuff::LogicUpdate() {
    if (gameObject().activeSelf()) FeedEater();
}

void FoodStuff::LogicFixedUpdate() {
    if (!gameObject().activeSelf() || !eater || !eater->CanEat()) return;
    const engine::Transform* mouth = eater->eatPoint;
    const engine::Vector3 d = mouth->position() - transform().position();
    // Right at the mouth there is no direction, and dividing by a zero length is avoided.
    const engine::Vector3 direction = d.magnitude() <= 0.00001f ? engine::Vector3::zero() : d / d.magnitude();
    // Multiplying by the mass makes heavy and light foods accelerate alike.
    rigidbody->AddForce(direction * 75.0f * rigidbody->mass());
    const engine::Vector3 v = rigidbody->velocity();
    // Takes off a tenth of the speed each step, so the pull cannot build up speed without limit.
    rigidbody->SetVelocity(v - 0.1f * v);
}

void FoodStuff::Die() {
    ChunkLeft.Raise(*this);
    gameObject().SetActive(false);
}

void FoodStuff::SetMaterial(const std::shared_ptr<engine::Material>& material) {
    // Saves the originals on the first call only; a later call would otherwise store the override
    // as the original.
    if (!materialsKept) {
        ownMaterials.resize(renderers.size());
        for (size_t i = 0; i < renderers.size(); ++i) ownMaterials[i].assign(renderers[i]->sharedMaterials().begin(),
                                                                            renderers[i]->sharedMaterials().end());
        materialsKept = true;
    }
    // Called every physics step while the food is in the way: change only what differs.
    for (engine::Renderer* r : renderers) {
        const auto& slots = r->sharedMaterials();
        if (slots.size() <= 1) {
            if (slots.empty() || slots[0] != material) r->SetSharedMaterial(material);
        } else if (std::any_of(slots.begin(), slots.end(), [&](const auto& m) { return m != material; })) {
            r->FillSharedMaterials(material);
        }
    }
}

void FoodStuff::RestoreMaterials(const std::shared_ptr<engine::Material>& fallback) {
    if (!materialsKept) return;
    for (size_t i = 0; i < renderers.size() && i < ownMaterials.size(); ++i) {
        if (!ownMaterials[i].empty()) renderers[i]->AssignSharedMaterials(ownMaterials[i]);
        else if (fallback) renderers[i]->SetSharedMaterial(fallback);
    }
    // Lets the next SetMaterial save the originals afresh.
    materialsKept = false;
}

// ---- field descriptions

void FoodStuff::Describe(engine::FieldSet<FoodStuff>&) {}
