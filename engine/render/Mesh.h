#pragma once
// Triangle meshes: procedural primitives and meshes from data. Positions are in the object's
// local space; triangles wind clockwise seen from the front (left-handed, like the rest of the
// engine's maths).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Bounds.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

struct Mesh {
    std::string name;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uv;
    std::vector<uint32_t> indices;  // three per triangle
    Bounds bounds;

    void RecalculateBounds();
    void RecalculateNormals();
    size_t TriangleCount() const { return indices.size() / 3; }

    // Primitives centred on the origin.
    static std::shared_ptr<Mesh> Box(const Vector3& size = Vector3(1, 1, 1));
    static std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 16, int rings = 12);
    static std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 16);
    static std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2.0f, int segments = 16);
    // A flat quad in the XZ plane facing +Y, `size` along X and Z.
    static std::shared_ptr<Mesh> Plane(const Vector2& size = Vector2(10, 10), int subdivisions = 1);
};

}  // namespace engine
