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
#include <deque>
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
// More tiles leave fewer polygons for each: at 14 tile bits (16384 tiles) 8 of the 22 bits remain,
// so 256 polygons per tile.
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

// Copies the highest set bit of v - 1 downwards, then adds one: 5 goes 4, 7, 8. The decrement
// keeps exact powers as they are (8 gives 8). v must be at least 1.
unsigned NextPow2(unsigned v) {
    v--;
    v |= v >> 1; v |= v >> 2; v |= v >> 4; v |= v >> 8; v |= v >> 16;
    return v + 1;
}

// Rounds down: 8 and 9 both give 3.
int Log2(unsigned v) {
    int r = 0;
    while (v > 1) {
        v >>= 1;
        ++r;
    }
    return r;
}

// A non-empty error means the tile failed; null data without an error means it has nothing
// walkable. data comes from Detour's allocator and has to be freed with dtFree unless a mesh takes
// it over.
struct TileResult {
    unsigned char* data = nullptr;
    int size = 0;
    std::string error;
};

// One tile of the Recast pipeline, in three steps: the heightfield (rasterise, filter); its
// shape (compact, erode, partition, contour, polygonise), which depends on the heightfield's spans
// only, not on where the tile lies, so tiles with the same spans share it; and the tile's own
// detail mesh and Detour data.
struct TileWork {
    int tx = 0, ty = 0;
    rcConfig cfg;
    rcHeightfield* solid = nullptr;
    uint64_t spansHash = 0;
    int shapeOwner = -1;  // the tile whose shape this one takes (itself for the first of its kind)
    TileResult result;
    TileWork() = default;
    TileWork(const TileWork&) = delete;
    TileWork& operator=(const TileWork&) = delete;
    ~TileWork() { rcFreeHeightField(solid); }
};

// A tile's shape: what the pipeline makes of its heightfield before the detail pass.
struct TileShape {
    rcCompactHeightfield* compact = nullptr;
    rcContourSet* contours = nullptr;
    rcPolyMesh* poly = nullptr;
    bool empty = false;  // nothing walkable
    std::string error;
    // The polygons' areas and flags as Recast made them: each tile's detail pass starts from these.
    std::vector<unsigned char> areas;
    std::vector<unsigned short> flags;
    TileShape() = default;
    TileShape(const TileShape&) = delete;
    TileShape& operator=(const TileShape&) = delete;
    ~TileShape() {
        rcFreeCompactHeightfield(compact);
        rcFreeContourSet(contours);
        rcFreePolyMesh(poly);
    }
};

uint64_t HashSpans(const rcHeightfield& hf) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(static_cast<uint64_t>(hf.width));
    mix(static_cast<uint64_t>(hf.height));
    for (int i = 0; i < hf.width * hf.height; ++i) {
        for (const rcSpan* sp = hf.spans[i]; sp; sp = sp->next)
            mix((static_cast<uint64_t>(sp->smin) << 32) ^ (static_cast<uint64_t>(sp->smax) << 8) ^ sp->area);
        mix(0xffffffffull);  // column end
    }
    return h;
}

bool SameSpans(const rcHeightfield& a, const rcHeightfield& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int i = 0; i < a.width * a.height; ++i) {
        const rcSpan *p = a.spans[i], *q = b.spans[i];
        for (; p && q; p = p->next, q = q->next)
            if (p->smin != q->smin || p->smax != q->smax || p->area != q->area) return false;
        if (p || q) return false;
    }
    return true;
}

