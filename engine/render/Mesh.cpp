/*
 * Builds boxes, spheres, cylinders, capsules and planes as indexed triangle lists, and keeps a
 * cache through which equal requests share one mesh. A builder checks its arguments first, then
 * fills vertices, normals, uv and indices, and ends with RecalculateBounds. The sphere, the
 * capsule and the cylinder's side are laid out as rows of rings, which JoinRows turns into
 * triangles. Shared derives a key from the type and its parameters and calls Create on a miss. The
 * cache holds weak pointers, so a mesh lives just as long as its callers keep it.
 */
#include "engine/render/Mesh.h"

#include <cmath>
#include <map>
#include <stdexcept>
#include <tuple>

#include "engine/math/Mathf.h"

namespace engine {

namespace {

void Require(bool ok, const char* what) {
    if (!ok) throw std::invalid_argument(what);
}

// The isfinite test is needed besides the comparison: infinity is greater than 0 and would
// otherwise pass. NaN, zero and negative values fail as well.
bool PositiveFinite(float f) { return std::isfinite(f) && f > 0.0f; }

// Appends triangle (a, b, c) unless its corners coincide (the poles of a sphere, the empty
// middle of a capsule as tall as it is wide).
void AddTriangle(Mesh& m, uint32_t a, uint32_t b, uint32_t c) {
    // The length of this cross product is twice the triangle's area, so the cut below compares a
    // squared length. The vertices of a dropped triangle stay in the mesh; it just gets no
    // indices.
    Vector3 n = Vector3::Cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
    if (n.sqrMagnitude() <= 1e-20f) return;
    m.indices.insert(m.indices.end(), {a, b, c});
}

// Rows of rings around the Y axis, joined into quads: row r, column s at index r * (segments + 1) + s.
// Rows run from top to bottom, which makes (a, b, c), (a, c, d) wind clockwise seen from outside.
void JoinRows(Mesh& m, int rows, int segments, uint32_t first = 0) {
    // A row has one column more than there are segments, because the seam is stored twice: same
    // position, but u = 0 on one side and u = 1 on the other. With 4 segments the stride is 5, so
    // row 1, column 2 is a = 7, b = 8, c = 13, d = 12.
    const uint32_t stride = static_cast<uint32_t>(segments + 1);
    for (int r = 0; r + 1 < rows; ++r)
        for (int s = 0; s < segments; ++s) {
            uint32_t a = first + static_cast<uint32_t>(r) * stride + static_cast<uint32_t>(s);
            uint32_t b = a + 1, c = a + stride + 1, d = a + stride;
            AddTriangle(m, a, b, c);
            AddTriangle(m, a, c, d);
        }
}

// The unit-sphere point at polar angle theta (0 at +Y) and column s of `segments`; the poles
// (pole = 1 or -1) and the seam are exact, so pole triangles collapse and are dropped whole
// instead of leaving slivers of rounding noise.
Vector3 RingPoint(float theta, int s, int segments, int pole) {
    // With all columns of a pole row at one point, a and b coincide in the top band and (a, b, c)
    // is dropped; in the bottom band c and d coincide and (a, c, d) is dropped. One triangle per
    // segment remains.
    if (pole != 0) return Vector3(0, static_cast<float>(pole), 0);
    // Wraps the last column onto column 0, so both sides of the seam get the same position to the
    // last bit and no crack can open there.
    const int col = s % segments;
    const float phi = 2.0f * Mathf::PI * static_cast<float>(col) / static_cast<float>(segments);
    // Computed cosines and sines of quarter turns miss 0 by rounding, so those columns are matched
    // in integers below. With 16 segments, column 4 meets 4 * 4 == 16 and gets (0, 1); with 6
    // segments just the half turn at column 3 matches. Column 0 needs no case, as phi is exactly
    // 0.
    float c = std::cos(phi), sn = std::sin(phi);
    // Quarter turns exactly, so an octahedron's equator is exact.
    if (4 * col == segments) c = 0, sn = 1;
    else if (2 * col == segments) c = -1, sn = 0;
    else if (4 * col == 3 * segments) c = 0, sn = -1;
    const float st = std::sin(theta), ct = std::cos(theta);
    return Vector3(st * c, ct, st * sn);
}

}  // namespace

// These names appear in error messages about mesh data and have to agree with the names the mesh
// reader accepts. "?" is reached for a value outside the enum.
const char* PrimitiveName(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Box: return "box";
        case PrimitiveType::Sphere: return "sphere";
        case PrimitiveType::Cylinder: return "cylinder";
        case PrimitiveType::Capsule: return "capsule";
        case PrimitiveType::Plane: return "plane";
    }
    return "?";
}

