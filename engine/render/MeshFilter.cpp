/*
 * Turns the "mesh" value of a data file into a mesh that objects share. ReadMesh picks the route
 * by the JSON's form: a bare name or an object with "primitive" goes to Mesh::Shared, and another
 * object is treated as raw geometry, checked by ReadData and cached under its JSON text. Each
 * reader gets a ReadContext that is narrowed with At as it descends, so an error names the exact
 * key or element. The readers count on Fail not returning: the code after a failed check assumes
 * that the check held.
 */
#include "engine/render/MeshFilter.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/Renderer.h"

GLOOPOLIS_COMPONENT(engine::MeshFilter, "MeshFilter");

namespace engine {

namespace {

const std::vector<std::pair<const char*, PrimitiveType>>& PrimitiveNames() {
    static const std::vector<std::pair<const char*, PrimitiveType>> names = {
        {"box", PrimitiveType::Box},           {"sphere", PrimitiveType::Sphere}, {"cylinder", PrimitiveType::Cylinder},
        {"capsule", PrimitiveType::Capsule},   {"plane", PrimitiveType::Plane},
    };
    return names;
}

// The comparison is exact, so "Box" is rejected. The list in the error text is written by hand and
// has to follow PrimitiveNames when a type is added.
PrimitiveType ReadPrimitiveName(const Json& j, const ReadContext& c) {
    if (!j.is_string()) c.Fail(std::string("expected a primitive name, found ") + JsonTypeName(j));
    const std::string s = j.get<std::string>();
    for (auto& [n, t] : PrimitiveNames())
        if (s == n) return t;
    c.Fail("unknown primitive '" + s + "' (one of: box, sphere, cylinder, capsule, plane)");
}

// Mesh::Shared reports parameters it refuses as std::invalid_argument, which knows nothing of the
// data file. Rethrowing through Fail adds the place in the data.
std::shared_ptr<const Mesh> MakeShared(PrimitiveType type, const PrimitiveParams& p, const ReadContext& c) {
    try {
        return Mesh::Shared(type, p);
    } catch (const std::invalid_argument& e) {
        c.Fail(e.what());
    }
}

std::shared_ptr<const Mesh> ReadPrimitive(const Json& j, const ReadContext& c) {
    PrimitiveType type = ReadPrimitiveName(j.at("primitive"), c.At("primitive"));
    PrimitiveParams p;
    // The keys allowed depend on the type, so a parameter that the chosen primitive would ignore
    // is an error: "radius" on a box fails instead of having no effect. "primitive" is listed
    // because the loop below visits it too.
    std::vector<std::string> allowed = {"primitive"};
    switch (type) {
        case PrimitiveType::Box: allowed.insert(allowed.end(), {"size"}); break;
        case PrimitiveType::Sphere: allowed.insert(allowed.end(), {"radius", "segments", "rings"}); break;
        case PrimitiveType::Cylinder: allowed.insert(allowed.end(), {"radius", "height", "segments"}); break;
        case PrimitiveType::Capsule: allowed.insert(allowed.end(), {"radius", "height", "segments", "rings"}); break;
        case PrimitiveType::Plane: allowed.insert(allowed.end(), {"size", "subdivisions"}); break;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        ReadContext at = c.At(k);
        if (std::find(allowed.begin(), allowed.end(), k) == allowed.end()) {
            std::string list;
            for (auto& a : allowed) list += (list.empty() ? "" : ", ") + a;
            at.Fail("unknown key '" + k + "' of a " + PrimitiveName(type) + " (keys: " + list + ")");
        }
        if (k == "size" && type == PrimitiveType::Plane) {
            Vector2 s;
            FieldIO<Vector2>::Read(*it, s, at);
            // A plane's size has two numbers, x and z, while PrimitiveParams holds three. [10, 4]
            // becomes (10, 1, 4); the 1 only fills y, which a plane does not read.
            p.size = Vector3(s.x, 1, s.y);
        } else if (k == "size") {
            // Keys left out of the data keep the defaults of PrimitiveParams, since a field is
            // written only when its key turns up.
            FieldIO<Vector3>::Read(*it, p.size, at);
        } else if (k == "radius") {
            FieldIO<float>::Read(*it, p.radius, at);
        } else if (k == "height") {
            FieldIO<float>::Read(*it, p.height, at);
        } else if (k == "segments") {
            FieldIO<int>::Read(*it, p.segments, at);
        } else if (k == "rings") {
            FieldIO<int>::Read(*it, p.rings, at);
        } else if (k == "subdivisions") {
            FieldIO<int>::Read(*it, p.subdivisions, at);
        }
    }
    return MakeShared(type, p, c);
}

// [x, y, z, x, y, z, ...] or [[x, y, z], ...] (n components each).
template <class V, int N>
std::vector<V> ReadPoints(const Json& j, const ReadContext& c) {
    if (!j.is_array()) c.Fail(std::string("expected an array of numbers, found ") + JsonTypeName(j));
    std::vector<V> out;
    // The first element decides the form for the whole array, so nested and flat points cannot be
    // mixed. An empty array takes the flat path and gives no points.
    if (!j.empty() && j[0].is_array()) {
        out.reserve(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            const Json& e = j[i];
            ReadContext at = c.At(i);
            if (!e.is_array() || e.size() != N)
                at.Fail("expected " + std::to_string(N) + " numbers, found " +
                        (e.is_array() ? std::to_string(e.size()) + " values" : std::string(JsonTypeName(e))));
            V v;
            for (int k = 0; k < N; ++k) v[k] = ReadFloatAt(e, static_cast<size_t>(k), at);
            out.push_back(v);
        }
        return out;
    }
    // With N = 3, six numbers make two points and seven fail. Without this check the last point
    // would read past the end of the array.
    if (j.size() % N != 0)
        c.Fail("expected a multiple of " + std::to_string(N) + " numbers, found " + std::to_string(j.size()));
    out.reserve(j.size() / N);
    for (size_t i = 0; i < j.size(); i += N) {
        V v;
        for (int k = 0; k < N; ++k) v[k] = ReadFloatAt(j, i + static_cast<size_t>(k), c);
        out.push_back(v);
    }
    return out;
}

std::shared_ptr<const Mesh> ReadData(const Json& j, const ReadContext& c) {
    // Unknown keys are refused before the geometry is read, so a misspelt optional key such as
    // "normal" is reported and not silently replaced by computed normals.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "vertices" && it.key() != "indices" && it.key() != "normals" && it.key() != "uv" &&
            it.key() != "name")
            c.At(it.key()).Fail("unknown key '" + it.key() + "' of a mesh (keys: vertices, indices, normals, uv, name)");
    if (!j.contains("vertices")) c.Fail("a mesh needs \"vertices\" (or a \"primitive\")");
    if (!j.contains("indices")) c.Fail("a mesh needs \"indices\"");
    auto m = std::make_shared<Mesh>();
    if (j.contains("name")) FieldIO<std::string>::Read(j["name"], m->name, c.At("name"));
    m->vertices = ReadPoints<Vector3, 3>(j["vertices"], c.At("vertices"));
    // Checked before the normals and bounds are computed, because one NaN or infinite position
    // would spread into both.
    for (size_t i = 0; i < m->vertices.size(); ++i)
        if (!m->vertices[i].IsFinite()) c.At("vertices").Fail("vertex " + std::to_string(i) + " is not finite");
    FieldIO<std::vector<uint32_t>>::Read(j["indices"], m->indices, c.At("indices"));
    if (m->indices.size() % 3 != 0)
        c.At("indices").Fail("indices come in threes (one triangle each), found " + std::to_string(m->indices.size()));
    // This has to come before RecalculateNormals, which looks up vertices through the indices.
    // With no vertices, even index 0 fails here.
    for (size_t i = 0; i < m->indices.size(); ++i)
        if (m->indices[i] >= m->vertices.size())
            c.At("indices").At(i).Fail("index " + std::to_string(m->indices[i]) + " is past the " +
                                       std::to_string(m->vertices.size()) + " vertices");
    if (j.contains("normals")) {
        m->normals = ReadPoints<Vector3, 3>(j["normals"], c.At("normals"));
        if (m->normals.size() != m->vertices.size())
            c.At("normals").Fail("expected one normal per vertex (" + std::to_string(m->vertices.size()) + "), found " +
                                 std::to_string(m->normals.size()));
    } else {
        m->RecalculateNormals();
    }
    // Without "uv" the list stays empty, so a mesh has either one uv per vertex or none.
    if (j.contains("uv")) {
        m->uv = ReadPoints<Vector2, 2>(j["uv"], c.At("uv"));
        if (m->uv.size() != m->vertices.size())
            c.At("uv").Fail("expected one uv per vertex (" + std::to_string(m->vertices.size()) + "), found " +
                            std::to_string(m->uv.size()));
    }
    m->RecalculateBounds();
    return m;
}

// Meshes from data are shared by content, so copies of a template hold one mesh.
std::map<std::string, std::weak_ptr<const Mesh>>& DataMeshes() {
    // Weak pointers let a mesh die with its last user; the cache alone does not keep it alive. The
    // key is the JSON text, so the same points written flat and nested make two entries, as do
    // meshes that differ only in name.
    static std::map<std::string, std::weak_ptr<const Mesh>> cache;
    return cache;
}

}  // namespace

