#pragma once
// The walkable mesh behind engine/navigation: Recast builds it from world-space triangles, Detour
// answers the queries. Nothing here exposes a Recast or Detour type, so only
// RecastNavMesh.cpp includes the library.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Vector3.h"

namespace engine {

// Build parameters in world units (degrees for the slope); see NavMeshBuildSettings.
struct RecastBuildConfig {
    float cellSize = 1.0f / 6.0f;
    float cellHeight = 0.05f;
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentMaxClimb = 0.4f;
    float agentMaxSlope = 45.0f;
    int tileSize = 128;             // cells per tile side
    float minRegionArea = 2.0f;     // square units: smaller islands are dropped
    float edgeMaxLength = 12.0f;    // units; 0 = no limit
    float edgeMaxError = 1.3f;      // cells
    float detailSampleDistance = 6; // cells
    float detailSampleMaxError = 1; // cell heights
    int shareTiles = 1;             // 0: every tile made on its own (the same mesh, for comparison)
};

// Triangles in world space; triangles wind clockwise seen from their walkable side (from above).
struct NavGeometry {
    std::vector<float> vertices;  // x, y, z per vertex
    std::vector<int> indices;     // three per triangle
    size_t TriangleCount() const { return indices.size() / 3; }
};

// A point on the mesh and the polygon it lies in (0 when not on the mesh).
struct NavLocation {
    uint64_t polygon = 0;
    Vector3 position;
};

struct NavBuildReport {
    int tiles = 0;
    int polygons = 0;
    double milliseconds = 0;
    int sharedTiles = 0;  // tiles that took their shape from another tile of the same heightfield
    std::string error;    // non-empty when the build failed
};

class RecastNavMesh {
public:
    ~RecastNavMesh();
    RecastNavMesh(const RecastNavMesh&) = delete;
    RecastNavMesh& operator=(const RecastNavMesh&) = delete;

    // Builds a tiled mesh. Returns null when nothing walkable came out or the build failed
    // (report.error says why; an empty error means the geometry simply has no walkable surface).
    static std::unique_ptr<RecastNavMesh> Build(const NavGeometry& geometry, const RecastBuildConfig& config,
                                                NavBuildReport& report);

    // Nearest point of the mesh (true 3D distance) within maxDistance of `point`, over polygons
    // whose area is in areaMask (bit n = area n; area 0 is "walkable", the only one built).
    bool FindNearest(const Vector3& point, float maxDistance, int areaMask, NavLocation& out, float& distance) const;

    // Moves `at` towards `target` over the surface (xz plane), sliding along the boundary where the
    // way is blocked; the result lies on the mesh with its height. False when `at` is not valid.
    bool MoveAlongSurface(NavLocation& at, const Vector3& target) const;

    bool IsValid(uint64_t polygon) const;
    // Every tile's Detour data in tile order: meshes built alike hold the same bytes.
    std::vector<unsigned char> TileData() const;
    int PolygonCount() const { return polygonCount; }
    int TileCount() const { return tileCount; }

private:
    struct Impl;
    explicit RecastNavMesh(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
    int polygonCount = 0;
    int tileCount = 0;
};

}  // namespace engine
