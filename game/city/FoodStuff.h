#pragma once
// The static food that makes up the city: buildings, plants, props. Its box gives it a size
// grade (`point`) and a nominal size (`fakeVolume`). While a slime eats it, it shrinks toward
// half its size and gets lighter every frame, and every physics step it is pulled toward the
// eater's mouth; it is consumed once 90 % of it is digested. A food that is left alone keeps what
// digestion took, so a smaller slime can finish it.
#include <vector>

#include "engine/data/FieldsFwd.h"
#include "engine/math/Vector3.h"
#include "game/city/Food.h"

namespace engine {
class BoxCollider;
class Material;
class Renderer;
class Rigidbody;
}  // namespace engine

class FoodStuff : public Food {
public:
    // Share of the food left: 1 whole, falls while digested.
    float deltaSize = 1;
    // Fraction of the start scale the food has when deltaSize reaches 0.
    float minSize = 0.5f;

    float point() const { return pointValue; }
    float fakeVolume() const { return fakeVolumeValue; }
    // Box volume × the local x scale (taken once, not cubed).
    float realVolume() const;

    // Takes (or adds) the box, adds a falling body, grades the food from the box size and
    // applies the scale and mass rules.
    void Initialize() override;
    void LogicUpdate() override;
    // Pull toward the eater's mouth.
    void LogicFixedUpdate() override;
    bool FoodEaten() override { return deltaSize <= 0.1f; }
    void Digestion() override;
    float EatPoint() override { return pointValue * pointValue; }
    void Die() override;
    float GetEatenSize() override;

    // Puts `material` on every renderer of the food (see-through food in front of the camera).
    // The first call after Initialize or RestoreMaterials keeps each renderer's own materials.
    void SetMaterial(const std::shared_ptr<engine::Material>& material);
    // Gives every renderer back the materials it had before SetMaterial; a renderer that had
    // none gets `fallback` (when set). Nothing happens when SetMaterial was not called.
    void RestoreMaterials(const std::shared_ptr<engine::Material>& fallback = nullptr);
    // SetMaterial was called and RestoreMaterials not yet.
    bool MaterialReplaced() const { return materialsKept; }

    engine::Rigidbody* body() const { return rigidbody; }
    engine::BoxCollider* box() const { return boxCollider; }
    const engine::Vector3& startSize() const { return startScale; }
    const engine::Vector3& startPosition() const { return startPos; }
    const std::vector<engine::Renderer*>& allRenderers() const { return renderers; }

    static void Describe(engine::FieldSet<FoodStuff>&);

private:
    void ApplyScale();
    void ApplyMass();

    float pointValue = 1;
    float fakeVolumeValue = 1;
    engine::Rigidbody* rigidbody = nullptr;
    engine::BoxCollider* boxCollider = nullptr;
    engine::Vector3 startScale = engine::Vector3::one();
    engine::Vector3 startPos = engine::Vector3::zero();
    std::vector<engine::Renderer*> renderers;
    // Each renderer's own materials while SetMaterial has replaced them (index-aligned).
    std::vector<std::vector<std::shared_ptr<engine::Material>>> ownMaterials;
    bool materialsKept = false;
};
