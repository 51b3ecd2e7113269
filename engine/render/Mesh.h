#pragma once
// Triangle meshes: procedural primitives and meshes from data. Positions are in the object's
// local space; triangles wind clockwise seen from the front (left-handed, like the rest of the
// engine's maths), so Cross(b - a, c - a) of a triangle (a, b, c) points out of its front face.
// They stay clockwise on screen under the GL renderer's Z-flipped view, hence glFrontFace(GL_CW).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Bounds.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

enum class PrimitiveType { Box, Sphere, Cylinder, Capsule, Plane };

// Parameters of a primitive; each type reads only its own (see Mesh::Shared).
struct PrimitiveParams {
    Vector3 size = Vector3(1, 1, 1);  // Box: full size; Plane: x and z
    float radius = 0.5f;              // Sphere, Cylinder, Capsule
    float height = 2.0f;              // Cylinder, Capsule (the capsule's full height, caps included)
    int segments = 16;                // around the Y axis (Sphere, Cylinder, Capsule)
    int rings = 12;                   // Sphere: from pole to pole; Capsule: half of them per cap
    int subdivisions = 1;             // Plane: quads per side
};

struct Mesh {
    std::string name;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uv;
    std::vector<uint32_t> indices;  // three per triangle
    Bounds bounds;

    void RecalculateBounds();
    // Smooth normals: each vertex gets the normalised sum of the (area-weighted) normals of the
    // triangles that use it. Vertices shared by no triangle get (0, 1, 0).
    void RecalculateNormals();
    size_t TriangleCount() const { return indices.size() / 3; }
    size_t VertexCount() const { return vertices.size(); }

    // Primitives centred on the origin, each a new mesh.
    static std::shared_ptr<Mesh> Box(const Vector3& size = Vector3(1, 1, 1));
    static std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 16, int rings = 12);
    // Along Y, from -height/2 to +height/2, with flat caps.
    static std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 16);
    // Along Y; `height` is the full height including both half-sphere caps (at least 2 radius).
    static std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2.0f, int segments = 16,
                                         int capRings = 6);
    // A flat quad in the XZ plane facing +Y, `size` along X and Z.
    static std::shared_ptr<Mesh> Plane(const Vector2& size = Vector2(10, 10), int subdivisions = 1);

    static std::shared_ptr<Mesh> Create(PrimitiveType type, const PrimitiveParams& params = {});
    // A primitive shared by everyone who asks for the same type and parameters: a city of
    // thousands of unit boxes holds one box mesh (scale the objects, not the mesh). Kept while
    // someone holds it. The result must not be modified.
    static std::shared_ptr<const Mesh> Shared(PrimitiveType type, const PrimitiveParams& params = {});
    // Number of shared primitives alive right now.
    static size_t SharedCount();
};

const char* PrimitiveName(PrimitiveType type);

}  // namespace engine
