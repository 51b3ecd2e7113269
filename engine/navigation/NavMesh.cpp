/*
 * Turns the walkable-layer geometry of the active scene into a Recast mesh and answers
 * nearest-point queries on it. A build reads the scene's settings, gathers world-space triangles,
 * hashes both, and takes a matching mesh from a process-wide cache or runs Recast. Scene events
 * drive this: unloading drops the mesh and marks it stale, loading builds it, and a query builds
 * it if that has not happened yet. The static facade forwards to the current engine's module,
 * which also steps the registered agents after each update.
 */
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "engine/backend/navigation/RecastNavMesh.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/data/Fields.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "engine/render/MeshFilter.h"

namespace engine {

namespace {

constexpr const char* kWalkableLayer = "Ground";
// Built meshes kept for reuse, most recent first: the menu and a city alternate without
// rebuilding, and so do the engines of a test run. Meshes are never changed after the build.
// One thread runs engines, so this needs no lock.
constexpr size_t kCacheSize = 4;
// The shared_ptr lets a module go on using a mesh after its entry has been evicted or the cache
// cleared.
struct CacheEntry {
    uint64_t key = 0;
    std::shared_ptr<const RecastNavMesh> mesh;
};
// A function-local static, so one list serves every module in the process and is constructed on
// first use.
std::vector<CacheEntry>& Cache() {
    static std::vector<CacheEntry> cache;
    return cache;
}

// Makes a field reader that parses into a temporary, checks the inclusive range, and only then
// stores through the member pointer.
template <class V>
FieldSet<NavMeshBuildSettings>::Reader InRange(V NavMeshBuildSettings::*member, V low, V high) {
    return [member, low, high](NavMeshBuildSettings& s, const Json& j, const ReadContext& c) {
        V v{};
        FieldIO<V>::Read(j, v, c);
        // Written as a negated "inside" test so that NaN, which fails both comparisons, is
        // rejected too.
        if (!(v >= low && v <= high)) {
            std::ostringstream m;
            m << "must be between " << low << " and " << high << ", found " << v;
            c.Fail(m.str());
        }
        s.*member = v;
    };
}

// FNV-1a over the bytes that decide a build: settings and world-space triangles.
class Hasher {
public:
    // Feeds bytes one at a time, XOR before multiply; the unsigned product wraps modulo 2^64,
    // which is well defined. Consecutive calls continue the same hash, so call order matters.
    void Bytes(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            value ^= p[i];
            value *= 1099511628211ull;
        }
    }
    // Hashes the object's raw memory, so T has to be a plain value type: a pointer would
    // contribute its address, not what it points to.
    template <class T>
    void Value(const T& v) {
        Bytes(&v, sizeof(v));
    }
    uint64_t value = 14695981039346656037ull;
};

struct Gathered {
    NavGeometry geometry;
    int meshes = 0;
};

// World-space triangles of every active object on the walkable layer that has a mesh.
Gathered GatherWalkable(Engine& engine, int layer) {
    Gathered out;
    // A return inside this lambda skips one object; the gathering goes on with the next.
    engine.ForEachObject([&](GameObject& o) {
        if (o.layer != layer || !o.activeInHierarchy()) return;
        const auto* filter = o.GetComponent<MeshFilter>();
        if (!filter || !filter->mesh) return;
        const Mesh& mesh = *filter->mesh;
        const size_t vertexCount = mesh.vertices.size();
        // Both index checks run before anything is appended, so a rejected mesh leaves the
        // gathered geometry untouched.
        if (mesh.indices.size() % 3 != 0) {
            Debug::LogError("NavMesh: mesh '" + mesh.name + "' of '" + o.Path() + "' has " + std::to_string(mesh.indices.size()) +
                            " indices, not a multiple of 3; left out of the walkable mesh");
            return;
        }
        for (uint32_t index : mesh.indices)
            if (index >= vertexCount) {
                Debug::LogError("NavMesh: mesh '" + mesh.name + "' of '" + o.Path() + "' has index " + std::to_string(index) +
                                " past its " + std::to_string(vertexCount) + " vertices; left out of the walkable mesh");
                return;
            }
        const Matrix4x4& toWorld = o.transform().localToWorldMatrix();
        // Vertices already gathered (three floats each), added to this mesh's indices below. After
        // a first mesh of 4 vertices the array holds 12 floats, base is 4, and index 2 of the
        // second mesh becomes 6.
        const size_t base = out.geometry.vertices.size() / 3;
        std::vector<float>& verts = out.geometry.vertices;
        verts.reserve(verts.size() + vertexCount * 3);
        for (const Vector3& v : mesh.vertices) {
            const Vector3 w = toWorld.MultiplyPoint3x4(v);
            if (!w.IsFinite()) {
                // Rolls back the vertices of this mesh pushed so far. Its indices are added only
                // after this loop, so nothing else needs undoing.
                verts.resize(base * 3);
                Debug::LogError("NavMesh: mesh '" + mesh.name + "' of '" + o.Path() +
                                "' has a vertex that is not a finite number; left out of the walkable mesh");
                return;
            }
            verts.push_back(w.x);
            verts.push_back(w.y);
            verts.push_back(w.z);
        }
        // A mirroring transform turns the winding over; keep the walkable side up.
        const bool mirrored = toWorld.determinant() < 0;
        std::vector<int>& idx = out.geometry.indices;
        for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            const int a = static_cast<int>(base + mesh.indices[t]);
            const int b = static_cast<int>(base + mesh.indices[t + 1]);
            const int c = static_cast<int>(base + mesh.indices[t + 2]);
            idx.push_back(a);
            // Swapping the last two corners reverses the winding: (0, 1, 2) is stored as (0, 2,
            // 1).
            idx.push_back(mirrored ? c : b);
            idx.push_back(mirrored ? b : c);
        }
        out.meshes++;
    });
    return out;
}