// Does not run by itself when vertices change, so code that edits them calls it afterwards. A mesh
// without vertices gets default bounds.
void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds = Bounds();
        return;
    }
    // Starting from the first vertex rather than from zero keeps the origin out of the box of a
    // mesh that lies away from it.
    Vector3 mn = vertices[0], mx = vertices[0];
    for (const Vector3& v : vertices) {
        mn = Vector3::Min(mn, v);
        mx = Vector3::Max(mx, v);
    }
    bounds.SetMinMax(mn, mx);
}

void Mesh::RecalculateNormals() {
    normals.assign(vertices.size(), Vector3::zero());
    // One or two indices left over at the end are ignored, as they make no triangle.
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        // Checked before the vertices are read. When this throws, normals has already been reset
        // and may hold unnormalised sums of the triangles before.
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size())
            throw std::out_of_range("mesh '" + name + "': triangle " + std::to_string(i / 3) +
                                    " uses a vertex index past the " + std::to_string(vertices.size()) + " vertices");
        // Left unnormalised on purpose of the weighting: its length is twice the triangle's area,
        // so a large triangle pulls the shared normal further than a small one.
        Vector3 n = Vector3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (Vector3& n : normals) {
        float len = n.magnitude();
        // A zero sum comes from a vertex in no triangle, from triangles without area, or from
        // faces that cancel out; dividing by it would give NaN.
        n = len > 0.0f ? n / len : Vector3::up();
    }
}

