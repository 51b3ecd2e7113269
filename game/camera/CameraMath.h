#pragma once
// Ground geometry of a camera: where its screen-corner rays meet the ground (the horizontal
// plane at height 0), whether a point lies in that quadrilateral, and how far the farthest
// visible ground lies along the viewing axis.
//
// Screen-corner order (pixels, origin bottom left): 0 = (0, 0), 1 = (0, height),
// 2 = (width, height), 3 = (width, 0). Rays through screen points start on the near plane.
// The cameras are authored looking down steeply enough that every corner ray meets the ground
// ahead; a ray that does not (pointing level or upwards) has no meaningful ground point.
#include <array>

#include "engine/math/Ray.h"
#include "engine/math/Vector3.h"
#include "game/camera/CameraPointInfo.h"

namespace engine {
class Camera;
class Transform;
}  // namespace engine

class CameraMath {
public:
    using Corners4 = std::array<engine::Vector3, 4>;

    engine::Camera* camera = nullptr;

    explicit CameraMath(engine::Camera* camera);

    // `position` lies in the ground quadrilateral of the camera's current screen corners.
    bool InViewArea(const engine::Vector3& position) const;
    // The quadrilateral test on four corners, by x and z only: inside triangle (c0, c1, c2) or
    // triangle (c0, c2, c3); a point on the line through an edge counts as inside.
    static bool InViewArea(const engine::Vector3& position, const Corners4& rectConers);

    // Depth of the farthest visible ground along the viewing axis (the top-centre ray's ground
    // point, projected on the centre ray).
    float VisibleFarPlane() const;

    // Ground points of the rays through the four screen corners.
    Corners4 CornerPointOnPlane() const;
    // Ground points of the rays of a rig's four corner objects (from each object's position
    // along its forward). Throws std::logic_error for an incomplete rig.
    static Corners4 CornerPointOnPlane(const CameraPointInfo& info);

    // The four screen corners of a width x height image, z = 0.
    static Corners4 Corners(float width, float height);
    // Ground point of the camera ray through a screen point.
    engine::Vector3 PointOnPlane(const engine::Vector3& screenPoint) const;
    // Ground point of a ray with a unit direction.
    static engine::Vector3 PointOnPlane(const engine::Ray& ray);

    // Four new objects "Coner_0" .. "Coner_3" under `parent`, each placed at the start of one
    // corner ray and facing along it; `parent` is moved to the camera's world position first, so
    // each corner keeps its pose relative to the camera.
    std::array<engine::Transform*, 4> GetCameraCorner(engine::Transform& parent) const;

    // The battle lens for a screen aspect (width / height). The authored vertical field of view
    // is meant for the 16:9 reference; a narrower screen keeps at least kPortraitWidthShare of
    // the world width the reference shows at the target, first by opening the field of view up
    // to kMaxFieldOfView, then by backing the camera away along its axis (distanceScale > 1).
    // Screens at least that wide keep the authored lens.
    struct Lens {
        float fieldOfView = 45;
        float distanceScale = 1;
    };
    static constexpr float kReferenceAspect = 16.0f / 9.0f;
    static constexpr float kPortraitWidthShare = 0.65f;
    static constexpr float kMaxFieldOfView = 50.0f;
    static Lens FitLens(float authoredFieldOfView, float aspect);

    // The cosine of the angle between two directions (1 when either is nearly zero), clamped
    // to [-1, 1].
    static float CosAngle(const engine::Vector3& a, const engine::Vector3& b);

private:
    engine::Camera& Cam() const;
};
