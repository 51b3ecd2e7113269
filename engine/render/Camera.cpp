/*
 * Reads camera settings from JSON, keeps the render world's camera list in step with enabling, and
 * converts between world, viewport and screen points. The projection, the rays, the point
 * conversions and the frustum planes take their lens from CurrentLens, which repairs unusable
 * settings, and their pose from the transform at the time of the call. Screen conversions only
 * scale by the pixel size and leave the geometry to the viewport ones, so a change there reaches
 * both.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneLoader.h"
#include "engine/render/RenderWorld.h"

GLOOPOLIS_COMPONENT(engine::Camera, "Camera");

namespace engine {

namespace {

// "cullingMask": -1 / a bit mask, or a list of layer names.
void ReadCullingMask(Camera& cam, const Json& j, const ReadContext& c) {
    // A list builds the mask from nothing: layers 3 and 5 give 8 | 32 = 40, and an empty list
    // gives 0, a camera that sees no layer.
    if (j.is_array()) {
        int mask = 0;
        for (size_t i = 0; i < j.size(); ++i) {
            std::string name;
            FieldIO<std::string>::Read(j[i], name, c.At(i));
            int layer = LayerMask::NameToLayer(name);
            if (layer < 0 || layer > 31) c.At(i).Fail("unknown layer '" + name + "'");
            mask |= 1 << layer;
        }
        cam.cullingMask = mask;
        return;
    }
    FieldIO<int>::Read(j, cam.cullingMask, c);
}

template <float Camera::*Member>
void ReadPositive(Camera& cam, const Json& j, const ReadContext& c) {
    float v = 0;
    FieldIO<float>::Read(j, v, c);
    // Negated so that NaN, which fails every comparison, is refused along with zero and negative
    // numbers.
    if (!(v > 0) || !std::isfinite(v)) c.Fail("expected a positive number, found " + j.dump());
    cam.*Member = v;
}

}  // namespace

void Camera::Describe(FieldSet<Camera>& f) {
    f.Custom("fieldOfView", [](Camera& cam, const Json& j, const ReadContext& c) {
        float v = 0;
        FieldIO<float>::Read(j, v, c);
        // Both ends are excluded: 0 would give an image without height, and at 180 the tangent of
        // the half angle has no finite value.
        if (!(v > 0 && v < 180)) c.Fail("a field of view is between 0 and 180 degrees, found " + j.dump());
        cam.fieldOfView = v;
    });
    f.Custom("nearClipPlane", &ReadPositive<&Camera::nearClipPlane>);
    f.Custom("farClipPlane", &ReadPositive<&Camera::farClipPlane>);
    f.Field("depth", &Camera::depth);
    f.Custom("cullingMask", &ReadCullingMask);
    f.Field("backgroundColor", &Camera::backgroundColor);
}

void Camera::OnEnable() { Engine::Current().Service<RenderWorld>().Add(this); }

void Camera::OnDisable() {
    // FindService can come back null, and then there is no list to leave.
    if (RenderWorld* w = Engine::Current().FindService<RenderWorld>()) w->Remove(this);
}

Camera* Camera::main() {
    Engine* e = Engine::CurrentOrNull();
    if (!e) return nullptr;
    RenderWorld* w = e->FindService<RenderWorld>();
    if (!w || w->Cameras().empty()) return nullptr;
    // The list order decides between several tagged cameras, and the front one stands in when no
    // tag matches.
    for (Camera* c : w->Cameras())
        if (c->gameObject().tag == "MainCamera") return c;
    return w->Cameras().front();
}

const std::vector<Camera*>& Camera::allCameras() {
    // The function returns a reference, so the empty answer needs an object that outlives the
    // call.
    static const std::vector<Camera*> none;
    Engine* e = Engine::CurrentOrNull();
    RenderWorld* w = e ? e->FindService<RenderWorld>() : nullptr;
    return w ? w->Cameras() : none;
}

const RenderWorld& Camera::World() const { return world ? *world : Engine::Current().Service<RenderWorld>(); }

int Camera::pixelWidth() const {
    const RenderWorld& w = World();
    // Rounds to the nearest pixel: a width of 1125 at scale 0.5 is 562.5 and becomes 563. Both
    // sizes can be 0, which callers that divide by them must handle.
    return std::max(0, static_cast<int>(std::lround(static_cast<double>(w.engine.screen.width) * w.RenderScale())));
}

int Camera::pixelHeight() const {
    const RenderWorld& w = World();
    return std::max(0, static_cast<int>(std::lround(static_cast<double>(w.engine.screen.height) * w.RenderScale())));
}

float Camera::aspect() const {
    int w = pixelWidth(), h = pixelHeight();
    // An empty image counts as square, which keeps tanHalfX above zero for the divide in
    // ViewportPoint.
    return w > 0 && h > 0 ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
}

Camera::Lens Camera::CurrentLens() const {
    Lens l;
    // The fields are public, so code can set values the JSON checks would refuse. Finiteness is
    // tested first because clamp would let NaN through. A field of view of 60 gives tanHalfY =
    // tan(30 degrees), about 0.577.
    float fov = std::isfinite(fieldOfView) ? std::clamp(fieldOfView, 0.01f, 179.0f) : 60.0f;
    l.tanHalfY = std::tan(fov * Mathf::Deg2Rad * 0.5f);
    l.tanHalfX = l.tanHalfY * aspect();
    l.nearClip = std::isfinite(nearClipPlane) ? std::max(nearClipPlane, 1e-4f) : 0.3f;
    // With near at 0.3, far is at least 0.3004. The factor keeps the gap from vanishing in float
    // rounding when near is large, the addend when it is tiny.
    l.farClip = std::isfinite(farClipPlane) ? std::max(farClipPlane, l.nearClip * 1.001f + 1e-4f) : 1000.0f;
    return l;
}

Matrix4x4 Camera::cameraToWorldMatrix() const {
    const Transform& t = transform();
    // The -1 turns eye space, which looks down -Z, into the transform's +Z: eye point (0, 0, -5)
    // lands 5 units in front of the camera.
    return Matrix4x4::TRS(t.position(), t.rotation(), Vector3(1, 1, -1));
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    // The exact inverse of cameraToWorldMatrix: the flip undoes itself and moves to the left side
    // because inverting a product reverses its order. The two must change together.
    return Matrix4x4::Scale(Vector3(1, 1, -1)) * Matrix4x4::TRS(t.position(), t.rotation(), Vector3::one()).inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
    Lens l = CurrentLens();
    // Goes back from the tangent to the angle so that the clamped field of view is used, not the
    // raw field.
    float fov = 2.0f * std::atan(l.tanHalfY) * Mathf::Rad2Deg;
    return Matrix4x4::Perspective(fov, aspect(), l.nearClip, l.farClip);
}

Ray Camera::ViewportPointToRay(const Vector3& v) const {
    Lens l = CurrentLens();
    const Transform& t = transform();
    // Maps [0, 1] to [-1, 1] and then to the slopes of the view edges: (1, 0.5) becomes (tanHalfX,
    // 0, 1). With z at 1, multiplying by nearClip puts the origin on the near plane.
    Vector3 local((2.0f * v.x - 1.0f) * l.tanHalfX, (2.0f * v.y - 1.0f) * l.tanHalfY, 1.0f);
    Quaternion q = t.rotation();
    return Ray(t.position() + q * (local * l.nearClip), q * local);
}

Ray Camera::ScreenPointToRay(const Vector3& s) const {
    // At least 1 pixel each way, so an empty image does not divide by zero.
    float w = static_cast<float>(std::max(1, pixelWidth())), h = static_cast<float>(std::max(1, pixelHeight()));
    return ViewportPointToRay(Vector3(s.x / w, s.y / h, s.z));
}

Vector3 Camera::WorldToViewportPoint(const Vector3& p) const { return ViewportPoint(p, CurrentLens()); }

// Keeps a reference to the camera, which must therefore outlive the projector.
Camera::Projector::Projector(const Camera& camera)
    : cam(camera), lens(camera.CurrentLens()), width(camera.pixelWidth()), height(camera.pixelHeight()) {}

Vector3 Camera::ViewportPoint(const Vector3& p, const Lens& l) const {
    const Transform& t = transform();
    Vector3 local = Quaternion::Inverse(t.rotation()) * (p - t.position());
    // The perspective divide by the distance in front; exactly on the camera plane the point
    // has no image, and a tiny distance keeps the result finite.
    float w = local.z != 0.0f ? local.z : 1e-7f;
    // At depth 2 the top edge is at local y = 2 * tanHalfY, which gives (1 + 1) * 0.5 = 1. The
    // returned z is the true depth, so it stays 0 on the camera plane despite the substitute
    // divisor.
    return Vector3((local.x / (w * l.tanHalfX) + 1.0f) * 0.5f, (local.y / (w * l.tanHalfY) + 1.0f) * 0.5f, local.z);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& p) const {
    Vector3 v = WorldToViewportPoint(p);
    return Vector3(v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z);
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& v) const {
    Lens l = CurrentLens();
    const Transform& t = transform();
    // Multiplying by the depth undoes ViewportPoint's divide. At z = 0 every viewport point
    // collapses onto the camera position.
    Vector3 local((2.0f * v.x - 1.0f) * l.tanHalfX * v.z, (2.0f * v.y - 1.0f) * l.tanHalfY * v.z, v.z);
    return t.position() + t.rotation() * local;
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& s) const {
    float w = static_cast<float>(std::max(1, pixelWidth())), h = static_cast<float>(std::max(1, pixelHeight()));
    return ViewportToWorldPoint(Vector3(s.x / w, s.y / h, s.z));
}

// ---------------------------------------------------------------- frustum

void GeometryUtility::CalculateFrustumPlanes(const Camera& camera, Plane planes[6]) {
    Camera::Lens l = camera.CurrentLens();
    const Transform& t = camera.transform();
    const Vector3 p = t.position();
    const Quaternion q = t.rotation();
    const Vector3 f = q * Vector3::forward();
    // Inward normals in camera space: the side planes pass through the eye.
    const Vector3 sides[4] = {
        Vector3(1, 0, l.tanHalfX),   // left
        Vector3(-1, 0, l.tanHalfX),  // right
        Vector3(0, 1, l.tanHalfY),   // bottom
        Vector3(0, -1, l.tanHalfY),  // top
    };
    // Each side normal is perpendicular to its edge of the view: the left edge runs along
    // (-tanHalfX, 0, 1), and its dot product with (1, 0, tanHalfX) is 0. Straight ahead gives
    // +tanHalfX, so inside is positive, as TestPlanesAABB expects.
    for (int i = 0; i < 4; ++i) planes[i] = Plane(q * sides[i], p);
    planes[4] = Plane(f, p + f * l.nearClip);
    planes[5] = Plane(-f, p + f * l.farClip);
}

bool GeometryUtility::TestPlanesAABB(const Plane planes[6], const Bounds& b) {
    for (int i = 0; i < 6; ++i) {
        const Vector3& n = planes[i].normal;
        // How far the box reaches from its centre along the normal. With normal (0, 1, 0) and
        // extents (1, 2, 1) it is 2, so a centre 1.5 outside still passes and one 3 outside fails.
        float r = std::fabs(n.x) * b.extents.x + std::fabs(n.y) * b.extents.y + std::fabs(n.z) * b.extents.z;
        if (planes[i].GetDistanceToPoint(b.center) + r < 0.0f) return false;
    }
    return true;
}

}  // namespace engine