// Uses 4 vertices per face, 24 in all, because the three faces meeting at a corner need different
// normals there. They make 12 triangles.
std::shared_ptr<Mesh> Mesh::Box(const Vector3& size) {
    Require(PositiveFinite(size.x) && PositiveFinite(size.y) && PositiveFinite(size.z),
            "a box needs a positive, finite size on every axis");
    auto m = std::make_shared<Mesh>();
    m->name = "Box";
    const Vector3 h = size * 0.5f;
    // Each face: outward normal n and an in-face axis u; v = Cross(u, n) makes the corner order
    // -u-v, -u+v, +u+v, +u-v wind clockwise seen from outside.
    const Vector3 faces[6][2] = {
        {Vector3::right(), Vector3::forward()}, {Vector3::left(), Vector3::back()},
        {Vector3::up(), Vector3::right()},      {Vector3::down(), Vector3::right()},
        {Vector3::forward(), Vector3::left()},  {Vector3::back(), Vector3::right()},
    };
    for (const auto& f : faces) {
        // n, u and v are perpendicular unit axes, so each corner n ± u ± v has components of 1 or
        // -1 and scaling by half the size puts it on the box. For the top face, u = right gives v
        // = (0, 0, 1); its first corner is (-1, 1, -1), which a size of (2, 4, 6) turns into (-1,
        // 2, -3) with uv (0, 0).
        const Vector3 n = f[0], u = f[1], v = Vector3::Cross(u, n);
        const uint32_t base = static_cast<uint32_t>(m->vertices.size());
        const float su[4] = {-1, -1, 1, 1}, sv[4] = {-1, 1, 1, -1};
        for (int k = 0; k < 4; ++k) {
            Vector3 p = n + u * su[k] + v * sv[k];
            m->vertices.push_back(Vector3::Scale(p, h));
            m->normals.push_back(n);
            m->uv.emplace_back((su[k] + 1) * 0.5f, (sv[k] + 1) * 0.5f);
        }
        m->indices.insert(m->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    m->RecalculateBounds();
    return m;
}

// Makes (rings + 1) * (segments + 1) vertices. The defaults give 13 * 17 = 221 vertices and 2 * 16
// * 12 - 2 * 16 = 352 triangles, the 32 collapsed ones at the poles being left out.
std::shared_ptr<Mesh> Mesh::Sphere(float radius, int segments, int rings) {
    Require(PositiveFinite(radius), "a sphere needs a positive, finite radius");
    Require(segments >= 3 && segments <= 1024, "a sphere needs 3 to 1024 segments");
    Require(rings >= 2 && rings <= 1024, "a sphere needs 2 to 1024 rings");
    auto m = std::make_shared<Mesh>();
    m->name = "Sphere";
    for (int r = 0; r <= rings; ++r) {
        float theta = Mathf::PI * static_cast<float>(r) / static_cast<float>(rings);
        for (int s = 0; s <= segments; ++s) {
            // The pole is picked by row number, not by theta, since the sine of a rounded PI is
            // not exactly 0 and would spread the bottom row into a tiny ring. On a unit sphere the
            // point is also its own normal.
            Vector3 n = RingPoint(theta, s, segments, r == 0 ? 1 : r == rings ? -1 : 0);
            m->vertices.push_back(n * radius);
            m->normals.push_back(n);
            m->uv.emplace_back(static_cast<float>(s) / static_cast<float>(segments),
                               1.0f - static_cast<float>(r) / static_cast<float>(rings));
        }
    }
    // rings counts the bands between rows, so there is one row more than that.
    JoinRows(*m, rings + 1, segments);
    m->RecalculateBounds();
    return m;
}

// The rim is stored separately for the side and for each cap, because the side's normals point
// outwards and the caps' point along Y. That makes 4 * (segments + 1) vertices, 68 by default.
std::shared_ptr<Mesh> Mesh::Cylinder(float radius, float height, int segments) {
    Require(PositiveFinite(radius) && PositiveFinite(height), "a cylinder needs a positive, finite radius and height");
    Require(segments >= 3 && segments <= 1024, "a cylinder needs 3 to 1024 segments");
    auto m = std::make_shared<Mesh>();
    m->name = "Cylinder";
    const float top = height * 0.5f;
    // Side: a top row and a bottom row with outward normals.
    for (int row = 0; row < 2; ++row)
        for (int s = 0; s <= segments; ++s) {
            float phi = 2.0f * Mathf::PI * static_cast<float>(s % segments) / static_cast<float>(segments);
            Vector3 n(std::cos(phi), 0, std::sin(phi));
            m->vertices.push_back(n * radius + Vector3(0, row == 0 ? top : -top, 0));
            m->normals.push_back(n);
            m->uv.emplace_back(static_cast<float>(s) / static_cast<float>(segments), row == 0 ? 1.0f : 0.0f);
        }
    JoinRows(*m, 2, segments);
    // Caps: a centre and a ring each, with flat normals.
    for (int cap = 0; cap < 2; ++cap) {
        const float y = cap == 0 ? top : -top;
        const Vector3 n = cap == 0 ? Vector3::up() : Vector3::down();
        const uint32_t centre = static_cast<uint32_t>(m->vertices.size());
        m->vertices.emplace_back(0, y, 0);
        m->normals.push_back(n);
        m->uv.emplace_back(0.5f, 0.5f);
        // A cap ring has no seam column: its uv is a disc around (0.5, 0.5), which closes on
        // itself.
        for (int s = 0; s < segments; ++s) {
            float phi = 2.0f * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
            m->vertices.emplace_back(std::cos(phi) * radius, y, std::sin(phi) * radius);
            m->normals.push_back(n);
            m->uv.emplace_back(0.5f + 0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi));
        }
        for (int s = 0; s < segments; ++s) {
            uint32_t a = centre + 1 + static_cast<uint32_t>(s);
            // The modulo closes the fan: with 16 segments, s = 15 joins ring vertex 15 to ring
            // vertex 0.
            uint32_t b = centre + 1 + static_cast<uint32_t>((s + 1) % segments);
            // Ring angles run from +X towards +Z, so centre, b, a faces +Y and the bottom cap
            // needs the opposite order to face -Y.
            if (cap == 0) AddTriangle(*m, centre, b, a);
            else AddTriangle(*m, centre, a, b);
        }
    }
    m->RecalculateBounds();
    return m;
}

std::shared_ptr<Mesh> Mesh::Capsule(float radius, float height, int segments, int capRings) {
    Require(PositiveFinite(radius) && PositiveFinite(height), "a capsule needs a positive, finite radius and height");
    Require(segments >= 3 && segments <= 1024, "a capsule needs 3 to 1024 segments");
    Require(capRings >= 1 && capRings <= 512, "a capsule needs 1 to 512 rings per cap");
    auto m = std::make_shared<Mesh>();
    m->name = "Capsule";
    // A height below 2 * radius is not an error: the middle shrinks to nothing and the result is a
    // sphere taller than asked. Radius 0.5 with height 0.6 gives half = 0.
    const float half = Mathf::Max(height * 0.5f - radius, 0.0f);  // half the straight middle
    // Both caps bring their own equator row, and the band between these two rows is the straight
    // side. With 6 rings per cap, rows 0 to 6 are the top cap and rows 7 to 13 the bottom one. If
    // half is 0 the two equators coincide and AddTriangle drops the band.
    const int rows = 2 * (capRings + 1);
    for (int row = 0; row < rows; ++row) {
        // Top cap: theta 0..90 degrees around +half; bottom cap: 90..180 around -half.
        const bool topCap = row <= capRings;
        const int i = topCap ? row : row - (capRings + 1);
        // With capRings 6, row 3 gives i = 3 and theta = 90 * 0.5 = 45 degrees; row 10 also gives
        // i = 3, but theta = 90 * 1.5 = 135 degrees.
        float theta = Mathf::PI * 0.5f * (static_cast<float>(i) / static_cast<float>(capRings) + (topCap ? 0.0f : 1.0f));
        for (int s = 0; s <= segments; ++s) {
            const int pole = (topCap && i == 0) ? 1 : (!topCap && i == capRings) ? -1 : 0;
            Vector3 n = RingPoint(theta, s, segments, pole);
            Vector3 p = n * radius + Vector3(0, topCap ? half : -half, 0);
            m->vertices.push_back(p);
            m->normals.push_back(n);
            // v follows the height of the point rather than theta, so the texture is spread evenly
            // along Y. For radius 0.5 and height 2, the top equator at y = 0.5 gets (0.5 + 1) / 2
            // = 0.75.
            m->uv.emplace_back(static_cast<float>(s) / static_cast<float>(segments),
                               (p.y + half + radius) / (2.0f * (half + radius)));
        }
    }
    JoinRows(*m, rows, segments);
    m->RecalculateBounds();
    return m;
}

std::shared_ptr<Mesh> Mesh::Plane(const Vector2& size, int subdivisions) {
    Require(PositiveFinite(size.x) && PositiveFinite(size.y), "a plane needs a positive, finite size");
    Require(subdivisions >= 1 && subdivisions <= 1024, "a plane needs 1 to 1024 subdivisions");
    auto m = std::make_shared<Mesh>();
    m->name = "Plane";
    const int n = subdivisions;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            // i steps along X and j along Z, so neighbours in the vertex list are neighbours in Z.
            // The index pattern below depends on this order to face +Y.
            float u = static_cast<float>(i) / static_cast<float>(n), v = static_cast<float>(j) / static_cast<float>(n);
            m->vertices.emplace_back((u - 0.5f) * size.x, 0.0f, (v - 0.5f) * size.y);
            m->normals.push_back(Vector3::up());
            m->uv.emplace_back(u, v);
        }
    const uint32_t stride = static_cast<uint32_t>(n + 1);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            uint32_t a = static_cast<uint32_t>(i) * stride + static_cast<uint32_t>(j);  // (x_i, z_j)
            uint32_t b = a + 1;                                                        // (x_i, z_j+1)
            uint32_t c = a + stride + 1;                                               // (x_i+1, z_j+1)
            uint32_t d = a + stride;                                                   // (x_i+1, z_j)
            m->indices.insert(m->indices.end(), {a, b, c, a, c, d});
        }
    m->RecalculateBounds();
    return m;
}

