/*
 * Sorts items into square cells over x and z, ignoring height, so that what lies near a place can
 * be found quickly. Place turns bounds into a range of cells and puts a copy of the entry in each;
 * an item covering more than kBigCells cells goes into one separate list instead. The caller keeps
 * the Range and must pass the same one back, since it is the record of where the copies are. Cells
 * sit in `cells` and are found through the hash table `table`; emptied cells stay until Compact
 * and lend their storage through `spares`.
 */
#include "engine/physics/SpatialGrid.h"

#include <algorithm>
#include <cmath>

namespace engine::physics {

namespace {
// The casts through uint32_t keep a negative z from spreading its sign bits over x. The mixing
// matters because callers mask off the low bits, which in the packed key come from z alone.
uint64_t Hash(int32_t x, int32_t z) {
    uint64_t k = (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(z);
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    return k;
}
}  // namespace

// The table size must stay a power of two, because slots are picked with size - 1 as a mask; -1
// marks a free slot.
SpatialGrid::SpatialGrid(float size) : cellSize(size), invCellSize(1.0f / size), table(64, -1) {}

int32_t SpatialGrid::CellOf(float v) const {
    float c = v * invCellSize;
    // Keep absurd coordinates (a body falling forever) on the grid's edge instead of overflowing.
    c = c < -1.0e6f ? -1.0e6f : (c > 1.0e6f ? 1.0e6f : c);
    // Floor without a library call (this runs for every moving collider several times a step).
    int32_t i = static_cast<int32_t>(c);
    // The cast rounds toward zero, so negative fractions need one less: -0.5 becomes 0, then -1,
    // while -2.0 stays -2.
    return i - (c < static_cast<float>(i) ? 1 : 0);
}

SpatialGrid::Range SpatialGrid::RangeOf(const Aabb& b) const {
    Range r;
    r.x0 = CellOf(b.min.x);
    r.z0 = CellOf(b.min.z);
    r.x1 = CellOf(b.max.x);
    r.z1 = CellOf(b.max.z);
    return r;
}

const SpatialGrid::Cell* SpatialGrid::FindCell(int32_t x, int32_t z) const {
    const size_t mask = table.size() - 1;
    // Linear probing ends at the first free slot. There is always one, because NewCell and Compact
    // keep the table at most half full.
    for (size_t i = Hash(x, z) & mask;; i = (i + 1) & mask) {
        int32_t at = table[i];
        if (at < 0) return nullptr;
        const Cell& c = cells[static_cast<size_t>(at)];
        if (c.x == x && c.z == z) return &c;
    }
}

SpatialGrid::Cell& SpatialGrid::GetCell(int32_t x, int32_t z) {
    // maxX < minX means no cell is in use yet. The bounds grow only for cells asked for here, not
    // for those Fill adds around them.
    if (maxX < minX) {
        minX = maxX = x;
        minZ = maxZ = z;
    } else {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minZ = std::min(minZ, z);
        maxZ = std::max(maxZ, z);
    }
    if (Cell* c = FindCell(x, z)) return *c;
    if (!Fill(x, z)) return NewCell(x, z, 0);
    // Fill made this cell among many others, so it has to be looked up.
    return *FindCell(x, z);
}

bool SpatialGrid::Fill(int32_t x, int32_t z) {
    if (!filling) return false;
    // The ground around the new cell, and all between it and the ground made before.
    int32_t x0 = x - kFarMargin, x1 = x + kFarMargin, z0 = z - kFarMargin, z1 = z + kFarMargin;
    if (fillX0 <= fillX1) {
        x0 = std::min(x0, fillX0), x1 = std::max(x1, fillX1);
        z0 = std::min(z0, fillZ0), z1 = std::max(z1, fillZ1);
    }
    // Needs 64 bits: coordinates reach a million either way, so the area can come to about 4e12.
    int64_t area = (static_cast<int64_t>(x1) - x0 + 1) * (static_cast<int64_t>(z1) - z0 + 1);
    if (area > kFillCells) {
        // Too much for the far ring: the near margin only.
        x0 = x - kFillMargin, x1 = x + kFillMargin, z0 = z - kFillMargin, z1 = z + kFillMargin;
        if (fillX0 <= fillX1) {
            x0 = std::min(x0, fillX0), x1 = std::max(x1, fillX1);
            z0 = std::min(z0, fillZ0), z1 = std::max(z1, fillZ1);
        }
        area = (static_cast<int64_t>(x1) - x0 + 1) * (static_cast<int64_t>(z1) - z0 + 1);
    }
    if (area > kFillCells) {
        // Filling stays off until Compact; from here on GetCell makes single cells without room,
        // and AddTo equips them.
        filling = false;
        return false;
    }
    // Every cell of it, with room for entries: a mover reaching ground no item covered before
    // finds its cell ready instead of allocating one mid-play.
    cells.reserve(static_cast<size_t>(area));
    for (int32_t cx = x0; cx <= x1; ++cx)
        for (int32_t cz = z0; cz <= z1; ++cz)
            if (!FindCell(cx, cz)) {
                const bool near = std::abs(cx - x) <= kFillMargin && std::abs(cz - z) <= kFillMargin;
                NewCell(cx, cz, near ? kCellRoom : kFarRoom);
            }
    fillX0 = x0, fillX1 = x1, fillZ0 = z0, fillZ1 = z1;
    return true;
}

// The caller must know that the cell does not exist, as no duplicate check is made. The returned
// reference holds only until `cells` next reallocates.
SpatialGrid::Cell& SpatialGrid::NewCell(int32_t x, int32_t z, size_t room) {
    // Grows before inserting: with 64 slots, the 33rd cell doubles the table to 128.
    if ((cells.size() + 1) * 2 > table.size()) Grow();
    const size_t mask = table.size() - 1;
    size_t i = Hash(x, z) & mask;
    while (table[i] >= 0) i = (i + 1) & mask;
    table[i] = static_cast<int32_t>(cells.size());
    Cell& c = cells.emplace_back();
    c.x = x;
    c.z = z;
    if (room) c.entries.reserve(room);
    // Every cell may come to be listed as a spare once.
    if (spares.capacity() < cells.size()) spares.reserve(cells.capacity());
    return c;
}

void SpatialGrid::Grow() {
    std::vector<int32_t> next(table.size() * 2, -1);
    const size_t mask = next.size() - 1;
    for (size_t ci = 0; ci < cells.size(); ++ci) {
        // The mask has changed, so each cell's slot is worked out afresh; the cells themselves do
        // not move.
        size_t i = Hash(cells[ci].x, cells[ci].z) & mask;
        while (next[i] >= 0) i = (i + 1) & mask;
        next[i] = static_cast<int32_t>(ci);
    }
    table.swap(next);
}

void SpatialGrid::Equip(Cell& c) {
    while (!spares.empty()) {
        Cell& lender = cells[static_cast<size_t>(spares.back())];
        spares.pop_back();
        lender.spare = false;
        if (!lender.entries.empty() || lender.entries.capacity() == 0) continue;  // filled again since
        // `c` has no storage here, so the swap leaves the lender with none, and it will need
        // equipping itself when next used.
        c.entries.swap(lender.entries);
        return;
    }
    // Movers come and go: leave them room so a step seldom has to grow a cell.
    c.entries.reserve(kCellRoom);
}

void SpatialGrid::AddTo(const Entry& e, const Range& r) {
    if (r.big) {
        bigItems.push_back(e);
        return;
    }
    for (int32_t x = r.x0; x <= r.x1; ++x)
        for (int32_t z = r.z0; z <= r.z1; ++z) {
            Cell& c = GetCell(x, z);
            if (c.entries.capacity() == 0) Equip(c);
            c.entries.push_back(e);
        }
}

void SpatialGrid::RemoveFrom(uint32_t id, const Range& r) {
    auto same = [id](const Entry& e) { return e.id == id; };
    if (r.big) {
        // Keep the order of the others: queries visit big items in this order.
        auto it = std::find_if(bigItems.begin(), bigItems.end(), same);
        if (it != bigItems.end()) bigItems.erase(it);
        return;
    }
    for (int32_t x = r.x0; x <= r.x1; ++x)
        for (int32_t z = r.z0; z <= r.z1; ++z) {
            Cell* c = FindCell(x, z);
            if (!c) continue;
            auto it = std::find_if(c->entries.begin(), c->entries.end(), same);
            if (it == c->entries.end()) continue;
            c->entries.erase(it);
            // The flag keeps a cell that empties, fills and empties again from being listed twice,
            // so `spares` never outgrows the room NewCell reserved.
            if (c->entries.empty() && !c->spare) {
                c->spare = true;
                spares.push_back(static_cast<int32_t>(c - cells.data()));
            }
        }
}

template <class F>
void SpatialGrid::ForEntries(uint32_t id, const Range& r, F&& f) {
    if (r.big) {
        for (Entry& e : bigItems)
            if (e.id == id) f(e);
        return;
    }
    for (int32_t x = r.x0; x <= r.x1; ++x)
        for (int32_t z = r.z0; z <= r.z1; ++z)
            if (Cell* c = FindCell(x, z))
                for (Entry& e : c->entries)
                    if (e.id == id) {
                        f(e);
                        // A cell holds an id at most once, so the search can stop here.
                        break;
                    }
}

void SpatialGrid::Place(uint32_t id, const Aabb& bounds, uint32_t tag, Range& range, bool rewrite) {
    Range next = RangeOf(bounds);
    int64_t w = static_cast<int64_t>(next.x1) - next.x0 + 1, h = static_cast<int64_t>(next.z1) - next.z0 + 1;
    next.big = w * h > kBigCells;
    next.inserted = true;
    // Big items all get the same empty rectangle, so one that stays big matches its old range
    // wherever it moves and is refreshed in place.
    if (next.big) next.x0 = next.z0 = 0, next.x1 = next.z1 = -1;
    if (range.inserted && range == next) {
        // Without `rewrite` the entries keep their old box and tag as long as the cells stay the
        // same; a change of cells always writes new ones.
        if (!rewrite) return;
        // Same cells: refresh what queries read.
        ForEntries(id, range, [&](Entry& e) {
            e.box = bounds;
            e.tag = tag;
        });
        return;
    }
    if (range.inserted) {
        RemoveFrom(id, range);
    } else {
        ++items;
    }
    AddTo(Entry{id, tag, next.x0, next.z0, bounds}, next);
    range = next;
}

void SpatialGrid::Retag(uint32_t id, uint32_t tag, const Range& range) {
    if (!range.inserted) return;
    ForEntries(id, range, [&](Entry& e) { e.tag = tag; });
}

void SpatialGrid::Remove(uint32_t id, Range& range) {
    if (!range.inserted) return;
    RemoveFrom(id, range);
    // Resetting the caller's range makes a second Remove do nothing and lets Place count the item
    // as new.
    range = Range{};
    --items;
}

// Drops empty cells and rebuilds the index. Ranges held by callers stay valid, because they name
// cells by coordinates and not by position in `cells`.
void SpatialGrid::Compact() {
    std::vector<Cell> kept;
    for (Cell& c : cells)
        if (!c.entries.empty()) kept.push_back(std::move(c));
    cells.swap(kept);
    // Spares are indices into the old cell order, so they must go, and the flags with them, or
    // emptied cells would not be listed again.
    spares.clear();
    for (Cell& c : cells) c.spare = false;
    // Leaves at least half the slots free: 31 cells fit in 64, while 32 need 66 and so get 128.
    size_t size = 64;
    while (size < cells.size() * 2 + 2) size *= 2;
    table.assign(size, -1);
    const size_t mask = size - 1;
    minX = minZ = 0;
    maxX = maxZ = -1;
    for (size_t ci = 0; ci < cells.size(); ++ci) {
        size_t i = Hash(cells[ci].x, cells[ci].z) & mask;
        while (table[i] >= 0) i = (i + 1) & mask;
        table[i] = static_cast<int32_t>(ci);
        if (maxX < minX) {
            minX = maxX = cells[ci].x;
            minZ = maxZ = cells[ci].z;
        } else {
            minX = std::min(minX, cells[ci].x);
            maxX = std::max(maxX, cells[ci].x);
            minZ = std::min(minZ, cells[ci].z);
            maxZ = std::max(maxZ, cells[ci].z);
        }
    }
    // Made again around the next items.
    filling = true;
    fillX0 = fillZ0 = 0;
    fillX1 = fillZ1 = -1;
}

}  // namespace engine::physics
