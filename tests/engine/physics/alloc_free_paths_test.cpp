// The physics paths that reuse storage instead of allocating: trigger exits of colliders ended
// inside another collider's exit delivery (one shared scratch list), and grid cells that lend
// their entry storage to the next cell that needs some.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "engine/physics/SpatialGrid.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

using namespace engine;
using physicstest::PhysicsTest;
using Log = std::vector<std::string>;

// ---------------------------------------------------------------- re-entrant trigger exits

namespace {

enum class Ending { DisableCollider, Deactivate, DestroyNow };

// Ends `target` the first time its own object hears `from` leave.
class Ender : public Component {
public:
    Collider* from = nullptr;
    GameObject* target = nullptr;
    Ending how = Ending::DisableCollider;

    void OnTriggerExit(Collider& other) override {
        if (&other != from || !target) return;
        GameObject* t = std::exchange(target, nullptr);
        switch (how) {
            case Ending::DisableCollider: t->GetComponent<Collider>()->SetEnabled(false); break;
            case Ending::Deactivate: t->SetActive(false); break;
            case Ending::DestroyNow: DestroyImmediate(t); break;
        }
    }
};

struct NestCase {
    const char* name;
    Ending how;          // how the handlers end X and Y
    bool endedHear;      // X and Y still hear their own exits
    bool moveAway;       // T's exits come from a step (T moved away), else T's collider is disabled
};

class PhysicsNestedExits : public PhysicsTest, public ::testing::WithParamInterface<NestCase> {};

}  // namespace

