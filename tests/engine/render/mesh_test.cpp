/*
 * Tests for Mesh: the shapes it builds, the normals and bounds it recomputes, the meshes it
 * shares, and what ReadMesh makes of JSON. Two tables drive parameterized tests: one row per shape
 * with its expected bounds, and one row per faulty JSON text with the expected error path and
 * message. The shape checks run in order, sizes and index range first, because the later loops
 * index the arrays without checking. The sharing tests compare pointers, so they rely on the
 * earlier meshes still being held.
 */
#include <gtest/gtest.h>

#include "engine/data/DataError.h"
#include "engine/data/Fields.h"
#include "engine/render/MeshFilter.h"

using namespace engine;

namespace {

struct PrimitiveCase {
    const char* name;
    // A captureless lambda converts to this pointer, so each mesh is built when its test runs and
    // not while the table is initialised.
    std::shared_ptr<Mesh> (*make)();
    Vector3 size;  // expected bounds size (centred on the origin)
    bool flat;     // a plane: every face points up
};

// Sizes follow from the arguments: a sphere of radius 1.5 is 3 across. A capsule's height includes
// its caps, so radius 0.5 and height 3 give {1, 3, 1}, and radius 1 with height 2 leaves no
// straight part between the caps.
const PrimitiveCase kPrimitives[] = {
    {"Box", [] { return Mesh::Box(Vector3(2, 3, 4)); }, {2, 3, 4}, false},
    {"UnitBox", [] { return Mesh::Box(); }, {1, 1, 1}, false},
    {"Sphere", [] { return Mesh::Sphere(1.5f, 16, 12); }, {3, 3, 3}, false},
    {"Octahedron", [] { return Mesh::Sphere(0.5f, 4, 2); }, {1, 1, 1}, false},
    {"Cylinder", [] { return Mesh::Cylinder(0.5f, 2, 16); }, {1, 2, 1}, false},
    {"Capsule", [] { return Mesh::Capsule(0.5f, 3, 16); }, {1, 3, 1}, false},
    {"CapsuleAsTallAsWide", [] { return Mesh::Capsule(1, 2, 12); }, {2, 2, 2}, false},
    {"Plane", [] { return Mesh::Plane(Vector2(10, 6), 4); }, {10, 0, 6}, true},
};

class Primitives : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(Primitives, HaveSaneBoundsNormalsAndOutwardClockwiseFaces) {
    const PrimitiveCase& c = GetParam();
    std::shared_ptr<Mesh> m = c.make();
    // An empty mesh would pass the loops below without testing anything.
    ASSERT_GT(m->TriangleCount(), 0u);
    ASSERT_EQ(m->indices.size() % 3, 0u);
    ASSERT_EQ(m->normals.size(), m->vertices.size());
    ASSERT_EQ(m->uv.size(), m->vertices.size());
    EXPECT_TRUE(Vector3::Approximately(m->bounds.center, Vector3::zero(), 1e-4f));
    EXPECT_TRUE(Vector3::Approximately(m->bounds.size(), c.size, 1e-4f))
        << m->bounds.size().x << " " << m->bounds.size().y << " " << m->bounds.size().z;
    for (const Vector3& n : m->normals) EXPECT_NEAR(n.magnitude(), 1.0f, 1e-4f);
    // Fatal on failure, because the triangle loop uses these values as subscripts into vertices
    // and normals.
    for (uint32_t i : m->indices) ASSERT_LT(i, m->vertices.size());

    for (size_t t = 0; t < m->indices.size(); t += 3) {
        const Vector3 a = m->vertices[m->indices[t]], b = m->vertices[m->indices[t + 1]], d = m->vertices[m->indices[t + 2]];
        // The cross product gives the side the winding faces. For (0,0,0), (0,1,0), (1,1,0) it is
        // (0,1,0) x (1,1,0) = (0,0,-1), towards a viewer at -Z who sees the corners run clockwise.
        // Its length is twice the triangle's area, so zero means a collapsed triangle.
        const Vector3 face = Vector3::Cross(b - a, d - a);
        ASSERT_GT(face.magnitude(), 0.0f) << "degenerate triangle " << t / 3;
        const Vector3 centroid = (a + b + d) / 3.0f;
        if (c.flat) {
            EXPECT_GT(face.y, 0.0f) << "triangle " << t / 3;
        } else {
            // Convex shapes around the origin: the front of every face looks away from the centre.
            EXPECT_GT(Vector3::Dot(face, centroid), 0.0f) << "triangle " << t / 3 << " winds inwards";
        }
        // Smooth shading lets a vertex normal lean away from the face, so only the same half-space
        // is required, not equality.
        for (int k = 0; k < 3; ++k)
            EXPECT_GT(Vector3::Dot(m->normals[m->indices[t + static_cast<size_t>(k)]], face), 0.0f)
                << "a vertex normal disagrees with its face, triangle " << t / 3;
    }

