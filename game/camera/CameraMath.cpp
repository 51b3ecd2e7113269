/*
 * Projects a camera's screen corners onto the ground, tests points against the resulting
 * quadrilateral and works out the lens for a screen shape. The live camera supplies its corner
 * rays directly, while a bot rig stores them as corner objects made by GetCameraCorner and cuts
 * them with the ground later. Both ways keep the corner order set in Corners, and the area test
 * depends on it.
 */
#include "game/camera/CameraMath.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Camera.h"
#include "game/common/Extension.h"

using engine::Ray;
using engine::Vector3;

CameraMath::CameraMath(engine::Camera* cam) : camera(cam) {}

engine::Camera& CameraMath::Cam() const {
    if (!camera) throw std::logic_error("CameraMath: no camera");
    return *camera;
}

// The product of the squared lengths is taken in double, where tiny or huge float values do not
// underflow or overflow. The clamp removes rounding just outside the cosine range.
float CameraMath::CosAngle(const Vector3& a, const Vector3& b) {
    const double root = std::sqrt(static_cast<double>(a.sqrMagnitude()) * static_cast<double>(b.sqrMagnitude()));
    if (root < 1e-15) return 1.0f;
    return engine::Mathf::Clamp(static_cast<float>(Vector3::Dot(a, b) / root), -1.0f, 1.0f);
}

// The height divided by the cosine of the angle to straight down is the length along the ray. From
// height 10 with a cosine of 0.5 the ground is 20 units away. The direction must have unit length,
// because it is multiplied by that distance.
Vector3 CameraMath::PointOnPlane(const Ray& ray) {
    const float cosAlpha = CosAngle(ray.direction, Vector3::down());
    const float distance = ray.origin.y / cosAlpha;
    return ray.origin + ray.direction * distance;
}

Vector3 CameraMath::PointOnPlane(const Vector3& screenPoint) const {
    return PointOnPlane(Cam().ScreenPointToRay(Vector3(screenPoint.x, screenPoint.y, 0.0f)));
}

CameraMath::Corners4 CameraMath::Corners(float width, float height) {
    return {Vector3(0, 0, 0), Vector3(0, height, 0), Vector3(width, height, 0), Vector3(width, 0, 0)};
}

CameraMath::Corners4 CameraMath::CornerPointOnPlane() const {
    const engine::Camera& cam = Cam();
    const Corners4 screen = Corners(static_cast<float>(cam.pixelWidth()), static_cast<float>(cam.pixelHeight()));
    Corners4 out;
    for (size_t i = 0; i < 4; ++i) out[i] = PointOnPlane(screen[i]);
    return out;
}

CameraMath::Corners4 CameraMath::CornerPointOnPlane(const CameraPointInfo& info) {
    if (!info.IsComplete()) throw std::logic_error("CameraMath: the camera point has no corner objects");
    Corners4 out;
    for (size_t i = 0; i < 4; ++i) {
        const engine::Transform& corner = *info.CameraCorner[i];
        out[i] = PointOnPlane(Ray(corner.position(), corner.forward()));
    }
    return out;
}

// The quadrilateral is split along the diagonal from corner 0 to corner 2, so the corners have to
// run around its edge in order.
bool CameraMath::InViewArea(const Vector3& position, const Corners4& c) {
    const engine::Vector2 p = Extension::XZ(position);
    // The triangle helper takes its last two corners by x and y.
    auto flat = [](const Vector3& v) { return Vector3(v.x, v.z, 0.0f); };
    return Extension::DotInTriangle(p, Extension::XZ(c[0]), flat(c[1]), flat(c[2])) ||
           Extension::DotInTriangle(p, Extension::XZ(c[0]), flat(c[2]), flat(c[3]));
}

bool CameraMath::InViewArea(const Vector3& position) const { return InViewArea(position, CornerPointOnPlane()); }

float CameraMath::VisibleFarPlane() const {
    const engine::Camera& cam = Cam();
    const float w = static_cast<float>(cam.pixelWidth());
    const float h = static_cast<float>(cam.pixelHeight());
    const Ray top = cam.ScreenPointToRay(Vector3(w * 0.5f, h, 0.0f));
    const Ray centre = cam.ScreenPointToRay(Vector3(w * 0.5f, h * 0.5f, 0.0f));
    const Vector3 ground = PointOnPlane(top);
    // Turns the distance to the far ground point into depth along the view axis, which is what a
    // far clipping plane measures. A point 50 units away at a cosine of 0.8 has depth 40.
    return (cam.transform().position() - ground).magnitude() * CosAngle(centre.direction, top.direction);
}

std::array<engine::Transform*, 4> CameraMath::GetCameraCorner(engine::Transform& parent) const {
    const engine::Camera& cam = Cam();
    const Corners4 screen = Corners(static_cast<float>(cam.pixelWidth()), static_cast<float>(cam.pixelHeight()));
    std::array<engine::Transform*, 4> out{};
    for (size_t i = 0; i < 4; ++i) {
        const Ray ray = cam.ScreenPointToRay(screen[i]);
        engine::GameObject* corner = engine::GameObject::Create("Coner_" + std::to_string(i));
        out[i] = &corner->transform();
        out[i]->SetPositionAndRotation(ray.origin, engine::Quaternion::LookRotation(ray.direction, Vector3::up()));
        // Has to come before the attachment, since moving the parent afterwards would carry the
        // corner along. Repeating it in later rounds sets the same position, so corners already
        // attached stay put.
        parent.SetPosition(cam.transform().position());
        out[i]->SetParent(&parent, true);
    }
    return out;
}

CameraMath::Lens CameraMath::FitLens(float authoredFieldOfView, float aspect) {
    Lens lens;
    lens.fieldOfView = authoredFieldOfView;
    if (!(aspect > 0) || !(authoredFieldOfView > 0 && authoredFieldOfView < 180)) return lens;
    // Converts a full angle in degrees to half that angle in radians; dividing by it converts
    // back.
    constexpr float kHalfRad = 3.14159265358979f / 360.0f;
    const float authoredTan = std::tan(authoredFieldOfView * kHalfRad);
    // tan(vertical / 2) this aspect needs for the share of the reference width at the same distance.
    const float needed = authoredTan * kPortraitWidthShare * kReferenceAspect / aspect;
    if (needed <= authoredTan) return lens;
    // An authored angle already above the limit is kept, not narrowed.
    const float widest = std::max(authoredTan, std::tan(kMaxFieldOfView * kHalfRad));
    const float used = std::min(needed, widest);
    lens.fieldOfView = std::atan(used) / kHalfRad;
    lens.distanceScale = needed / used;
    return lens;
}