RecastBuildConfig ToConfig(const NavMeshBuildSettings& s) {
    RecastBuildConfig c;
    c.cellSize = s.cellSize;
    c.cellHeight = s.cellHeight;
    c.agentRadius = s.agentRadius;
    c.agentHeight = s.agentHeight;
    c.agentMaxClimb = s.agentClimb;
    c.agentMaxSlope = s.agentSlope;
    c.tileSize = s.tileSize;
    c.minRegionArea = s.minRegionArea;
    return c;
}

std::string SceneLabel(const Scene& scene) { return scene.name.empty() ? std::string("(no scene)") : "'" + scene.name + "'"; }

// Scene files are checked at build time for a readable navigation block.
const bool validatorRegistered = RegisterValidator("scenes/", [](const std::string& file, const Json& document) {
    const Json* settings = nullptr;
    if (document.is_object())
        if (auto it = document.find("settings"); it != document.end()) settings = &*it;
    // The result is discarded; the call is made for the DataError it throws on a bad value. A
    // document without settings passes null, which yields the defaults and is accepted.
    NavMeshBuildSettings::FromSceneSettings(settings, file);
});

}  // namespace

// ---------------------------------------------------------------- settings

void NavMeshBuildSettings::Describe(FieldSet<NavMeshBuildSettings>& f) {
    f.Custom("cellSize", InRange(&NavMeshBuildSettings::cellSize, 0.01f, 10.0f));
    f.Custom("cellHeight", InRange(&NavMeshBuildSettings::cellHeight, 0.005f, 10.0f));
    f.Custom("agentRadius", InRange(&NavMeshBuildSettings::agentRadius, 0.0f, 100.0f));
    f.Custom("agentHeight", InRange(&NavMeshBuildSettings::agentHeight, 0.01f, 1000.0f));
    f.Custom("agentClimb", InRange(&NavMeshBuildSettings::agentClimb, 0.0f, 100.0f));
    f.Custom("agentSlope", InRange(&NavMeshBuildSettings::agentSlope, 0.0f, 89.9f));
    // Both bounds are int literals because V is deduced from the member and the bounds together; a
    // float bound here would not compile.
    f.Custom("tileSize", InRange(&NavMeshBuildSettings::tileSize, 16, 4096));
    f.Custom("minRegionArea", InRange(&NavMeshBuildSettings::minRegionArea, 0.0f, 1e6f));
}

