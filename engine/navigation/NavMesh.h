#pragma once
// The walkable mesh of the loaded scene. It is built from the meshes (MeshFilter) of the active
// objects on the "Ground" layer when a scene loads; buildings and other layers do not cut holes.
// Build parameters come from the scene's settings block:
//
//   "settings": { "navigation": { "cellSize": 0.1667, "cellHeight": 0.05, "agentRadius": 0.5,
//                                 "agentHeight": 2, "agentClimb": 0.4, "agentSlope": 45,
//                                 "tileSize": 128, "minRegionArea": 2 } }
//
// Every key is optional. The service (NavMeshModule) is created on first use: by the first
// NavMeshAgent, by NavMesh::SamplePosition, or by Engine::Service<NavMeshModule> at start-up. Once it exists
// it rebuilds on every scene load; a build with the same geometry and settings as one of the last
// few (in this process, any engine) reuses that mesh instead of running Recast again.
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/math/Mathf.h"
#include "engine/math/Vector3.h"

namespace engine {

template <class T>
class FieldSet;
class RecastNavMesh;

struct NavMeshHit {
    Vector3 position = Vector3::positiveInfinity();  // nearest walkable point (infinity on a miss)
    float distance = Mathf::Infinity;                // from the query point to `position`
    bool hit = false;
};

// The "navigation" block of a scene's settings, in world units (degrees for the slope).
struct NavMeshBuildSettings {
    float cellSize = 1.0f / 6.0f;  // horizontal voxel size: finer follows edges closer, builds slower
    float cellHeight = 0.05f;      // vertical voxel size: the surface sits at most this high over the floor
    float agentRadius = 0.5f;      // the walkable area keeps this far from the floor's outer edges
    float agentHeight = 2.0f;      // clearance needed; also how far an agent looks for the surface when placed
    float agentClimb = 0.4f;       // steps up to this height join two floors
    float agentSlope = 45.0f;      // steepest walkable slope
    int tileSize = 128;            // cells per tile side
    float minRegionArea = 2.0f;    // smaller walkable islands are dropped (square units)

    static void Describe(FieldSet<NavMeshBuildSettings>& f);
    // Reads the "navigation" block of a scene's settings (null or absent: defaults). Throws
    // DataError naming `file` and the JSON path of a bad value.
    static NavMeshBuildSettings FromSceneSettings(const nlohmann::json* settings, const std::string& file);
};

class NavMesh {
public:
    static constexpr int AllAreas = -1;

    // Nearest walkable point within maxDistance of `point` (straight-line distance) on polygons
    // whose area is in areaMask. False, with hit.hit false, when there is none, when no walkable
    // mesh exists, or when no engine is running.
    static bool SamplePosition(const Vector3& point, NavMeshHit& hit, float maxDistance, int areaMask = AllAreas);

    // Rebuilds the current engine's mesh now from the objects present (scenes built by code).
    static void Build();
};

// The engine service behind NavMesh and NavMeshAgent.
class NavMeshModule final : public EngineModule {
public:
    explicit NavMeshModule(Engine& engine);
    ~NavMeshModule() override;
    NavMeshModule(const NavMeshModule&) = delete;
    NavMeshModule& operator=(const NavMeshModule&) = delete;

    // The engine's service: Engine::Service<NavMeshModule>() (start-up makes it, so the first
    // scene is built at load even when it has no agent).

    void OnSceneUnloaded() override;
    void OnSceneLoaded() override;
    void OnAfterUpdate() override;

    // Enabled agents, stepped each frame in the order they were enabled.
    void AddAgent(class NavMeshAgent* agent);
    void RemoveAgent(class NavMeshAgent* agent);

    // Builds from the objects present now, with the active scene's settings.
    void Build();
    // Builds the mesh of the scene being loaded, its objects all made and awake, ahead of the
    // load's end (a check of the built scene needs it): the load then keeps this mesh.
    void BuildAheadOfLoad();
    // The mesh, built first if the scene has not been built since the service was created or the
    // last scene was unloaded. Null when nothing is walkable.
    const RecastNavMesh* Mesh();
    bool SamplePosition(const Vector3& point, NavMeshHit& hit, float maxDistance, int areaMask);

    // Bumped whenever the mesh is replaced or dropped: agents placed on an older one re-place.
    uint64_t Generation() const { return generation; }
    const NavMeshBuildSettings& Settings() const { return settings; }
    // How many builds of this service ran Recast (reused meshes excluded).
    int BuildCount() const { return builds; }
    // Forgets the meshes kept for reuse (tests that count builds start from here).
    static void ClearCache();

private:
    Engine& engine;
    NavMeshBuildSettings settings;
    std::shared_ptr<const RecastNavMesh> mesh;
    uint64_t generation = 1;
    int builds = 0;
    bool needsBuild = true;
    bool builtAheadOfLoad = false;
    std::vector<class NavMeshAgent*> agents;
    bool stepping = false;
};

}  // namespace engine