std::shared_ptr<Mesh> Mesh::Create(PrimitiveType type, const PrimitiveParams& p) {
    switch (type) {
        case PrimitiveType::Box: return Box(p.size);
        case PrimitiveType::Sphere: return Sphere(p.radius, p.segments, p.rings);
        case PrimitiveType::Cylinder: return Cylinder(p.radius, p.height, p.segments);
        // Halving is integer division with a floor of 1: 12 and 13 rings both give 6 per cap, and
        // 1 gives 1. KeyOf repeats this expression, and the two must change together.
        case PrimitiveType::Capsule: return Capsule(p.radius, p.height, p.segments, Mathf::Max(1, p.rings / 2));
        case PrimitiveType::Plane: return Plane(Vector2(p.size.x, p.size.z), p.subdivisions);
    }
    throw std::invalid_argument("unknown primitive type");
}

namespace {

// Only the parameters a type reads take part in its key.
using PrimitiveKey = std::tuple<int, float, float, float, float, float, int, int, int>;

// The fields are type, size x, y, z, radius, height, segments, rings and subdivisions; unread ones
// are set to 0, so a sphere's key is the same whatever its size says. A parameter that Create
// starts to read must be added here too, or different meshes would share a key.
PrimitiveKey KeyOf(PrimitiveType type, const PrimitiveParams& p) {
    switch (type) {
        case PrimitiveType::Box: return {0, p.size.x, p.size.y, p.size.z, 0, 0, 0, 0, 0};
        case PrimitiveType::Sphere: return {1, 0, 0, 0, p.radius, 0, p.segments, p.rings, 0};
        case PrimitiveType::Cylinder: return {2, 0, 0, 0, p.radius, p.height, p.segments, 0, 0};
        case PrimitiveType::Capsule: return {3, 0, 0, 0, p.radius, p.height, p.segments, Mathf::Max(1, p.rings / 2), 0};
        case PrimitiveType::Plane: return {4, p.size.x, 0, p.size.z, 0, 0, 0, 0, p.subdivisions};
    }
    // Not stored in the cache, because Create throws for such a type before Shared inserts
    // anything.
    return {-1, 0, 0, 0, 0, 0, 0, 0, 0};
}

// The map is created on first use. Nothing here locks it, so callers must not use it from several
// threads at once.
std::map<PrimitiveKey, std::weak_ptr<const Mesh>>& SharedCache() {
    static std::map<PrimitiveKey, std::weak_ptr<const Mesh>> cache;
    return cache;
}

}  // namespace

std::shared_ptr<const Mesh> Mesh::Shared(PrimitiveType type, const PrimitiveParams& params) {
    auto& cache = SharedCache();
    PrimitiveKey key = KeyOf(type, params);
    auto it = cache.find(key);
    if (it != cache.end())
        if (auto alive = it->second.lock()) return alive;
    // Built before the map is changed, so arguments that make Create throw leave the cache as it
    // was.
    std::shared_ptr<const Mesh> made = Create(type, params);
    // Drop entries whose meshes are gone, so the map stays as small as what is in use.
    std::erase_if(cache, [](const auto& e) { return e.second.expired(); });
    cache[key] = made;
    return made;
}

// Expired entries can linger until the next miss in Shared, so the map's size would count too
// many.
size_t Mesh::SharedCount() {
    size_t n = 0;
    for (auto& [k, w] : SharedCache())
        if (!w.expired()) ++n;
    return n;
}

}  // namespace engine