// Null settings, settings that are not an object, and a missing "navigation" key all give the
// defaults.
NavMeshBuildSettings NavMeshBuildSettings::FromSceneSettings(const Json* settings, const std::string& file) {
    NavMeshBuildSettings out;
    if (!settings || !settings->is_object()) return out;
    auto it = settings->find("navigation");
    if (it == settings->end()) return out;
    ReadContext ctx{file, "/settings/navigation", nullptr};
    ReadStruct(*it, out, ctx);
    return out;
}

// ---------------------------------------------------------------- facade

bool NavMesh::SamplePosition(const Vector3& point, NavMeshHit& hit, float maxDistance, int areaMask) {
    // Reset before the engine check, so a caller who reuses a hit never sees the previous result
    // after a miss.
    hit = NavMeshHit{};
    Engine* engine = Engine::CurrentOrNull();
    if (!engine) return false;
    return engine->Service<NavMeshModule>().SamplePosition(point, hit, maxDistance, areaMask);
}

void NavMesh::Build() { Engine::Current().Service<NavMeshModule>().Build(); }

// ---------------------------------------------------------------- module

NavMeshModule::NavMeshModule(Engine& e) : engine(e) {}

NavMeshModule::~NavMeshModule() { engine.RemoveModule(this); }

// Releases only this module's reference; a cached copy stays available for the next load. Clearing
// builtAheadOfLoad keeps an early build of the old scene from suppressing the build of the next
// one.
void NavMeshModule::OnSceneUnloaded() {
    mesh.reset();
    generation++;
    needsBuild = true;
    builtAheadOfLoad = false;
}

void NavMeshModule::OnSceneLoaded() {
    // The flag is used up here, so it spares exactly one load the rebuild.
    if (builtAheadOfLoad) {
        builtAheadOfLoad = false;
        return;
    }
    Build();
}

// Has to run after the old scene's OnSceneUnloaded, which would drop both the mesh and the flag.
void NavMeshModule::BuildAheadOfLoad() {
    Build();
    builtAheadOfLoad = true;
}

// Adding an agent twice has no effect, so it is stepped once per frame.
void NavMeshModule::AddAgent(NavMeshAgent* agent) {
    if (std::find(agents.begin(), agents.end(), agent) == agents.end()) agents.push_back(agent);
}

void NavMeshModule::RemoveAgent(NavMeshAgent* agent) {
    // During a step the slot is cleared and the list compacted afterwards.
    auto it = std::find(agents.begin(), agents.end(), agent);
    if (it == agents.end()) return;
    // Erasing while OnAfterUpdate loops would shift later agents down one slot and make the loop
    // skip one.
    if (stepping) *it = nullptr;
    else agents.erase(it);
}

void NavMeshModule::OnAfterUpdate() {
    stepping = true;
    // Indexed, with size() read on each pass, because a step may add agents and reallocate the
    // vector. An agent added that way is stepped in this same pass.
    for (size_t i = 0; i < agents.size(); ++i)
        if (NavMeshAgent* a = agents[i]; a && a->isActiveAndEnabled()) a->Step();
    stepping = false;
    std::erase(agents, nullptr);
}