// Where a tile's compact heightfield and polygon mesh lie, as Recast places them from the
// heightfield's bounds (the polygon mesh is the heightfield less its border).
struct TilePlacement {
    float compactMin[3], compactMax[3], polyMin[3], polyMax[3];
    explicit TilePlacement(const rcConfig& cfg) {
        rcVcopy(compactMin, cfg.bmin);
        rcVcopy(compactMax, cfg.bmax);
        compactMax[1] += static_cast<float>(cfg.walkableHeight) * cfg.ch;
        const float pad = static_cast<float>(cfg.borderSize) * cfg.cs;
        rcVcopy(polyMin, compactMin);
        rcVcopy(polyMax, compactMax);
        polyMin[0] += pad;
        polyMin[2] += pad;
        polyMax[0] -= pad;
        polyMax[2] -= pad;
    }
    bool Matches(const rcCompactHeightfield& chf, const rcPolyMesh& pm) const {
        return std::memcmp(compactMin, chf.bmin, sizeof compactMin) == 0 &&
               std::memcmp(compactMax, chf.bmax, sizeof compactMax) == 0 &&
               std::memcmp(polyMin, pm.bmin, sizeof polyMin) == 0 && std::memcmp(polyMax, pm.bmax, sizeof polyMax) == 0;
    }
    void Apply(rcCompactHeightfield& chf, rcPolyMesh& pm) const {
        rcVcopy(chf.bmin, compactMin);
        rcVcopy(chf.bmax, compactMax);
        rcVcopy(pm.bmin, polyMin);
        rcVcopy(pm.bmax, polyMax);
    }
};

class TileBuilder {
public:
    TileBuilder(const NavGeometry& g, const rcConfig& base, const RecastBuildConfig& c) : geometry(g), baseConfig(base), config(c) {}

