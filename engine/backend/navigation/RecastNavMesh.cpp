#include "engine/backend/navigation/RecastNavMesh.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace engine {

namespace {

// Area 0 is the only area built; a polygon's flags carry one bit per area so an area mask can be
// used directly as Detour's include flags.
constexpr unsigned char kWalkableArea = 0;
constexpr unsigned short kWalkableFlag = 1u << kWalkableArea;
constexpr int kMaxVertsPerPoly = 6;
// Polygon refs are 32 bits here: at least 10 go to the salt, the rest to tile + polygon.
constexpr int kTileAndPolyBits = 22;
constexpr int kMaxTileBits = 14;
constexpr int kMaxVisited = 32;

// Keeps the first error Recast reports, so a failed build can say why.
class BuildContext final : public rcContext {
public:
    BuildContext() : rcContext(true) {}
    std::string firstError;

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR && firstError.empty()) firstError.assign(msg, static_cast<size_t>(std::max(len, 0)));
    }
};

unsigned NextPow2(unsigned v) {
    v--;
    v |= v >> 1; v |= v >> 2; v |= v >> 4; v |= v >> 8; v |= v >> 16;
    return v + 1;
}

int Log2(unsigned v) {
    int r = 0;
    while (v > 1) {
        v >>= 1;
        ++r;
    }
    return r;
}

struct TileResult {
    unsigned char* data = nullptr;
    int size = 0;
    std::string error;
};

// One tile of the Recast pipeline (rasterise, filter, erode, partition, contour, polygonise).
class TileBuilder {
public:
    TileBuilder(const NavGeometry& g, const rcConfig& base, const RecastBuildConfig& c) : geometry(g), baseConfig(base), config(c) {}

    TileResult Build(int tx, int ty, const std::vector<int>& triangles) {
        TileResult result;
        rcConfig cfg = baseConfig;
        const float tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;
        cfg.bmin[0] = baseConfig.bmin[0] + static_cast<float>(tx) * tileWorld;
        cfg.bmin[2] = baseConfig.bmin[2] + static_cast<float>(ty) * tileWorld;
        cfg.bmax[0] = cfg.bmin[0] + tileWorld;
        cfg.bmax[2] = cfg.bmin[2] + tileWorld;
        // The heightfield reaches a border past the tile so erosion and regions see the neighbours.
        const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
        cfg.bmin[0] -= border;
        cfg.bmin[2] -= border;
        cfg.bmax[0] += border;
        cfg.bmax[2] += border;

        const int triangleCount = static_cast<int>(triangles.size() / 3);
        const int vertexCount = static_cast<int>(geometry.vertices.size() / 3);
        Cleanup clean;
        BuildContext ctx;
        auto fail = [&](const char* stage) {
            result.error = std::string(stage) + " failed at tile (" + std::to_string(tx) + ", " + std::to_string(ty) + ")" +
                           (ctx.firstError.empty() ? "" : ": " + ctx.firstError);
            return result;
        };

        clean.solid = rcAllocHeightfield();
        if (!clean.solid || !rcCreateHeightfield(&ctx, *clean.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
            return fail("heightfield");
        areas.assign(static_cast<size_t>(triangleCount), RC_NULL_AREA);
        rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, geometry.vertices.data(), vertexCount, triangles.data(),
                                triangleCount, areas.data());
        if (!rcRasterizeTriangles(&ctx, geometry.vertices.data(), vertexCount, triangles.data(), areas.data(), triangleCount,
                                  *clean.solid, cfg.walkableClimb))
            return fail("rasterisation");
        // No ledge filter: only walkable-layer meshes are rasterised, so every drop is already a
        // boundary that the erosion below keeps agentRadius away from; the filter would take off
        // one more cell on top of that.
        rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *clean.solid);
        rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *clean.solid);

