#pragma once
// The jelly wobble: the body leans toward a point that follows the slime like a damped spring
// (stiffer for faster slimes) and settles on it when the slime stands still. The point, in the
// movement object's local space, goes to the body material's "_Shift" every physics step.
// Lives on the body object, next to its renderer.
#include "engine/core/Ref.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Vector3.h"
#include "game/avatar/AvatarComponent.h"

namespace engine {
class Renderer;
class Transform;
}  // namespace engine

namespace Zelvo::Avatar {

class Shift : public AvatarComponent {
public:
    float shiftSpeed = 6;
    float deceleration = 0.95f;
    // World position of the lagging point.
    engine::Vector3 shiftPoint = engine::Vector3::zero();
    // Velocity of the lagging point.
    engine::Vector3 vectorSpeedShift = engine::Vector3::zero();

    // The engine's current time step clamped to [0.0166, 0.02].
    static float ClampedDeltaTime();

    void OnInitialized() override;
    // One physics step of the spring (the slime's OnFixedUpdate).
    void DoShift();
    // Writes the point, in the movement object's local space, to "_Shift" as (x, y, z, 0).
    void ApllyShift();
    // Puts the point on the movement object, at rest.
    void ResetShift();

    void OnEnable() override;
    void OnDisable() override;

    engine::Renderer* renderer() const { return bodyRenderer.get(); }

    static void Describe(engine::FieldSet<Shift>& f);

private:
    engine::Transform* MoveTransform() const;

    engine::Ref<engine::Renderer> bodyRenderer;
    bool initialized = false;
};

}  // namespace Zelvo::Avatar