    // The tile's heightfield (work.solid), or work.result.error.
    void Rasterize(TileWork& work, const std::vector<int>& triangles) {
        rcConfig& cfg = work.cfg;
        cfg = baseConfig;
        const float tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;
        cfg.bmin[0] = baseConfig.bmin[0] + static_cast<float>(work.tx) * tileWorld;
        cfg.bmin[2] = baseConfig.bmin[2] + static_cast<float>(work.ty) * tileWorld;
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
        BuildContext ctx;
        work.solid = rcAllocHeightfield();
        if (!work.solid ||
            !rcCreateHeightfield(&ctx, *work.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
            return Fail(work.result, "heightfield", work, ctx);
        areas.assign(static_cast<size_t>(triangleCount), RC_NULL_AREA);
        rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, geometry.vertices.data(), vertexCount, triangles.data(),
                                triangleCount, areas.data());
        if (!rcRasterizeTriangles(&ctx, geometry.vertices.data(), vertexCount, triangles.data(), areas.data(), triangleCount,
                                  *work.solid, cfg.walkableClimb))
            return Fail(work.result, "rasterisation", work, ctx);
        // No ledge filter: only walkable-layer meshes are rasterised, so every drop is already a
        // boundary that the erosion below keeps agentRadius away from; the filter would take off
        // one more cell on top of that.
        rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *work.solid);
        rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *work.solid);
        work.spansHash = HashSpans(*work.solid);
    }

    // The shape of `work`'s heightfield; true when it came out where the tile itself lies (the
    // placement other tiles of the same spans are moved to can then be trusted).
    bool Shape(const TileWork& work, TileShape& shape) {
        const rcConfig& cfg = work.cfg;
        BuildContext ctx;
        auto fail = [&](const char* stage) {
            shape.error = std::string(stage) + " failed at tile (" + std::to_string(work.tx) + ", " + std::to_string(work.ty) +
                          ")" + (ctx.firstError.empty() ? "" : ": " + ctx.firstError);
            return false;
        };
        shape.compact = rcAllocCompactHeightfield();
        if (!shape.compact ||
            !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *work.solid, *shape.compact))
            return fail("compact heightfield");
        if (cfg.walkableRadius > 0 && !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *shape.compact)) return fail("erosion");
        if (!rcBuildDistanceField(&ctx, *shape.compact)) return fail("distance field");
        if (!rcBuildRegions(&ctx, *shape.compact, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
            return fail("regions");

        shape.contours = rcAllocContourSet();
        if (!shape.contours ||
            !rcBuildContours(&ctx, *shape.compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *shape.contours))
            return fail("contours");
        if (shape.contours->nconts == 0) {  // nothing walkable in this tile
            shape.empty = true;
            return false;
        }
        shape.poly = rcAllocPolyMesh();
        if (!shape.poly || !rcBuildPolyMesh(&ctx, *shape.contours, cfg.maxVertsPerPoly, *shape.poly)) return fail("polygons");
        rcPolyMesh& pm = *shape.poly;
        if (pm.npolys == 0) {
            shape.empty = true;
            return false;
        }
        shape.areas.assign(pm.areas, pm.areas + pm.npolys);
        shape.flags.assign(pm.flags, pm.flags + pm.npolys);
        return TilePlacement(cfg).Matches(*shape.compact, pm);
    }

    // The tile's detail mesh and Detour data from `shape`, made from this tile's heightfield or,
    // when `move`, from another of the same spans and moved to where this tile lies.
    void Finish(TileWork& work, TileShape& shape, bool move) {
        TileResult& result = work.result;
        if (!shape.error.empty()) {
            result.error = shape.error;
            return;
        }
        if (shape.empty) return;
        const rcConfig& cfg = work.cfg;
        rcPolyMesh& pm = *shape.poly;
        if (move) TilePlacement(cfg).Apply(*shape.compact, pm);
        std::copy(shape.areas.begin(), shape.areas.end(), pm.areas);
        std::copy(shape.flags.begin(), shape.flags.end(), pm.flags);
        BuildContext ctx;
        rcPolyMeshDetail* detail = rcAllocPolyMeshDetail();
        struct FreeDetail {
            rcPolyMeshDetail* d;
            ~FreeDetail() { rcFreePolyMeshDetail(d); }
        } freeDetail{detail};
        if (!detail || !rcBuildPolyMeshDetail(&ctx, pm, *shape.compact, cfg.detailSampleDist, cfg.detailSampleMaxError, *detail))
            return Fail(result, "detail mesh", work, ctx);
        if (pm.nverts >= 0xffff) {
            result.error = "tile (" + std::to_string(work.tx) + ", " + std::to_string(work.ty) +
                           ") has too many vertices; use a smaller tileSize";
            return;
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
        params.detailMeshes = detail->meshes;
        params.detailVerts = detail->verts;
        params.detailVertsCount = detail->nverts;
        params.detailTris = detail->tris;
        params.detailTriCount = detail->ntris;
        params.walkableHeight = config.agentHeight;
        params.walkableRadius = config.agentRadius;
        params.walkableClimb = config.agentMaxClimb;
        params.tileX = work.tx;
        params.tileY = work.ty;
        params.tileLayer = 0;
        rcVcopy(params.bmin, pm.bmin);
        rcVcopy(params.bmax, pm.bmax);
        params.cs = cfg.cs;
        params.ch = cfg.ch;
        params.buildBvTree = true;
        if (!dtCreateNavMeshData(&params, &result.data, &result.size)) {
            result.error = "Detour could not pack tile (" + std::to_string(work.tx) + ", " + std::to_string(work.ty) + ")";
            result.data = nullptr;
            result.size = 0;
        }
    }

private:
    static void Fail(TileResult& result, const char* stage, const TileWork& work, const BuildContext& ctx) {
        result.error = std::string(stage) + " failed at tile (" + std::to_string(work.tx) + ", " + std::to_string(work.ty) + ")" +
                       (ctx.firstError.empty() ? "" : ": " + ctx.firstError);
    }

    const NavGeometry& geometry;
    const rcConfig& baseConfig;
    const RecastBuildConfig& config;
    std::vector<unsigned char> areas;
};

// Runs job(i) for i in [0, count) on up to `threads` threads.
template <class Job>
void RunParallel(long long count, unsigned threads, Job&& job) {
    std::atomic<long long> next{0};
    auto worker = [&] {
        for (long long i = next++; i < count; i = next++) job(i);
    };
    const unsigned n = static_cast<unsigned>(std::min<long long>(threads, count));
    if (n <= 1) {
        worker();
        return;
    }
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < n; ++i) pool.emplace_back(worker);
    for (auto& t : pool) t.join();
}

