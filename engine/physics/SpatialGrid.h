#pragma once
// A uniform grid over the ground plane (x, z) holding collider ids by their bounds. A city is
// flat, so two dimensions are enough; heights are checked by the caller's bounds test. Items
// that would cover very many cells (floors, walls around the city) are kept in a short list
// that every query visits instead.
//
// Updating an item that stays within the same cells costs a comparison; queries visit each item
// once however many cells it shares with the query. A cell that empties lends its entry storage
// to the next cell that needs some (a mover entering ground no item covered before), so nothing
// allocates once there is storage for as many cells as are in use at once. While the ground in
// use is not too large, a new cell brings every cell of the box around the ground so far and a
// margin beyond, so a mover reaching a spot no item covered before finds storage waiting there.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/physics/Shapes.h"

namespace engine::physics {

class SpatialGrid {
public:
    // What a query sees of an item without touching the item itself: a tag the owner chooses
    // (layer, kind) and, for items at rest, their bounds, so most candidates are turned down
    // from the cell's own memory. Items tagged kMoving move every step: their entries keep no
    // bounds (the owner keeps them), so moving within the same cells costs nothing here.
    struct Entry {
        uint32_t id;
        uint32_t tag;
        int32_t x0, z0;  // the item's first cell, to report it once per query
        Aabb box;        // not kept for kMoving items
    };
    static constexpr uint32_t kMoving = 1u << 31;

    struct Range {
        int32_t x0 = 0, z0 = 0, x1 = -1, z1 = -1;
        bool big = false;
        bool inserted = false;
        bool operator==(const Range& o) const {
            return x0 == o.x0 && z0 == o.z0 && x1 == o.x1 && z1 == o.z1 && big == o.big && inserted == o.inserted;
        }
    };

    explicit SpatialGrid(float cellSize = 8.0f);

    float CellSize() const { return cellSize; }
    // Puts the item where its bounds say (or moves it there); `range` is the item's own record.
    // `rewrite`: the tag changed, or the item keeps its bounds here and they changed.
    void Place(uint32_t id, const Aabb& bounds, uint32_t tag, Range& range, bool rewrite);
    // Changes only the tag.
    void Retag(uint32_t id, uint32_t tag, const Range& range);
    void Remove(uint32_t id, Range& range);
    // Drops cells that hold nothing (after a scene unload).
    void Compact();
    size_t ItemCount() const { return items; }

    // Calls visit(entry) once for every item in a cell the bounds touch, and for every big item.
    // The visitor may retag items, not place or remove them.
    template <class F>
    void Query(const Aabb& bounds, F&& visit) const {
        for (const Entry& e : bigItems) visit(e);
        Range q = RangeOf(bounds);
        if (q.x0 == q.x1 && q.z0 == q.z1) {
            // One cell: every item in it is reported here and nowhere else.
            if (const Cell* cell = FindCell(q.x0, q.z0))
                for (const Entry& e : cell->entries) visit(e);
            return;
        }
        for (int32_t x = q.x0; x <= q.x1; ++x)
            for (int32_t z = q.z0; z <= q.z1; ++z) {
                const Cell* cell = FindCell(x, z);
                if (!cell) continue;
                for (const Entry& e : cell->entries) {
                    // Report an item only in the first cell it shares with the query.
                    if (x != (e.x0 > q.x0 ? e.x0 : q.x0) || z != (e.z0 > q.z0 ? e.z0 : q.z0)) continue;
                    visit(e);
                }
            }
    }

    // Walks the cells along the segment origin + t * direction, t in [0, maxDistance], in order:
    // visit(entry, tEnter) for every item of each cell (an item may come more than once), and
    // `keepGoing(tExit)` after each cell; the walk stops when it returns false. Big items are
    // not visited here.
    template <class F, class G>
    void Walk(const Vector3& origin, const Vector3& direction, float maxDistance, F&& visit, G&& keepGoing) const;

    const std::vector<Entry>& BigItems() const { return bigItems; }
    // Bounds of all cells that ever held an item (grows only until Compact).
    bool Empty() const { return items == 0; }
    int32_t MinX() const { return minX; }
    int32_t MinZ() const { return minZ; }
    int32_t MaxX() const { return maxX; }
    int32_t MaxZ() const { return maxZ; }

    // An item covering more cells than this goes to the big list.
    static constexpr int kBigCells = 256;
    // While the ground in use (with kFillMargin cells around it) spans at most kFillCells cells,
    // every cell of it is made at once, with room for kCellRoom entries; the cells kFillMargin to
    // kFarMargin away get room for kFarRoom (a long sensor, such as the camera's as it backs away
    // from a big slime, reaches them in the course of a round).
    static constexpr int64_t kFillCells = 1 << 14;
    static constexpr int32_t kFillMargin = 8;
    static constexpr int32_t kFarMargin = 56;
    static constexpr size_t kCellRoom = 16;
    static constexpr size_t kFarRoom = 4;

private:
    struct Cell {
        int32_t x = 0, z = 0;
        bool spare = false;  // listed in `spares`
        std::vector<Entry> entries;
    };