// A renderer whose world is null is skipped, as there is no render world to tell.
void MeshFilter::OnDestroy() {
    // Renderers of this object that draw from this filter look for a mesh again.
    for (Renderer* r : gameObject().GetComponents<Renderer>())
        if (r->world) r->world->ForgetMeshSlot(r);
}

std::shared_ptr<const Mesh> ReadMesh(const Json& j, const ReadContext& c) {
    if (j.is_string()) {
        PrimitiveType t = ReadPrimitiveName(j, c);
        // Default parameters make "box" and {"primitive": "box"} the same request to Mesh::Shared,
        // so both get one mesh.
        return MakeShared(t, PrimitiveParams{}, c);
    }
    if (!j.is_object())
        c.Fail(std::string("expected a primitive name or a mesh object, found ") + JsonTypeName(j));
    if (j.contains("primitive")) return ReadPrimitive(j, c);
    std::string key = j.dump();
    auto& cache = DataMeshes();
    // lock() takes a strong reference in the same step as the test, so the mesh cannot expire
    // between the check and the return. An expired entry falls through and is built again.
    if (auto it = cache.find(key); it != cache.end())
        if (auto alive = it->second.lock()) return alive;
    // If the data is bad this throws before the cache is touched, so a failed mesh leaves no entry
    // behind.
    auto m = ReadData(j, c);
    // Sweeping on each miss keeps dead keys, which hold the full text of a mesh, from piling up as
    // content comes and goes.
    std::erase_if(cache, [](const auto& e) { return e.second.expired(); });
    cache[key] = m;
    return m;
}

}  // namespace engine

// ---- field descriptions

void engine::MeshFilter::Describe(engine::FieldSet<MeshFilter>& f) {
    // The filter's mesh is assigned after ReadMesh has returned, so a failed read leaves the
    // previous mesh in place.
    f.Custom("mesh", [](MeshFilter& m, const Json& j, const ReadContext& c) { m.mesh = ReadMesh(j, c); });
}
