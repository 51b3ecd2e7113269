#pragma once
// A bot's field of view. Each bot carries a virtual copy of the battle camera rig, kept at the
// bot's position and at the distance the battle camera would have for the bot's radius; the
// four corner rays of that rig cut with the ground give the quadrilateral the bot sees. A
// smaller trapezoid in front of a slime is that slime's line of sight.
//
// The rig stays a root object of the scene (unrotated and unscaled, whatever the slime's body
// does) and is destroyed with this component.
#include "engine/core/Ref.h"
#include "game/avatar/AvatarComponent.h"
#include "game/camera/CameraMath.h"
#include "game/camera/CameraPointInfo.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace Zelvo::Avatar {

class Slime;
class Size;
class Move;

class AICamera : public AvatarComponent {
public:
    CameraPointInfo info;

    void SetCameraInfo(const CameraPointInfo& value);

    Zelvo::Avatar::Size* size() const;
    Zelvo::Avatar::Move* move() const;

    // Starts following the bot. Throws std::logic_error when no complete camera point was given.
    void OnInitialized() override;

    // `enemy` touches this bot's field of view.
    bool EnemyIsVisible(const Slime& enemy) const;
    // `other` touches the line-of-sight trapezoid in front of `slime`: 2r wide at its centre,
    // 4r wide at 3r ahead (r = the radius of `slime`).
    static bool IsSlimeSeeOther(const Slime& slime, const Slime& other);
    // The body circle of `slime` (its radius around its moving body, on the ground) touches the
    // quadrilateral.
    static bool IsSlimeInQuadrilateral(const Slime& slime, const CameraMath::Corners4& corners);

    // The bot's moving body (its Move object, or its root while it has no Move).
    static const engine::Transform& Body(const Slime& slime);

    // The virtual camera jumps to its distance for the radius of the bot's level.
    void SetDistance();
    // The radius the bot's body has at its current level (Size.Radius once the size has taken
    // the level's target).
    float LevelRadius() const;
    // The rig jumps to the bot.
    void MoveToTarget();

    void OnDestroy() override;

private:
    engine::Ref<engine::GameObject> rig;
};

}  // namespace Zelvo::Avatar
