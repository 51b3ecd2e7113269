/*
 * Keeps the battle camera behind the player's body at a distance that grows with the body's
 * radius, and builds matching rigs for bots. Init binds the slime and derives the shared distance
 * coefficient from the camera's placement. After that, LateUpdate moves the root, fits the lens
 * and distance, and then sets the far plane and the fog from the result. The lens widens or backs
 * off for narrow screens, while bot rigs take their corner rays through the authored field of
 * view.
 */
#include "game/camera/CameraViewPoint.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderWorld.h"
#include "game/avatar/Move.h"
#include "game/avatar/Size.h"
#include "game/avatar/Slime.h"
#include "game/camera/ClipFood.h"

GLOOPOLIS_COMPONENT(CameraViewPoint, "CameraViewPoint");

using engine::Vector3;

void CameraViewPoint::Describe(engine::FieldSet<CameraViewPoint>& f) { f.Field("camera", &CameraViewPoint::camera).Required(); }

engine::Camera& CameraViewPoint::Cam() const {
    return *camera;
}

void CameraViewPoint::MoveCameraViewPointToTarget(engine::Transform& cameraViewPoint, const Vector3& position,
                                                  bool immediately) {
    if (immediately) {
        cameraViewPoint.SetPosition(position);
        return;
    }
    // At 60 frames per second this closes 5 percent of the gap per frame. The clamp keeps a frame
    // longer than a third of a second from overshooting the goal.
    const float t = engine::Mathf::Clamp01(engine::Time::deltaTime() * 3.0f);
    const Vector3 current = cameraViewPoint.position();
    cameraViewPoint.SetPosition(current + (position - current) * t);
}

void CameraViewPoint::MoveCameraLocalPosition(engine::Transform& cameraTransform, float slimeRadius, bool immediately) {
    const Vector3 goal = -cameraTransform.forward() * (coefficient * slimeRadius);
    if (immediately) cameraTransform.SetLocalPosition(goal);
    const float t = engine::Mathf::Clamp01(engine::Time::deltaTime() * 3.0f);
    const Vector3 current = cameraTransform.localPosition();
    cameraTransform.SetLocalPosition(current + (goal - current) * t);
}

void CameraViewPoint::Init(Zelvo::Avatar::Slime& slime) {
    engine::Camera& cam = Cam();
    const std::string who =
        "CameraViewPoint '" + gameObject().Path() + "': the slime '" + slime.gameObject().Path() + "'";
    if (!slime.Move) throw std::logic_error(who + " has no Move");
    if (!slime.Size) throw std::logic_error(who + " has no Size");
    move = slime.Move;
    target = &slime.Move->transform();
    transform().SetPosition(target->position());
    size = slime.Size;
    cameraTransform = &cam.transform();
    ClipFood* clip = cam.GetComponent<ClipFood>();
    if (!clip) throw std::logic_error("CameraViewPoint '" + gameObject().Path() + "': the camera has no ClipFood");
    clip->SetTarget(slime);
    cameraMath.emplace(&cam);
    // Taken only once, because ApplyLens overwrites the camera's value and a later Init would read
    // the fitted angle as the authored one.
    if (!(authoredFieldOfView > 0)) authoredFieldOfView = cam.fieldOfView;
    // A camera 20 units from the root and a radius of 2 give 10 at scale 1. Dividing by the lens
    // scale keeps an earlier back-off out of the coefficient. This must precede ApplyLens, which
    // uses the coefficient and replaces the scale, and the radius must not be zero.
    coefficient = cameraTransform->localPosition().magnitude() / (slime.Size->Radius() * distanceScale);
    // The lens for this screen from the first frame on: no zoom at the start of a battle.
    ApplyLens(cam, slime.Size->Radius(), true);
    const engine::SceneRenderSettings& look = engine::RenderSettings::scene();
    authoredFogStart = look.fogStartDistance;
    authoredFogEnd = look.fogEndDistance;
}

// The back-off is applied by enlarging the radius: coefficient 10, radius 2 and scale 1.5 put the
// camera 30 units away. The field of view changes at once in either mode; only the distance can
// ease.
void CameraViewPoint::ApplyLens(engine::Camera& cam, float slimeRadius, bool immediately) {
    const CameraMath::Lens lens = CameraMath::FitLens(authoredFieldOfView, cam.aspect());
    cam.fieldOfView = lens.fieldOfView;
    distanceScale = lens.distanceScale;
    MoveCameraLocalPosition(*cameraTransform, slimeRadius * distanceScale, immediately);
}

CameraPointInfo CameraViewPoint::GetInfo(const std::string& name) {
    engine::Camera& cam = Cam();
    CameraPointInfo info;
    engine::GameObject* root = engine::GameObject::Create("FakeCameraPoint_" + name);
    engine::GameObject* local = engine::GameObject::Create("LocalPoint", &root->transform());
    local->transform().SetLocalRotation(cam.transform().localRotation());
    local->transform().SetLocalPosition(cam.transform().localPosition() / distanceScale);
    info.CameraViewPoint = &root->transform();
    info.CameraLocalPoint = &local->transform();
    // A bot sees through the authored lens, whatever the screen's shape: the player's screen
    // never changes what the bots do.
    const float shown = cam.fieldOfView;
    if (authoredFieldOfView > 0) cam.fieldOfView = authoredFieldOfView;
    // The corner rays are read while the authored angle is set, and the shown angle is put back
    // right after. Before the first Init there is no stored CameraMath or authored angle, so a
    // temporary one works with the camera's current angle.
    info.CameraCorner = (cameraMath ? *cameraMath : CameraMath(&cam)).GetCameraCorner(local->transform());
    cam.fieldOfView = shown;
    return info;
}

void CameraViewPoint::LateUpdate() {
    engine::Camera& cam = Cam();
    // Once the body is gone the rig stays where it is, but the far plane and the fog are still
    // updated below.
    if (engine::Transform* body = target.get()) {
        MoveCameraViewPointToTarget(transform(), body->position(), false);
        if (Zelvo::Avatar::Size* s = size.get()) ApplyLens(cam, s->Radius(), false);
    }
    // Computed after the move and the lens change, since both shift the farthest visible ground.
    // The extra unit keeps that ground just inside the clipping plane.
    cam.farClipPlane = CameraMath(&cam).VisibleFarPlane() + 1.0f;
    // The haze begins at least a few camera distances away, however far the camera has backed off.
    if (authoredFogStart > 0) {
        constexpr float kClearDistances = 2.5f;
        // A fog start of 50 and a camera distance of 30 give 2.5 * 30 / 50 = 1.5, so the fog
        // starts at 75. The lower bound of 1 keeps the fog from moving closer than authored, and
        // one factor for both ends keeps their proportion. The authored start is 0 until Init, so
        // cameraTransform is set whenever this runs.
        const float stretch = std::max(1.0f, kClearDistances * cameraTransform->localPosition().magnitude() / authoredFogStart);
        engine::SceneRenderSettings& look = engine::RenderSettings::scene();
        look.fogStartDistance = authoredFogStart * stretch;
        look.fogEndDistance = authoredFogEnd * stretch;
    }
}
