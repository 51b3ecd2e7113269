#pragma once
// How a slime moves: by hopping. A controller (player input or AI) writes a heading through
// SetDirection and a speed factor in NormalizeSpeed; every frame the slime's navigation agent is
// given forward × Speed × NormalizeSpeed × (1 − Tile × SlowDown), where Speed grows with the
// slime's size and Tile is a periodic hop (1 at the bottom of a hop: no forward motion).
// The player's slime also measures the distance it travels (the odometer).
#include "engine/core/Ref.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "game/avatar/AvatarComponent.h"

namespace engine {
class NavMeshAgent;
}

namespace Zelvo::Avatar {

class Size;

class Move : public AvatarComponent {
public:
    // Depth of the hop: the velocity is multiplied by 1 − Tile × SlowDown.
    float SlowDown = 1;
    // Speed at size 1 (x) and at Size.MaxValue (y), units per second.
    engine::Vector2 speedMove = engine::Vector2(4, 15);
    // Added to the speed (the player's speed skill).
    float ExtraSpeed = 0;
    // Speed factor from the controller, 0..1 in practice.
    float NormalizeSpeed = 0;
    // Current speed before the factor and the hop.
    float Speed = 4;
    // Hop value in [0, 1]; 1 is the bottom of a hop.
    float Tile = 0;
    bool IsOdometrActive = false;
    float DistanceTraveled = 0;
    // Position at the last odometer reading.
    engine::Vector3 lastPosition = engine::Vector3::zero();
    // Hop phase speed in degrees per second at factor 0 (x) and factor 1 (y).
    engine::Vector2 speedTile = engine::Vector2(500, 270);
    // Hop phase angle in degrees, in [0, 360) after each update.
    float degree = 0;

    // Takes the agent of this object and the slime's size and subscribes the per-frame work
    // (UpdateSpeed when there is a size, AgentMove when there is an agent, CalculateTile always).
    void OnInitialized() override;

    // Turns toward `dir` (world space) by the factor NormalizeSpeed: at 1 it faces `dir` at once,
    // at 0 it does not turn. Vectors of (near) zero length are ignored.
    void SetDirection(const engine::Vector3& dir);
    void SetSpeed(float normalizeSpeed) { NormalizeSpeed = normalizeSpeed; }
    // Negative values are ignored.
    void SetExtraSpeed(float value);
    // Switching it on starts measuring from the current position.
    void SetOdometerActive(bool active);

    engine::Vector3 Position() const;
    engine::Vector3 Forward() const;

    // ---- per-frame work, in this order (subscribed to the slime's OnUpdate)
    void UpdateSpeed();
    void AgentMove();
    void CalculateTile();

    engine::NavMeshAgent* agent() const { return navAgent.get(); }
    Zelvo::Avatar::Size* size() const { return slimeSize; }

    static void Describe(engine::FieldSet<Move>& f);

private:
    engine::Ref<engine::NavMeshAgent> navAgent;
    Zelvo::Avatar::Size* slimeSize = nullptr;
};

}  // namespace Zelvo::Avatar