        clean.compact = rcAllocCompactHeightfield();
        if (!clean.compact ||
            !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *clean.solid, *clean.compact))
            return fail("compact heightfield");
        rcFreeHeightField(clean.solid);
        clean.solid = nullptr;
        if (cfg.walkableRadius > 0 && !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *clean.compact)) return fail("erosion");
        if (!rcBuildDistanceField(&ctx, *clean.compact)) return fail("distance field");
        if (!rcBuildRegions(&ctx, *clean.compact, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
            return fail("regions");

        clean.contours = rcAllocContourSet();
        if (!clean.contours ||
            !rcBuildContours(&ctx, *clean.compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *clean.contours))
            return fail("contours");
        if (clean.contours->nconts == 0) return result;  // nothing walkable in this tile

        clean.poly = rcAllocPolyMesh();
        if (!clean.poly || !rcBuildPolyMesh(&ctx, *clean.contours, cfg.maxVertsPerPoly, *clean.poly)) return fail("polygons");
        clean.detail = rcAllocPolyMeshDetail();
        if (!clean.detail || !rcBuildPolyMeshDetail(&ctx, *clean.poly, *clean.compact, cfg.detailSampleDist,
                                                    cfg.detailSampleMaxError, *clean.detail))
            return fail("detail mesh");
        rcPolyMesh& pm = *clean.poly;
        if (pm.npolys == 0) return result;
        if (pm.nverts >= 0xffff) {
            result.error = "tile (" + std::to_string(tx) + ", " + std::to_string(ty) + ") has too many vertices; use a smaller tileSize";
            return result;
        }
        for (int i = 0; i < pm.npolys; ++i) {
            pm.areas[i] = kWalkableArea;
            pm.flags[i] = kWalkableFlag;
        }

        dtNavMeshCreateParams params;
        std::memset(&params, 0, sizeof(params));
        params.verts = pm.verts;
        params.vertCount = pm.nverts;
        params.polys = pm.polys;
        params.polyAreas = pm.areas;
        params.polyFlags = pm.flags;
        params.polyCount = pm.npolys;
        params.nvp = pm.nvp;
        params.detailMeshes = clean.detail->meshes;
        params.detailVerts = clean.detail->verts;
        params.detailVertsCount = clean.detail->nverts;
        params.detailTris = clean.detail->tris;
        params.detailTriCount = clean.detail->ntris;
        params.walkableHeight = config.agentHeight;
        params.walkableRadius = config.agentRadius;
        params.walkableClimb = config.agentMaxClimb;
        params.tileX = tx;
        params.tileY = ty;
        params.tileLayer = 0;
        rcVcopy(params.bmin, pm.bmin);
        rcVcopy(params.bmax, pm.bmax);
        params.cs = cfg.cs;
        params.ch = cfg.ch;
        params.buildBvTree = true;
        if (!dtCreateNavMeshData(&params, &result.data, &result.size)) {
            result.error = "Detour could not pack tile (" + std::to_string(tx) + ", " + std::to_string(ty) + ")";
            result.data = nullptr;
            result.size = 0;
        }
        return result;
    }

private:
    struct Cleanup {
        rcHeightfield* solid = nullptr;
        rcCompactHeightfield* compact = nullptr;
        rcContourSet* contours = nullptr;
        rcPolyMesh* poly = nullptr;
        rcPolyMeshDetail* detail = nullptr;
        ~Cleanup() {
            rcFreeHeightField(solid);
            rcFreeCompactHeightfield(compact);
            rcFreeContourSet(contours);
            rcFreePolyMesh(poly);
            rcFreePolyMeshDetail(detail);
        }
    };

    const NavGeometry& geometry;
    const rcConfig& baseConfig;
    const RecastBuildConfig& config;
    std::vector<unsigned char> areas;
};

// Nearest point over every polygon a box query touches, by true distance.
class NearestQuery final : public dtPolyQuery {
public:
    NearestQuery(const dtNavMeshQuery& q, const float* c) : query(q), center(c) {}
    void process(const dtMeshTile*, dtPoly**, dtPolyRef* refs, int count) override {
        for (int i = 0; i < count; ++i) {
            float closest[3];
            bool over = false;
            if (dtStatusFailed(query.closestPointOnPoly(refs[i], center, closest, &over))) continue;
            float d = dtVdistSqr(closest, center);
            if (d < bestDistanceSqr) {
                bestDistanceSqr = d;
                best = refs[i];
                dtVcopy(bestPoint, closest);
            }
        }
    }
    const dtNavMeshQuery& query;
    const float* center;
    dtPolyRef best = 0;
    float bestPoint[3] = {0, 0, 0};
    float bestDistanceSqr = std::numeric_limits<float>::max();
};

}  // namespace

