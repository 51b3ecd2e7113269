/*
 * Keeps a bot's virtual camera rig in step with its slime and tests what lies in view. Once
 * initialised, the slime's LevelChanged event resets the camera distance and its OnUpdate event
 * moves the rig to the body. Both visibility questions end in the same test of a body circle
 * against four ground corners: EnemyIsVisible takes them from the rig, IsSlimeSeeOther builds them
 * from the slime's own position, heading and radius.
 */
#include "game/camera/AICamera.h"

#include <stdexcept>

#include "engine/core/Core.h"
#include "engine/physics/Collider.h"
#include "game/avatar/Move.h"
#include "game/avatar/Size.h"
#include "game/avatar/Slime.h"
#include "game/camera/CameraViewPoint.h"
#include "game/common/Extension.h"

using engine::Vector2;
using engine::Vector3;

namespace Zelvo::Avatar {

// Has to come before OnInitialized, which rejects an incomplete point. The rig object is
// remembered separately for OnDestroy.
void AICamera::SetCameraInfo(const CameraPointInfo& value) {
    info = value;
    rig = info.CameraViewPoint ? &info.CameraViewPoint->gameObject() : nullptr;
}

Size* AICamera::size() const { return slime ? slime->Size : nullptr; }
Move* AICamera::move() const { return slime ? slime->Move : nullptr; }

const engine::Transform& AICamera::Body(const Slime& s) {
    if (s.Move) return s.Move->transform();
    return s.transform();
}

void AICamera::OnInitialized() {
    if (!info.IsComplete())
        throw std::logic_error("AICamera on '" + gameObject().Path() + "': no camera point was given (SetCameraInfo)");
    if (!slime->Size) throw std::logic_error("AICamera on '" + gameObject().Path() + "': the slime has no Size");
    slime->LevelChanged.Add(this, &AICamera::SetDistance);
    slime->OnUpdate.Add(this, &AICamera::MoveToTarget);
    // Places the rig right away, so the view is usable before either event has been raised.
    SetDistance();
    MoveToTarget();
}

float AICamera::LevelRadius() const {
    // LevelChanged comes before the size takes the new level's target, so the radius is taken
    // from the level itself: the target size of the level times the sphere's radius.
    const Size& s = *slime->Size;
    if (!s.triggerSphere) return s.Radius();  // names what is missing
    return slime->FakeVolume() * s.triggerSphere->radius();
}

void AICamera::SetDistance() { CameraViewPoint::MoveCameraLocalPosition(*info.CameraLocalPoint, LevelRadius(), true); }

void AICamera::MoveToTarget() {
    CameraViewPoint::MoveCameraViewPointToTarget(*info.CameraViewPoint, Body(*slime).position(), true);
}

bool AICamera::EnemyIsVisible(const Slime& enemy) const {
    return IsSlimeInQuadrilateral(enemy, CameraMath::CornerPointOnPlane(info));
}

bool AICamera::IsSlimeInQuadrilateral(const Slime& s, const CameraMath::Corners4& corners) {
    if (!s.Size) throw std::logic_error("AICamera: the slime '" + s.gameObject().Path() + "' has no Size");
    const float r = s.Size->Radius();
    const Vector3 p = Body(s).position();
    // Cheapest test first: a corner inside the circle. This distance includes height, while the
    // edge test below works on x and z alone.
    for (const Vector3& corner : corners)
        if (Vector3::Distance(p, corner) < r) return true;
    if (CameraMath::InViewArea(p, corners)) return true;
    const Vector2 flat = Extension::XZ(p);
    // Catches a circle whose centre is outside but which reaches over an edge. The modulo closes
    // the outline: j = 4 pairs corner 3 with corner 0.
    for (size_t j = 1; j <= 4; ++j) {
        const Vector2 q =
            Extension::ClosestPointOnLine(flat, Extension::XZ(corners[j - 1]), Extension::XZ(corners[j % 4]));
        if ((q - flat).magnitude() < r) return true;
    }
    return false;
}

bool AICamera::IsSlimeSeeOther(const Slime& s, const Slime& other) {
    if (!s.Size) throw std::logic_error("AICamera: the slime '" + s.gameObject().Path() + "' has no Size");
    const engine::Transform& body = Body(s);
    const Vector3 p = body.position();
    const Vector3 f = body.forward();
    const float r = s.Size->Radius();
    const Vector3 side(-f.z, 0.0f, f.x);
    // The corners must run around the outline, since the edge and triangle tests pair neighbours.
    // For r = 1 at the origin facing +z, side is (-1, 0, 0) and the corners are, in x and z, (-1,
    // 0), (1, 0), (2, 3) and (-2, 3).
    const CameraMath::Corners4 corners = {p + side * r, p - side * r, p + f * (3 * r) - side * (2 * r),
                                          p + f * (3 * r) + side * (2 * r)};
    return IsSlimeInQuadrilateral(other, corners);
}

void AICamera::OnDestroy() {
    if (engine::GameObject* root = rig.get()) engine::Destroy(root);
}

}  // namespace Zelvo::Avatar