    Range RangeOf(const Aabb& b) const;
    int32_t CellOf(float v) const;
    const Cell* FindCell(int32_t x, int32_t z) const;
    Cell& GetCell(int32_t x, int32_t z);
    Cell& NewCell(int32_t x, int32_t z, size_t room);
    // Makes the cells around (x, z) and up to the ground made before; false when that is too large.
    bool Fill(int32_t x, int32_t z);
    void Grow();
    void AddTo(const Entry& e, const Range& r);
    // Gives a cell without storage some: an empty cell's, or new storage.
    void Equip(Cell& c);
    void RemoveFrom(uint32_t id, const Range& r);
    Cell* FindCell(int32_t x, int32_t z) {
        return const_cast<Cell*>(static_cast<const SpatialGrid*>(this)->FindCell(x, z));
    }
    template <class F>
    void ForEntries(uint32_t id, const Range& r, F&& f);

    float cellSize;
    float invCellSize;
    std::vector<Cell> cells;
    std::vector<int32_t> table;  // open addressing: index into cells, -1 empty
    std::vector<Entry> bigItems;
    std::vector<int32_t> spares;  // cells that emptied while holding storage (some may hold items again)
    size_t items = 0;
    int32_t minX = 0, minZ = 0, maxX = -1, maxZ = -1;
    bool filling = true;
    int32_t fillX0 = 0, fillZ0 = 0, fillX1 = -1, fillZ1 = -1;  // every cell in here exists
};

template <class F, class G>
void SpatialGrid::Walk(const Vector3& origin, const Vector3& direction, float maxDistance, F&& visit,
                       G&& keepGoing) const {
    if (items == bigItems.size()) return;
    // Clip the segment to the cells in use, then step cell by cell (2D DDA on x, z).
    float t0 = 0, t1 = maxDistance;
    const float lo[2] = {minX * cellSize, minZ * cellSize};
    const float hi[2] = {(maxX + 1) * cellSize, (maxZ + 1) * cellSize};
    const float o[2] = {origin.x, origin.z};
    const float d[2] = {direction.x, direction.z};
    for (int i = 0; i < 2; ++i) {
        if (d[i] == 0) {
            if (o[i] < lo[i] || o[i] > hi[i]) return;
            continue;
        }
        float a = (lo[i] - o[i]) / d[i], b = (hi[i] - o[i]) / d[i];
        if (a > b) std::swap(a, b);
        t0 = a > t0 ? a : t0;
        t1 = b < t1 ? b : t1;
        if (t0 > t1) return;
    }
    float px = o[0] + d[0] * t0, pz = o[1] + d[1] * t0;
    int32_t cx = CellOf(px), cz = CellOf(pz);
    cx = cx < minX ? minX : (cx > maxX ? maxX : cx);
    cz = cz < minZ ? minZ : (cz > maxZ ? maxZ : cz);
    const int32_t stepX = d[0] > 0 ? 1 : -1, stepZ = d[1] > 0 ? 1 : -1;
    constexpr float kInf = 3.0e38f;
    float nextX = d[0] == 0 ? kInf : ((cx + (stepX > 0 ? 1 : 0)) * cellSize - o[0]) / d[0];
    float nextZ = d[1] == 0 ? kInf : ((cz + (stepZ > 0 ? 1 : 0)) * cellSize - o[1]) / d[1];
    const float deltaX = d[0] == 0 ? kInf : cellSize / (d[0] > 0 ? d[0] : -d[0]);
    const float deltaZ = d[1] == 0 ? kInf : cellSize / (d[1] > 0 ? d[1] : -d[1]);
    float tEnter = t0;
    for (;;) {
        if (const Cell* cell = FindCell(cx, cz))
            for (const Entry& e : cell->entries) visit(e, tEnter);
        float tExit = nextX < nextZ ? nextX : nextZ;
        if (tExit > t1) tExit = t1;
        if (!keepGoing(tExit) || tExit >= t1 || tExit >= kInf) return;
        if (nextX < nextZ) {
            cx += stepX;
            tEnter = nextX;
            nextX += deltaX;
        } else {
            cz += stepZ;
            tEnter = nextZ;
            nextZ += deltaZ;
        }
        if (cx < minX || cx > maxX || cz < minZ || cz > maxZ) return;
    }
}

}  // namespace engine::physics