struct RecastNavMesh::Impl {
    float boundsMin[3] = {0, 0, 0};  // of every tile, so box queries stay within the tiles
    float boundsMax[3] = {0, 0, 0};
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;  // every area
    ~Impl() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
};

RecastNavMesh::RecastNavMesh(std::unique_ptr<Impl> i) : impl(std::move(i)) {}
RecastNavMesh::~RecastNavMesh() = default;

std::unique_ptr<RecastNavMesh> RecastNavMesh::Build(const NavGeometry& geometry, const RecastBuildConfig& config,
                                                    NavBuildReport& report) {
    const auto started = std::chrono::steady_clock::now();
    report = NavBuildReport{};
    const int vertexCount = static_cast<int>(geometry.vertices.size() / 3);
    const size_t triangleCount = geometry.TriangleCount();
    if (vertexCount == 0 || triangleCount == 0) return nullptr;

    float bmin[3], bmax[3];
    rcCalcBounds(geometry.vertices.data(), vertexCount, bmin, bmax);

    rcConfig cfg;
    std::memset(&cfg, 0, sizeof(cfg));
    cfg.cs = config.cellSize;
    cfg.ch = config.cellHeight;
    // Spans have 13 bits of height: coarsen the vertical cells rather than clip tall geometry.
    const float tallest = bmax[1] - bmin[1] + config.agentHeight + 2 * config.cellHeight;
    if (tallest / cfg.ch > static_cast<float>(RC_SPAN_MAX_HEIGHT - 64)) cfg.ch = tallest / static_cast<float>(RC_SPAN_MAX_HEIGHT - 64);
    cfg.walkableSlopeAngle = config.agentMaxSlope;
    cfg.walkableHeight = std::max(3, static_cast<int>(std::ceil(config.agentHeight / cfg.ch)));
    cfg.walkableClimb = static_cast<int>(std::floor(config.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(config.agentRadius / cfg.cs - 1e-4f));
    cfg.maxEdgeLen = static_cast<int>(config.edgeMaxLength / cfg.cs);
    cfg.maxSimplificationError = config.edgeMaxError;
    cfg.minRegionArea = static_cast<int>(config.minRegionArea / (cfg.cs * cfg.cs));
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = kMaxVertsPerPoly;
    cfg.tileSize = config.tileSize;
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    // Never 0 (no interior samples): with that, stepped floors made Recast's detail pass run out
    // of memory.
    cfg.detailSampleDist = cfg.cs * std::max(1.0f, config.detailSampleDistance);
    cfg.detailSampleMaxError = cfg.ch * config.detailSampleMaxError;
    // Surfaces come out on the top of their voxel column: start the columns just under the lowest
    // floor so a flat floor keeps its own height instead of rising by up to one cell.
    bmin[1] -= cfg.ch * 0.99f;
    bmax[1] += cfg.ch;
    rcVcopy(cfg.bmin, bmin);
    rcVcopy(cfg.bmax, bmax);

    int gridW = 0, gridH = 0;
    rcCalcGridSize(bmin, bmax, cfg.cs, &gridW, &gridH);
    const int tilesX = std::max(1, (gridW + cfg.tileSize - 1) / cfg.tileSize);
    const int tilesY = std::max(1, (gridH + cfg.tileSize - 1) / cfg.tileSize);
    const long long tileTotal = static_cast<long long>(tilesX) * tilesY;
    if (tileTotal > (1ll << kMaxTileBits)) {
        report.error = "the walkable area (" + std::to_string(bmax[0] - bmin[0]) + " x " + std::to_string(bmax[2] - bmin[2]) +
                       " units) needs " + std::to_string(tileTotal) + " tiles, more than " + std::to_string(1 << kMaxTileBits) +
                       "; raise cellSize or tileSize";
        return nullptr;
    }
    const int tileBits = std::min(Log2(NextPow2(static_cast<unsigned>(tileTotal))), kMaxTileBits);
    const int polyBits = kTileAndPolyBits - tileBits;

    // Each triangle goes to every tile whose heightfield (tile plus border) its bounds overlap.
    const float tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    std::vector<std::vector<int>> tileTriangles(static_cast<size_t>(tileTotal));
    const float* v = geometry.vertices.data();
    for (size_t t = 0; t < triangleCount; ++t) {
        const int* tri = &geometry.indices[t * 3];
        float minX = v[tri[0] * 3], maxX = minX, minZ = v[tri[0] * 3 + 2], maxZ = minZ;
        for (int k = 1; k < 3; ++k) {
            minX = std::min(minX, v[tri[k] * 3]);
            maxX = std::max(maxX, v[tri[k] * 3]);
            minZ = std::min(minZ, v[tri[k] * 3 + 2]);
            maxZ = std::max(maxZ, v[tri[k] * 3 + 2]);
        }
        const int x0 = std::clamp(static_cast<int>(std::floor((minX - border - bmin[0]) / tileWorld)), 0, tilesX - 1);
        const int x1 = std::clamp(static_cast<int>(std::floor((maxX + border - bmin[0]) / tileWorld)), 0, tilesX - 1);
        const int z0 = std::clamp(static_cast<int>(std::floor((minZ - border - bmin[2]) / tileWorld)), 0, tilesY - 1);
        const int z1 = std::clamp(static_cast<int>(std::floor((maxZ + border - bmin[2]) / tileWorld)), 0, tilesY - 1);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) {
                auto& list = tileTriangles[static_cast<size_t>(z * tilesX + x)];
                list.insert(list.end(), tri, tri + 3);
            }
    }

    // Tiles are independent: build them on a few threads, then add them in a fixed order so the
    // polygon references do not depend on scheduling.
    std::vector<TileResult> results(static_cast<size_t>(tileTotal));
    std::atomic<long long> next{0};
    auto worker = [&] {
        TileBuilder builder(geometry, cfg, config);
        for (long long i = next++; i < tileTotal; i = next++) {
            const auto& tris = tileTriangles[static_cast<size_t>(i)];
            if (tris.empty()) continue;
            results[static_cast<size_t>(i)] =
                builder.Build(static_cast<int>(i % tilesX), static_cast<int>(i / tilesX), tris);
        }
    };
#ifdef __EMSCRIPTEN__
    const unsigned hardware = 1;  // the browser build has no threads: every tile on this one
#else
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
#endif
    const unsigned threadCount = static_cast<unsigned>(std::min<long long>({static_cast<long long>(hardware), 8ll, tileTotal}));
    if (threadCount <= 1) {
        worker();
    } else {
        std::vector<std::thread> threads;
        for (unsigned i = 0; i < threadCount; ++i) threads.emplace_back(worker);
        for (auto& t : threads) t.join();
    }

    auto impl = std::make_unique<Impl>();
    auto freeResults = [&results] {
        for (auto& r : results) {
            dtFree(r.data);
            r.data = nullptr;
        }
    };
    for (auto& r : results)
        if (!r.error.empty()) {
            report.error = r.error;
            freeResults();
            return nullptr;
        }

    dtNavMeshParams params;
    std::memset(&params, 0, sizeof(params));
    rcVcopy(params.orig, bmin);
    params.tileWidth = tileWorld;
    params.tileHeight = tileWorld;
    params.maxTiles = 1 << tileBits;
    params.maxPolys = 1 << polyBits;
    impl->mesh = dtAllocNavMesh();
    if (!impl->mesh || dtStatusFailed(impl->mesh->init(&params))) {
        report.error = "Detour could not set up the mesh";
        freeResults();
        return nullptr;
    }
    int tiles = 0, polygons = 0;
    for (auto& r : results) {
        if (!r.data) continue;
        const auto* header = reinterpret_cast<const dtMeshHeader*>(r.data);
        const int polyCount = header->polyCount;
        if (polyCount > params.maxPolys) {
            report.error = "a tile has " + std::to_string(polyCount) + " polygons, more than " + std::to_string(params.maxPolys) +
                           "; use a smaller tileSize";
            freeResults();
            return nullptr;
        }
        dtStatus status = impl->mesh->addTile(r.data, r.size, DT_TILE_FREE_DATA, 0, nullptr);
        if (dtStatusFailed(status)) {
            report.error = "Detour could not add a tile";
            freeResults();
            return nullptr;
        }
        r.data = nullptr;  // owned by the mesh now
        ++tiles;
        polygons += polyCount;
    }
    report.tiles = tiles;
    report.polygons = polygons;
    report.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    if (polygons == 0) return nullptr;

    impl->query = dtAllocNavMeshQuery();
    if (!impl->query || dtStatusFailed(impl->query->init(impl->mesh, 256))) {
        report.error = "Detour could not set up queries";
        return nullptr;
    }
    rcVcopy(impl->boundsMin, bmin);
    rcVcopy(impl->boundsMax, bmax);
    impl->boundsMax[0] = bmin[0] + static_cast<float>(tilesX) * tileWorld;
    impl->boundsMax[2] = bmin[2] + static_cast<float>(tilesY) * tileWorld;
    impl->filter.setIncludeFlags(0xffff);
    impl->filter.setExcludeFlags(0);

    std::unique_ptr<RecastNavMesh> out(new RecastNavMesh(std::move(impl)));
    out->polygonCount = polygons;
    out->tileCount = tiles;
    return out;
}

