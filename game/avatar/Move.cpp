/*
 * Turns a controller's heading and speed factor into the agent's velocity, with a cosine hop on
 * top. Initialisation subscribes up to three steps to the slime's OnUpdate: speed from size, then
 * velocity, then hop phase. The heading is stored only as the transform's rotation, so
 * SetDirection acts through the forward vector that the velocity step reads.
 */
#include "game/avatar/Move.h"

#include <cmath>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/navigation/NavMeshAgent.h"
#include "game/avatar/Size.h"
#include "game/avatar/Slime.h"

GLOOPOLIS_COMPONENT(Zelvo::Avatar::Move, "Move");

namespace Zelvo::Avatar {

namespace {
// Below this squared length a heading (or a joystick delta) counts as none.
constexpr float kMinSqrLength = 9.9999994e-11f;
constexpr float kDegToRad = 0.017453292f;
}  // namespace

void Move::Describe(engine::FieldSet<Move>& f) {
    f.Field("SlowDown", &Move::SlowDown);
    f.Field("speedMove", &Move::speedMove);
    f.Field("speedTile", &Move::speedTile);
}

void Move::OnInitialized() {
    navAgent = GetComponent<engine::NavMeshAgent>();
    slimeSize = slime->GetAvatarComponent<Zelvo::Avatar::Size>();
    if (slimeSize) slime->OnUpdate.Add(this, &Move::UpdateSpeed);
    if (navAgent) slime->OnUpdate.Add(this, &Move::AgentMove);
    slime->OnUpdate.Add(this, &Move::CalculateTile);
    lastPosition = transform().position();
}

void Move::SetDirection(const engine::Vector3& dir) {
    if (dir.sqrMagnitude() < kMinSqrLength) return;
    const engine::Quaternion target = engine::Quaternion::LookRotation(dir, engine::Vector3::up());
    transform().SetRotation(engine::Quaternion::Lerp(transform().rotation(), target, NormalizeSpeed));
}

void Move::SetExtraSpeed(float value) {
    if (value < 0) return;
    ExtraSpeed = value;
}

void Move::SetOdometerActive(bool active) {
    // Only distance covered while the odometer is on counts.
    if (active && !IsOdometrActive) lastPosition = transform().position();
    IsOdometrActive = active;
}

engine::Vector3 Move::Position() const { return transform().position(); }
engine::Vector3 Move::Forward() const { return transform().forward(); }

void Move::UpdateSpeed() {
    float t = 0;
    // A MaxValue of 1 would divide by zero below; t then stays 0 and the base speed is
    // speedMove.x.
    if (slimeSize->MaxValue != 1)
        t = engine::Mathf::Clamp01((slimeSize->Value - 1.0f) / (slimeSize->MaxValue - 1.0f));
    // With speedMove (4, 15) and MaxValue 12, size 6.5 gives t = 5.5 / 11 = 0.5 and 9.5 units per
    // second. ExtraSpeed is added after the clamp, so it can exceed speedMove.y.
    Speed = speedMove.x + (speedMove.y - speedMove.x) * t + ExtraSpeed;
}

void Move::AgentMove() {
    // Tile is still last frame's: the hop is computed after the velocity.
    if (engine::NavMeshAgent* a = navAgent.get())
        a->velocity = transform().forward() * (Speed * NormalizeSpeed * (1.0f - Tile * SlowDown));
    if (IsOdometrActive) {
        const engine::Vector3 now = transform().position();
        DistanceTraveled += engine::Vector3::Distance(lastPosition, now);
        lastPosition = now;
    }
}

void Move::CalculateTile() {
    const float k = engine::Mathf::Clamp01(NormalizeSpeed);
    degree += engine::Time::deltaTime() * (speedTile.x + (speedTile.y - speedTile.x) * k);
    // One subtraction is enough while a frame advances the phase by less than a full turn: at 500
    // degrees per second, a frame shorter than 0.72 s.
    if (degree >= 360.0f) degree -= 360.0f;
    // Maps the cosine from [-1, 1] to [0, 1]: 0 degrees gives 1, 90 gives 0.5 and 180 gives 0.
    Tile = engine::Mathf::Clamp01((std::cos(degree * kDegToRad) + 1.0f) * 0.5f);
}

}  // namespace Zelvo::Avatar
