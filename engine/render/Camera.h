#pragma once
// Perspective cameras.
//
// Spaces and conventions, in one place:
// - World and camera poses are left-handed, Y up, the camera looking along its transform's
//   forward (+Z). Only position and rotation count; a camera's scale is ignored.
// - Screen points are pixels of the camera's image, origin at the bottom left, x right, y up;
//   the image is pixelWidth x pixelHeight = the screen size times the render scale. Viewport
//   points are the same with the image mapped to [0, 1] x [0, 1].
// - The z of a screen or viewport point is the distance in front of the camera along its
//   viewing direction (negative behind it).
// - worldToCameraMatrix is GL eye space: camera at the origin looking down -Z, so it is
//   Scale(1, 1, -1) * inverse(TRS(position, rotation, 1)). projectionMatrix is the GL clip
//   projection (depth to [-1, 1]). projectionMatrix * worldToCameraMatrix * p divided by w gives
//   the normalised device point whose x, y map to the viewport as (ndc + 1) / 2, and w equals
//   the distance in front of the camera. Fronts stay clockwise on screen after the Z flip
//   (the mirror and the flip cancel), so the GL renderer culls with glFrontFace(GL_CW).
#include <vector>

#include "engine/core/Component.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Plane.h"
#include "engine/math/Ray.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector3.h"

namespace engine {

class Renderer;
class RenderWorld;

class Camera final : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees, in (0, 180)
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    // Cameras draw in increasing depth; the GL renderer orders by it.
    float depth = 0.0f;
    // Layers this camera sees: bit n for layer n; -1 is every layer.
    int cullingMask = -1;
    Color backgroundColor = Color(0.66f, 0.82f, 0.94f, 1.0f);

    // The first enabled camera (on an active object) tagged "MainCamera", else the first
    // enabled camera, else null. Creation order decides "first".
    static Camera* main();
    // Every enabled camera of the current engine, in creation order.
    static const std::vector<Camera*>& allCameras();

    int pixelWidth() const;
    int pixelHeight() const;
    Rect pixelRect() const { return Rect(0, 0, static_cast<float>(pixelWidth()), static_cast<float>(pixelHeight())); }
    // pixelWidth / pixelHeight.
    float aspect() const;

    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 cameraToWorldMatrix() const;
    Matrix4x4 projectionMatrix() const;

    // The ray from the near-plane point under a screen point, away from the camera (the
    // screen point's z is ignored).
    Ray ScreenPointToRay(const Vector3& screenPoint) const;
    Ray ViewportPointToRay(const Vector3& viewportPoint) const;
    // (x, y) pixels, z distance in front of the camera. A point behind the camera comes out
    // mirrored through the image centre (as a projection does), with a negative z.
    Vector3 WorldToScreenPoint(const Vector3& worldPoint) const;
    Vector3 WorldToViewportPoint(const Vector3& worldPoint) const;
    // The world point at distance z in front of the camera under a screen / viewport point.
    Vector3 ScreenToWorldPoint(const Vector3& screenPoint) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewportPoint) const;

    // Renderers this camera saw in the last visibility pass (what the GL renderer draws).
    const std::vector<Renderer*>& visibleRenderers() const { return visible; }

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(FieldSet<Camera>& f);

private:
    friend class RenderWorld;
    friend class GeometryUtility;
    struct Lens {
        float tanHalfY, tanHalfX, nearClip, farClip;
    };
    // The values in use: field of view clamped to [0.01, 179], near at least 1e-4 and far
    // beyond near, so a bad setting never divides by zero.
    Lens CurrentLens() const;
    Vector3 ViewportPoint(const Vector3& worldPoint, const Lens& lens) const;
    // The render world this camera is enabled in, else the current engine's (made on first use).
    const RenderWorld& World() const;

    std::vector<Renderer*> visible;
    RenderWorld* world = nullptr;  // set while enabled: spares a service look-up per pixel size

public:
    // Many points of one frame through one camera: the lens and the image size (each asks the
    // renderer for its scale) are worked out once. The results are WorldToViewportPoint's and
    // WorldToScreenPoint's while the camera's lens settings, the screen and the render scale
    // stay as they were when it was made; the camera may move.
    class Projector {
    public:
        explicit Projector(const Camera& camera);
        int pixelWidth() const { return width; }
        int pixelHeight() const { return height; }
        Vector3 WorldToViewportPoint(const Vector3& worldPoint) const { return cam.ViewportPoint(worldPoint, lens); }
        Vector3 WorldToScreenPoint(const Vector3& worldPoint) const {
            const Vector3 v = WorldToViewportPoint(worldPoint);
            return Vector3(v.x * static_cast<float>(width), v.y * static_cast<float>(height), v.z);
        }

    private:
        const Camera& cam;
        Lens lens;
        int width, height;
    };
};

class GeometryUtility {
public:
    // The six planes of a camera's view volume, normals pointing inwards, in the order left,
    // right, bottom, top, near, far.
    static void CalculateFrustumPlanes(const Camera& camera, Plane planes[6]);
    // False only when the box lies wholly outside one of the planes (a box near an edge of the
    // volume may pass while outside it, never the other way round).
    static bool TestPlanesAABB(const Plane planes[6], const Bounds& bounds);
};

}  // namespace engine