bool RecastNavMesh::FindNearest(const Vector3& point, float maxDistance, int areaMask, NavLocation& out,
                                float& distance) const {
    // An infinite distance means anywhere; NaN and negative distances find nothing.
    if (!point.IsFinite() || !(maxDistance >= 0)) return false;
    dtQueryFilter filter;
    filter.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffff));
    filter.setExcludeFlags(0);
    if (filter.getIncludeFlags() == 0) return false;
    const float center[3] = {point.x, point.y, point.z};
    // The box around the point (a hair over the distance, so a point exactly maxDistance away is
    // inside), cut to the mesh's bounds: Detour walks every tile slot a box covers.
    const float e = maxDistance + 1e-4f;
    float boxCenter[3], extents[3];
    for (int i = 0; i < 3; ++i) {
        const float lo = std::max(center[i] - e, impl->boundsMin[i]);
        const float hi = std::min(center[i] + e, impl->boundsMax[i]);
        if (lo > hi) return false;
        boxCenter[i] = (lo + hi) * 0.5f;
        extents[i] = (hi - lo) * 0.5f;
    }
    NearestQuery nearest(*impl->query, center);
    impl->query->queryPolygons(boxCenter, extents, &filter, &nearest);
    if (!nearest.best) return false;
    const float d = std::sqrt(nearest.bestDistanceSqr);
    if (d > maxDistance) return false;
    out.polygon = nearest.best;
    out.position = Vector3(nearest.bestPoint[0], nearest.bestPoint[1], nearest.bestPoint[2]);
    distance = d;
    return true;
}