void NavMeshModule::Build() {
    const Scene& scene = engine.ActiveScene();
    // Cleared before any early return, so a scene where nothing is walkable or the build fails is
    // not rebuilt on each query. The generation is bumped here for the same reason: agents learn
    // that the old mesh is gone whatever the outcome.
    needsBuild = false;
    generation++;
    mesh.reset();

    // Defaults go in first: when the read throws, the assignment below never happens and these
    // remain in force.
    settings = NavMeshBuildSettings{};
    try {
        settings = NavMeshBuildSettings::FromSceneSettings(scene.settings.get(), scene.path.empty() ? scene.name : scene.path);
    } catch (const DataError& e) {
        Debug::LogError(std::string("NavMesh: ") + e.what() + " (building with the default settings)");
    }

    const int layer = LayerMask::NameToLayer(kWalkableLayer);
    if (layer < 0) {
        Debug::LogError(std::string("NavMesh: the project defines no '") + kWalkableLayer +
                        "' layer (data/layers.json), so nothing is walkable in " + SceneLabel(scene));
        return;
    }
    Gathered gathered = GatherWalkable(engine, layer);
    if (gathered.geometry.TriangleCount() == 0) {
        Debug::Log("NavMesh: " + SceneLabel(scene) + " has no walkable meshes on layer '" + kWalkableLayer + "'");
        return;
    }

    const RecastBuildConfig config = ToConfig(settings);
    // The key depends on exact float bits and on gathering order, so moving an object or visiting
    // objects in another order gives a different key.
    Hasher hash;
    hash.Value(config);
    hash.Bytes(gathered.geometry.vertices.data(), gathered.geometry.vertices.size() * sizeof(float));
    hash.Bytes(gathered.geometry.indices.data(), gathered.geometry.indices.size() * sizeof(int));
    std::vector<CacheEntry>& cache = Cache();
    for (size_t i = 0; i < cache.size(); ++i) {
        if (cache[i].key != hash.value) continue;
        mesh = cache[i].mesh;
        // Moves the hit to the front and keeps the order of the rest: with entries A B C D and i =
        // 2 the list becomes C A B D.
        std::rotate(cache.begin(), cache.begin() + static_cast<long>(i), cache.begin() + static_cast<long>(i) + 1);
        Debug::Log("NavMesh: " + SceneLabel(scene) + " reused the mesh built before (" + std::to_string(mesh->TileCount()) +
                   " tiles, " + std::to_string(mesh->PolygonCount()) + " polygons)");
        return;
    }

    NavBuildReport report;
    std::shared_ptr<const RecastNavMesh> built = RecastNavMesh::Build(gathered.geometry, config, report);
    // Counts failed runs as well; cache hits returned earlier and are not counted.
    builds++;
    if (!report.error.empty()) {
        Debug::LogError("NavMesh: building " + SceneLabel(scene) + " failed: " + report.error);
        return;
    }
    std::ostringstream line;
    line.setf(std::ios::fixed);
    line.precision(1);
    line << "NavMesh: built " << SceneLabel(scene) << " in " << report.milliseconds << " ms (" << gathered.meshes
         << " meshes, " << gathered.geometry.TriangleCount() << " triangles -> " << report.tiles << " tiles, "
         << report.polygons << " polygons)";
    Debug::Log(line.str());
    if (!built) return;  // geometry present but none of it walkable (too steep, too low...)
    mesh = built;
    // Newest goes first, so trimming to kCacheSize drops the least recently used entry. Only
    // successful builds get here; a failed or empty one runs Recast again next time.
    cache.insert(cache.begin(), CacheEntry{hash.value, built});
    if (cache.size() > kCacheSize) cache.resize(kCacheSize);
}

// Modules holding one of these meshes keep it; only later builds are affected.
void NavMeshModule::ClearCache() { Cache().clear(); }

// The raw pointer stays owned by the module and may dangle after the next Build or scene unload,
// so fetch it again instead of storing it.
const RecastNavMesh* NavMeshModule::Mesh() {
    if (needsBuild) Build();
    return mesh.get();
}

bool NavMeshModule::SamplePosition(const Vector3& point, NavMeshHit& hit, float maxDistance, int areaMask) {
    hit = NavMeshHit{};
    const RecastNavMesh* m = Mesh();
    if (!m) return false;
    NavLocation at;
    float distance = 0;
    // On a miss hit keeps its reset values (infinite position and distance), since the fields are
    // written only after success.
    if (!m->FindNearest(point, maxDistance, areaMask, at, distance)) return false;
    hit.position = at.position;
    hit.distance = distance;
    hit.hit = true;
    return true;
}

}  // namespace engine