// T overlaps A1..A3; X (far away) overlaps U1..U3; Y (elsewhere) overlaps V1, V2. When T's exits
// are delivered, A2's handler ends X; while X's exits are delivered, U2's handler ends Y. The
// colliders are enabled interleaved, so a nested call that sorted or cleared beyond its own
// stretch of the shared list would reorder, repeat or lose its caller's exits.
TEST_P(PhysicsNestedExits, ExitsOfCollidersEndedByExitHandlersComeOnceInOrder) {
    const NestCase& c = GetParam();
    auto trigger = [&](const char* name, const Vector3& at, float radius) {
        GameObject* o = Make(name, at);
        AddSphere(o, radius, true);
        Listen(o);
        return o;
    };
    auto box = [&](const char* name, const Vector3& at, float edge) {
        GameObject* o = Make(name, at);
        AddBox(o, {edge, edge, edge});
        Listen(o);
        return o;
    };
    // Enable order (the serials that sort exits): T U1 A1 V1 U2 A2 X U3 A3 Y V2.
    GameObject* t = trigger("T", {0, 0, 0}, 1);
    trigger("U1", {48.8f, 0, 0}, 0.5f);
    box("A1", {1, 0, 0}, 0.5f);
    trigger("V1", {-51.2f, 0, 0}, 0.5f);
    GameObject* u2 = trigger("U2", {51.2f, 0, 0}, 0.5f);
    GameObject* a2 = box("A2", {-1, 0, 0}, 0.5f);
    GameObject* x = box("X", {50, 0, 0}, 2);
    trigger("U3", {50, 0, 1.2f}, 0.5f);
    box("A3", {0, 0, 1}, 0.5f);
    GameObject* y = box("Y", {-50, 0, 0}, 2);
    trigger("V2", {-48.8f, 0, 0}, 0.5f);

    auto* endX = a2->AddComponent<Ender>();
    endX->from = t->GetComponent<Collider>();
    endX->target = x;
    endX->how = c.how;
    auto* endY = u2->AddComponent<Ender>();
    endY->from = x->GetComponent<Collider>();
    endY->target = y;
    endY->how = c.how;

    Steps(1);
    ASSERT_EQ(log.size(), 16u) << "8 pairs, each heard on both sides";
    ASSERT_EQ(Stats().triggerPairs, 8u);
    log.clear();

    // One pair's exit: the lower serial's side first; `hears` says whether the ended side hears.
    Log expected;
    auto exit = [&](const std::string& first, const std::string& second, bool firstHears, bool secondHears) {
        if (firstHears) expected.push_back(first + " exit " + second);
        if (secondHears) expected.push_back(second + " exit " + first);
    };
    const bool h = c.endedHear;
    exit("T", "A1", true, true);
    exit("T", "A2", true, true);
    {  // A2 ended X
        exit("U1", "X", true, h);
        expected.push_back("U2 exit X");
        {  // U2 ended Y
            exit("V1", "Y", true, h);
            exit("Y", "V2", h, true);
        }
        if (h) expected.push_back("X exit U2");
        exit("X", "U3", h, true);
    }
    exit("T", "A3", true, true);

    if (c.moveAway) {
        t->transform().SetPosition({0, 0, -30});
        Steps(1);
    } else {
        t->GetComponent<Collider>()->SetEnabled(false);
    }
    EXPECT_EQ(log, expected);
    Steps(3);
    EXPECT_EQ(log, expected) << "nothing heard twice later";
    EXPECT_EQ(Stats().triggerPairs, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PhysicsNestedExits,
    ::testing::Values(NestCase{"DisableColliders", Ending::DisableCollider, true, false},
                      NestCase{"DeactivateObjects", Ending::Deactivate, false, false},
                      NestCase{"DestroyObjectsNow", Ending::DestroyNow, true, false},
                      NestCase{"DisableCollidersWhileAStepDelivers", Ending::DisableCollider, true, true},
                      NestCase{"DestroyObjectsNowWhileAStepDelivers", Ending::DestroyNow, true, true}),
    [](const ::testing::TestParamInfo<NestCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- grid against a plain model

namespace {

using physics::Aabb;
using physics::SpatialGrid;

// The grid as plain lists: per cell the ids in the order they came, and the big list. What a
// query must report, and in which order, follows from these alone.
struct GridModel {
    struct Item {
        Aabb box;
        uint32_t tag = 0;
        int32_t x0 = 0, z0 = 0, x1 = -1, z1 = -1;
        bool big = false;
        bool inserted = false;
    };
    float cellSize;
    std::map<uint32_t, Item> items;
    std::map<std::pair<int32_t, int32_t>, std::vector<uint32_t>> cells;
    std::vector<uint32_t> big;

    int32_t CellOf(float v) const { return static_cast<int32_t>(std::floor(v * (1.0f / cellSize))); }

    void Drop(uint32_t id, const Item& it) {
        auto erase = [id](std::vector<uint32_t>& list) { list.erase(std::find(list.begin(), list.end(), id)); };
        if (it.big) return erase(big);
        for (int32_t x = it.x0; x <= it.x1; ++x)
            for (int32_t z = it.z0; z <= it.z1; ++z) erase(cells[{x, z}]);
    }

    void Place(uint32_t id, const Aabb& box, uint32_t tag, bool rewrite) {
        Item next;
        next.x0 = CellOf(box.min.x);
        next.z0 = CellOf(box.min.z);
        next.x1 = CellOf(box.max.x);
        next.z1 = CellOf(box.max.z);
        next.big = int64_t(next.x1 - next.x0 + 1) * (next.z1 - next.z0 + 1) > SpatialGrid::kBigCells;
        if (next.big) next.x0 = next.z0 = 0, next.x1 = next.z1 = -1;
        next.inserted = true;
        next.box = box;
        next.tag = tag;
        Item& it = items[id];
        if (it.inserted && it.x0 == next.x0 && it.z0 == next.z0 && it.x1 == next.x1 && it.z1 == next.z1 &&
            it.big == next.big) {
            if (rewrite) it.box = box, it.tag = tag;  // same cells: the entries keep what they had otherwise
            return;
        }
        if (it.inserted) Drop(id, it);
        it = next;
        if (it.big) return big.push_back(id);
        for (int32_t x = it.x0; x <= it.x1; ++x)
            for (int32_t z = it.z0; z <= it.z1; ++z) cells[{x, z}].push_back(id);
    }

    void Remove(uint32_t id) {
        auto found = items.find(id);
        if (found == items.end() || !found->second.inserted) return;
        Drop(id, found->second);
        items.erase(found);
    }

    // The grid's visiting order: big items, then cells by x then z, each item in the first cell
    // it shares with the query.
    std::vector<uint32_t> Query(const Aabb& q) const {
        std::vector<uint32_t> out = big;
        const int32_t qx0 = CellOf(q.min.x), qz0 = CellOf(q.min.z), qx1 = CellOf(q.max.x), qz1 = CellOf(q.max.z);
        for (int32_t x = qx0; x <= qx1; ++x)
            for (int32_t z = qz0; z <= qz1; ++z) {
                auto cell = cells.find({x, z});
                if (cell == cells.end()) continue;
                for (uint32_t id : cell->second) {
                    const Item& it = items.at(id);
                    if (x == std::max(it.x0, qx0) && z == std::max(it.z0, qz0)) out.push_back(id);
                }
            }
        return out;
    }

    // Brute force, from the items alone: every big item and every item whose cells meet the query's.
    std::set<uint32_t> Touching(const Aabb& q) const {
        std::set<uint32_t> out;
        const int32_t qx0 = CellOf(q.min.x), qz0 = CellOf(q.min.z), qx1 = CellOf(q.max.x), qz1 = CellOf(q.max.z);
        for (const auto& [id, it] : items)
            if (it.big || (it.x0 <= qx1 && it.x1 >= qx0 && it.z0 <= qz1 && it.z1 >= qz0)) out.insert(id);
        return out;
    }
};

}  // namespace

// Movers walk, jump, come and go over a field a few times wider than they cover, so cells keep
// emptying (their storage goes to the spare list) and fresh cells keep borrowing it. After every
// operation a random query must see exactly the model's items, in the model's order, with the
// tags and bounds the grid was last told to keep.
TEST(PhysicsGridReuse, RandomMovesInsertionsAndRemovalsMatchAPlainModel) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        auto chance = [&](float p) { return uniform(0, 1) < p; };
        const float cell = 4;
        SpatialGrid grid(cell);
        GridModel model{cell, {}, {}, {}};
        constexpr uint32_t kIds = 48;
        std::vector<SpatialGrid::Range> ranges(kIds);
        std::vector<Vector3> centers(kIds);
        std::vector<Vector3> halves(kIds);

        auto boxOf = [&](uint32_t id) { return Aabb{centers[id] - halves[id], centers[id] + halves[id]}; };
        auto randomHalf = [&] {
            // Mostly small movers; now and then a floor wide enough for the big list.
            if (chance(0.03f)) return Vector3(uniform(34, 60), 0.5f, uniform(34, 60));
            return Vector3(uniform(0.1f, 5), 0.5f, uniform(0.1f, 5));
        };
        auto place = [&](uint32_t id, bool rewrite) {
            const uint32_t tag = static_cast<uint32_t>(rng() % 4) | (chance(0.5f) ? SpatialGrid::kMoving : 0u);
            grid.Place(id, boxOf(id), tag, ranges[id], rewrite);
            model.Place(id, boxOf(id), tag, rewrite);
        };

        int lendingChances = 0;  // operations after which some cell stood empty
        for (int op = 0; op < 4000; ++op) {
            const uint32_t id = static_cast<uint32_t>(rng() % kIds);
            const bool inserted = ranges[id].inserted;
            const float roll = uniform(0, 1);
            if (!inserted) {
                centers[id] = Vector3(uniform(-80, 80), 0, uniform(-80, 80));
                halves[id] = randomHalf();
                place(id, false);
            } else if (roll < 0.15f) {
                grid.Remove(id, ranges[id]);
                model.Remove(id);
            } else if (roll < 0.25f) {
                centers[id] = Vector3(uniform(-80, 80), 0, uniform(-80, 80));  // a jump
                place(id, chance(0.5f));
            } else if (roll < 0.3f) {
                halves[id] = randomHalf();
                place(id, true);
            } else {
                centers[id] += Vector3(uniform(-3, 3), 0, uniform(-3, 3));  // a walk
                place(id, chance(0.3f));
            }
            if (op % 997 == 996) grid.Compact();

            size_t inModel = 0;
            for (const auto& [key, ids] : model.cells) lendingChances += ids.empty() ? 1 : 0;
            for (const auto& entry : model.items) inModel += entry.second.inserted ? 1 : 0;
            ASSERT_EQ(grid.ItemCount(), inModel) << "op " << op;

            const Vector3 qc(uniform(-90, 90), 0, uniform(-90, 90));
            // Mostly wide queries; now and then a small one, often within a single cell.
            const float reach = chance(0.3f) ? 1.5f : 24.0f;
            const Vector3 qh(uniform(0, reach), 1, uniform(0, reach));
            const Aabb q{qc - qh, qc + qh};
            std::vector<uint32_t> seen;
            bool entriesMatch = true;
            grid.Query(q, [&](const SpatialGrid::Entry& e) {
                seen.push_back(e.id);
                auto it = model.items.find(e.id);
                if (it == model.items.end() || e.tag != it->second.tag || e.box.min != it->second.box.min ||
                    e.box.max != it->second.box.max)
                    entriesMatch = false;
            });
            ASSERT_EQ(seen, model.Query(q)) << "op " << op;
            ASSERT_EQ(std::set<uint32_t>(seen.begin(), seen.end()), model.Touching(q)) << "op " << op;
            ASSERT_EQ(std::set<uint32_t>(seen.begin(), seen.end()).size(), seen.size()) << "op " << op;
            ASSERT_TRUE(entriesMatch) << "op " << op << ": an entry's tag or bounds are not the item's";
        }
        EXPECT_GT(lendingChances, 1000) << "the walk should keep emptying cells";
    }
}

// A cell that empties and fills again before any fresh cell needs storage keeps its entries: it
// must not lend them when it is later taken off the spare list.
TEST(PhysicsGridReuse, ACellRefilledWhileListedAsSpareKeepsItsEntries) {
    SpatialGrid grid(4);
    SpatialGrid::Range a, b, c;
    auto at = [](float x, float z) { return Aabb{Vector3(x + 0.5f, 0, z + 0.5f), Vector3(x + 1, 1, z + 1)}; };
    grid.Place(1, at(0, 0), 0, a, false);
    grid.Place(2, at(8, 0), 0, b, false);
    grid.Place(1, at(8, 0), 0, a, false);   // cell (0, 0) empties: listed as spare
    grid.Place(2, at(0, 0), 0, b, false);   // and fills again
    grid.Place(3, at(40, 40), 0, c, false); // a fresh cell wants storage
    auto ids = [&](const Aabb& q) {
        std::vector<uint32_t> out;
        grid.Query(q, [&](const SpatialGrid::Entry& e) { out.push_back(e.id); });
        return out;
    };
    EXPECT_EQ(ids(at(0, 0)), std::vector<uint32_t>{2});
    EXPECT_EQ(ids(at(8, 0)), std::vector<uint32_t>{1});
    EXPECT_EQ(ids(at(40, 40)), std::vector<uint32_t>{3});
    grid.Remove(1, a);  // (8, 0) lends to the next fresh cell
    grid.Place(4, at(-40, 0), 0, a, false);
    EXPECT_EQ(ids(at(-40, 0)), std::vector<uint32_t>{4});
    EXPECT_EQ(ids(at(0, 0)), std::vector<uint32_t>{2});
    EXPECT_TRUE(ids(at(8, 0)).empty());
}