bool RecastNavMesh::MoveAlongSurface(NavLocation& at, const Vector3& target) const {
    const dtPolyRef start = static_cast<dtPolyRef>(at.polygon);
    if (!start || !impl->mesh->isValidPolyRef(start) || !target.IsFinite()) return false;
    const float from[3] = {at.position.x, at.position.y, at.position.z};
    const float to[3] = {target.x, at.position.y, target.z};
    float result[3];
    dtPolyRef visited[kMaxVisited];
    int visitedCount = 0;
    const dtStatus status =
        impl->query->moveAlongSurface(start, from, to, &impl->filter, result, visited, &visitedCount, kMaxVisited);
    if (dtStatusFailed(status) || visitedCount == 0) return false;
    dtPolyRef end = visited[visitedCount - 1];
    if (dtStatusDetail(status, DT_BUFFER_TOO_SMALL)) {
        // The walk crossed more polygons than listed: find the one under the result again.
        const float extents[3] = {0.05f, 1.0f, 0.05f};
        float snapped[3];
        dtPolyRef found = 0;
        impl->query->findNearestPoly(result, extents, &impl->filter, &found, snapped);
        if (found) end = found;
    }
    float height = result[1];
    if (dtStatusFailed(impl->query->getPolyHeight(end, result, &height))) {
        // Exactly on an edge the height test can miss by rounding: take the nearest point instead.
        float closest[3];
        if (dtStatusSucceed(impl->query->closestPointOnPoly(end, result, closest, nullptr))) {
            dtVcopy(result, closest);
            height = closest[1];
        }
    }
    at.polygon = end;
    at.position = Vector3(result[0], height, result[2]);
    return true;
}

bool RecastNavMesh::IsValid(uint64_t polygon) const {
    return polygon && impl->mesh->isValidPolyRef(static_cast<dtPolyRef>(polygon));
}

}  // namespace engine