    // Recomputed normals agree with the authored ones (the same winding rule on both sides).
    Mesh copy = *m;
    copy.RecalculateNormals();
    for (size_t i = 0; i < copy.normals.size(); ++i) {
        // A vertex that no triangle uses has no face to derive a normal from, so it is left out.
        // For unit normals, a dot product above 0.5 means less than 60 degrees apart.
        bool used = std::find(m->indices.begin(), m->indices.end(), static_cast<uint32_t>(i)) != m->indices.end();
        if (used) { EXPECT_GT(Vector3::Dot(copy.normals[i], m->normals[i]), 0.5f) << "vertex " << i; }
    }
    // Cleared first, so that the comparison cannot pass on the bounds copied from the original.
    copy.bounds = Bounds();
    copy.RecalculateBounds();
    EXPECT_EQ(copy.bounds, m->bounds);
}

INSTANTIATE_TEST_SUITE_P(All, Primitives, ::testing::ValuesIn(kPrimitives),
                         [](const ::testing::TestParamInfo<PrimitiveCase>& i) { return std::string(i.param.name); });

TEST(MeshTest, BadPrimitiveParametersAreRefused) {
    EXPECT_THROW(Mesh::Box(Vector3(0, 1, 1)), std::invalid_argument);
    // NaN compares false with everything, so a plain "not positive" test would let it through; it
    // needs its own case.
    EXPECT_THROW(Mesh::Box(Vector3(1, std::nanf(""), 1)), std::invalid_argument);
    EXPECT_THROW(Mesh::Sphere(1, 2, 12), std::invalid_argument);
    EXPECT_THROW(Mesh::Cylinder(-1, 2), std::invalid_argument);
    EXPECT_THROW(Mesh::Capsule(0.5f, 0), std::invalid_argument);
    EXPECT_THROW(Mesh::Plane(Vector2(1, 1), 0), std::invalid_argument);
}

TEST(MeshTest, RecalculateNormalsRejectsIndicesPastTheVertices) {
    Mesh m;
    m.name = "Broken";
    m.vertices = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    // With three vertices the last valid index is 2, so 3 is the first one out of range.
    m.indices = {0, 1, 3};
    EXPECT_THROW(m.RecalculateNormals(), std::out_of_range);
    m.indices = {0, 1, 2};
    m.RecalculateNormals();
    // Clockwise seen from -Z (from a viewer looking along +Z): the front faces that viewer.
    EXPECT_TRUE(Vector3::Approximately(m.normals[0], Vector3::back()));
}

TEST(MeshTest, SharedPrimitivesAreOneMeshPerParametersWhileHeld) {
    // Counted relative to the start, since meshes held elsewhere in the process may already be
    // shared.
    const size_t before = Mesh::SharedCount();
    PrimitiveParams p;
    p.size = Vector3(1, 2, 3);
    auto a = Mesh::Shared(PrimitiveType::Box, p);
    p.radius = 9;  // a box does not read the radius
    auto b = Mesh::Shared(PrimitiveType::Box, p);
    EXPECT_EQ(a, b);
    p.size = Vector3(1, 2, 4);
    auto c = Mesh::Shared(PrimitiveType::Box, p);
    EXPECT_NE(a, c);
    EXPECT_EQ(Mesh::SharedCount(), before + 2);
    a.reset();
    b.reset();
    // a and b hold the same mesh, so it goes only when both are released; the one held by c
    // remains.
    EXPECT_EQ(Mesh::SharedCount(), before + 1);
}

// The path is the prefix for reported errors: a fault in "radius" comes out as "/mesh/radius".
ReadContext Ctx() { return ReadContext{"scene.json", "/mesh", nullptr}; }

TEST(MeshDataTest, ReadsPrimitivesAndMeshesFromData) {
    auto box = ReadMesh(Json("box"), Ctx());
    // Pointer equality: the bare name yields the very mesh that default parameters share.
    EXPECT_EQ(box, Mesh::Shared(PrimitiveType::Box));
    auto cyl = ReadMesh(Json::parse(R"({"primitive": "cylinder", "radius": 0.25, "height": 3})"), Ctx());
    EXPECT_TRUE(Vector3::Approximately(cyl->bounds.size(), Vector3(0.5f, 3, 0.5f), 1e-4f));
    // A plane's two sizes run along x and z, so [4, 2] has bounds of (4, 0, 2).
    auto plane = ReadMesh(Json::parse(R"({"primitive": "plane", "size": [4, 2]})"), Ctx());
    EXPECT_TRUE(Vector3::Approximately(plane->bounds.size(), Vector3(4, 0, 2), 1e-4f));

    const char* flat = R"({"vertices": [0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0], "indices": [0, 1, 2, 0, 2, 3]})";
    const char* nested = R"({"vertices": [[0, 0, 0], [0, 1, 0], [1, 1, 0], [1, 0, 0]], "indices": [0, 1, 2, 0, 2, 3]})";
    auto quad = ReadMesh(Json::parse(flat), Ctx());
    auto quad2 = ReadMesh(Json::parse(nested), Ctx());
    EXPECT_EQ(quad->vertices, quad2->vertices);
    EXPECT_EQ(quad->TriangleCount(), 2u);
    // The data gives no normals, so these are derived from the winding of the triangles.
    EXPECT_TRUE(Vector3::Approximately(quad->normals[0], Vector3::back()));
    EXPECT_TRUE(Vector3::Approximately(quad->bounds.size(), Vector3(1, 1, 0)));
    EXPECT_EQ(ReadMesh(Json::parse(flat), Ctx()), quad) << "the same data is one shared mesh";
}

struct BadMesh {
    const char* name;
    const char* json;
    const char* path;
    // Only a fragment of the message, matched by substring, while the path must match in full.
    const char* message;
};

class BadMeshData : public ::testing::TestWithParam<BadMesh> {};

TEST_P(BadMeshData, FailsWithPathAndReason) {
    const BadMesh& b = GetParam();
    try {
        ReadMesh(Json::parse(b.json), Ctx());
        // Reached only when ReadMesh accepts the data; without it such a row would pass silently.
        FAIL() << "expected a DataError";
    } catch (const DataError& e) {
        EXPECT_EQ(e.file, "scene.json");
        EXPECT_EQ(e.jsonPath, b.path);
        EXPECT_NE(e.message.find(b.message), std::string::npos) << e.what();
    }
}

// The path names the narrowest place at fault: index 3 at position 2 gives "/mesh/indices/2", a
// count that is no multiple of three gives the whole array, and a missing key or a refused shape
// parameter gives the mesh itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadMeshData,
    ::testing::Values(
        BadMesh{"UnknownName", R"("teapot")", "/mesh", "unknown primitive 'teapot'"},
        BadMesh{"UnknownPrimitive", R"({"primitive": "cone"})", "/mesh/primitive", "unknown primitive 'cone'"},
        BadMesh{"KeyOfAnotherShape", R"({"primitive": "box", "radius": 1})", "/mesh/radius", "unknown key 'radius' of a box"},
        BadMesh{"ZeroSize", R"({"primitive": "box", "size": [1, 0, 1]})", "/mesh", "positive, finite size"},
        BadMesh{"TooFewSegments", R"({"primitive": "sphere", "segments": 2})", "/mesh", "3 to 1024 segments"},
        BadMesh{"NotAnObject", R"(3)", "/mesh", "expected a primitive name or a mesh object"},
        BadMesh{"NoIndices", R"({"vertices": [0, 0, 0]})", "/mesh", "needs \"indices\""},
        BadMesh{"IndexPastEnd", R"({"vertices": [0, 0, 0, 1, 0, 0, 0, 1, 0], "indices": [0, 1, 3]})", "/mesh/indices/2",
                "index 3 is past the 3 vertices"},
        BadMesh{"NotTriangles", R"({"vertices": [0, 0, 0, 1, 0, 0, 0, 1, 0], "indices": [0, 1]})", "/mesh/indices",
                "come in threes"},
        BadMesh{"RaggedVertices", R"({"vertices": [0, 0, 0, 1], "indices": []})", "/mesh/vertices", "multiple of 3"},
        BadMesh{"ShortNormals", R"({"vertices": [0, 0, 0, 1, 0, 0, 0, 1, 0], "indices": [0, 1, 2], "normals": [0, 0, 1]})",
                "/mesh/normals", "one normal per vertex"},
        BadMesh{"UnknownKey", R"({"verts": [], "indices": []})", "/mesh/verts", "unknown key 'verts'"}),
    [](const ::testing::TestParamInfo<BadMesh>& i) { return std::string(i.param.name); });

}  // namespace