// Nearest point over every polygon a box query touches, by true distance.
class NearestQuery final : public dtPolyQuery {
public:
    NearestQuery(const dtNavMeshQuery& q, const float* c) : query(q), center(c) {}
    // Detour hands over polygons in batches, so the best one is carried from call to call. On
    // equal distances the first found stays.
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
    // The query points into the mesh, so it goes first. Freeing the mesh also frees its tile data.
    // Either pointer may be null when Build gave up early.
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
    // polygon references do not depend on scheduling. Tiles whose heightfields hold the same spans
    // (open floor far from any edge) come out the same but for where they lie: their shape is made
    // once and each gets its own detail mesh. A batch at a time, so few heightfields are held.
#ifdef __EMSCRIPTEN__
    const unsigned hardware = 1;  // the browser build has no threads: every tile on this one
#else
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
#endif
    const unsigned threadCount = std::min(hardware, 8u);
    std::vector<TileResult> results(static_cast<size_t>(tileTotal));
    std::atomic<int> shared{0};
    constexpr long long kBatch = 256;
    for (long long first = 0; first < tileTotal; first += kBatch) {
        std::deque<TileWork> work;
        for (long long i = first; i < std::min(tileTotal, first + kBatch); ++i)
            if (!tileTriangles[static_cast<size_t>(i)].empty()) {
                work.emplace_back();
                work.back().tx = static_cast<int>(i % tilesX);
                work.back().ty = static_cast<int>(i / tilesX);
            }
        const long long count = static_cast<long long>(work.size());
        RunParallel(count, threadCount, [&](long long k) {
            TileWork& w = work[static_cast<size_t>(k)];
            TileBuilder(geometry, cfg, config).Rasterize(w, tileTriangles[static_cast<size_t>(w.ty * tilesX + w.tx)]);
        });
        // The first tile of each kind owns the shape; the others of its kind follow it.
        std::vector<int> owners;
        for (int k = 0; k < static_cast<int>(count); ++k) {
            TileWork& w = work[static_cast<size_t>(k)];
            w.shapeOwner = k;
            if (!w.result.error.empty() || config.shareTiles == 0) continue;
            for (int o : owners) {
                const TileWork& owner = work[static_cast<size_t>(o)];
                if (owner.spansHash == w.spansHash && SameSpans(*owner.solid, *w.solid)) {
                    w.shapeOwner = o;
                    break;
                }
            }
            if (w.shapeOwner == k) owners.push_back(k);
        }
        std::vector<int> kinds;
        for (int k = 0; k < static_cast<int>(count); ++k)
            if (work[static_cast<size_t>(k)].shapeOwner == k) kinds.push_back(k);
        RunParallel(static_cast<long long>(kinds.size()), threadCount, [&](long long g) {
            TileBuilder builder(geometry, cfg, config);
            const int owner = kinds[static_cast<size_t>(g)];
            TileWork& ownerWork = work[static_cast<size_t>(owner)];
            if (!ownerWork.result.error.empty()) return;
            TileShape shape;
            const bool placed = builder.Shape(ownerWork, shape);
            builder.Finish(ownerWork, shape, false);
            for (int k = owner + 1; k < static_cast<int>(count); ++k) {
                TileWork& w = work[static_cast<size_t>(k)];
                if (w.shapeOwner != owner) continue;
                if (placed || shape.empty || !shape.error.empty()) {
                    builder.Finish(w, shape, true);
                    ++shared;
                } else {
                    // Recast placed the shape other than expected: this tile makes its own.
                    TileShape own;
                    builder.Shape(w, own);
                    builder.Finish(w, own, false);
                }
            }
        });
        for (TileWork& w : work) {
            results[static_cast<size_t>(w.ty * tilesX + w.tx)] = std::move(w.result);
            w.result = TileResult{};
        }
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
    report.sharedTiles = shared;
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

std::vector<unsigned char> RecastNavMesh::TileData() const {
    std::vector<unsigned char> out;
    const dtNavMesh* mesh = impl->mesh;
    for (int i = 0; i < mesh->getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh->getTile(i);
        if (!tile || !tile->header || !tile->data) continue;
        out.insert(out.end(), tile->data, tile->data + tile->dataSize);
    }
    return out;
}

// Gathers the polygons in a box around the point, lets NearestQuery pick the closest and then
// checks the real distance. When it returns false, out and distance are unchanged.
bool RecastNavMesh::FindNearest(const Vector3& point, float maxDistance, int areaMask, NavLocation& out,
                                float& distance) const {
    // An infinite distance means anywhere; NaN and negative distances find nothing.
    if (!point.IsFinite() || !(maxDistance >= 0)) return false;
    dtQueryFilter filter;
    // Bit n of the mask meets flag bit n: mask 1 finds the walkable polygons, mask 2 matches none
    // of them, and -1 becomes 0xffff.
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
        // The box misses the mesh on this axis. For an infinite distance lo and hi are the mesh's
        // bounds, so the extents stay finite.
        if (lo > hi) return false;
        boxCenter[i] = (lo + hi) * 0.5f;
        extents[i] = (hi - lo) * 0.5f;
    }
    // Measures from the point itself, since cutting the box may have moved boxCenter away from it.
    NearestQuery nearest(*impl->query, center);
    impl->query->queryPolygons(boxCenter, extents, &filter, &nearest);
    if (!nearest.best) return false;
    const float d = std::sqrt(nearest.bestDistanceSqr);
    // The corners of the box lie further out than maxDistance: up to 1.73 for a distance of 1.
    if (d > maxDistance) return false;
    out.polygon = nearest.best;
    out.position = Vector3(nearest.bestPoint[0], nearest.bestPoint[1], nearest.bestPoint[2]);
    distance = d;
    return true;
}

// Changes at only on success, so after a false result the caller still has its old place.
bool RecastNavMesh::MoveAlongSurface(NavLocation& at, const Vector3& target) const {
    const dtPolyRef start = static_cast<dtPolyRef>(at.polygon);
    if (!start || !impl->mesh->isValidPolyRef(start) || !target.IsFinite()) return false;
    const float from[3] = {at.position.x, at.position.y, at.position.z};
    // The walk is in the xz plane, so the target's height is ignored; the real height is looked up
    // at the end.
    const float to[3] = {target.x, at.position.y, target.z};
    float result[3];
    dtPolyRef visited[kMaxVisited];
    int visitedCount = 0;
    // Detour keeps working nodes inside the query object although this method is const, so two
    // calls on one mesh must not overlap.
    const dtStatus status =
        impl->query->moveAlongSurface(start, from, to, &impl->filter, result, visited, &visitedCount, kMaxVisited);
    if (dtStatusFailed(status) || visitedCount == 0) return false;
    dtPolyRef end = visited[visitedCount - 1];
    if (dtStatusDetail(status, DT_BUFFER_TOO_SMALL)) {
        // The walk crossed more polygons than listed: find the one under the result again.
        const float extents[3] = {0.05f, 1.0f, 0.05f};
        float snapped[3];
        dtPolyRef found = 0;
        // The result's height is not on the surface yet, so the box is narrow but reaches 1 unit
        // up and down. If nothing is found, the last listed polygon stands.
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
    // 0 means no polygon. Otherwise tile, salt and polygon index must all match this mesh.
    return polygon && impl->mesh->isValidPolyRef(static_cast<dtPolyRef>(polygon));
}

}  // namespace engine
