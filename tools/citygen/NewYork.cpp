// "NewYork": a grid of blocks with towers, shops, props and a park, two-way avenues between.
//
// Layout: 3 × 3 blocks, streets 8 wide (one lane each way) between and around them; a block is a
// 2.5-unit sidewalk ring around its lot: 33 × 33 for the park in the middle, 25 wide for the
// rows and columns round it. The park holds
// the four start gardens (beds of tall flowers with every slime start), trees, kiosks and
// pavilions for the first levels. The eight blocks around it hold the buildings the size ladder
// asks for, packed going round the park clockwise from the north, smallest first: a growing slime
// eats its way round the ring and meets the next size as it goes. Narrow, tall buildings keep the
// points dense.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/citygen/Cities.h"
#include "tools/citygen/City.h"
#include "tools/citygen/Ladder.h"
#include "tools/citygen/Palette.h"
#include "tools/citygen/Roads.h"
#include "tools/citygen/Schema.h"

namespace citygen {

namespace {

constexpr int kBlocks = 3;
constexpr double kRoad = 8, kWalk = 2.5;
constexpr double kLines[kBlocks + 1] = {-61, -23, 23, 61};  // street centre lines, the same in x and z
constexpr double kHalf = 61 + kRoad / 2 + 6;                // ground extent
constexpr double kParkSlack = 2.0,
                 kBlockSlack = 1.15;  // park: per level; blocks: in total  // food on offer per level / points it needs

P2 BlockCentre(int i, int k) { return {(kLines[i] + kLines[i + 1]) / 2, (kLines[k] + kLines[k + 1]) / 2}; }
// Half the lot's size along x and z (inside the sidewalk ring).
P2 LotHalf(int i, int k) {
    return {(kLines[i + 1] - kLines[i]) / 2 - kRoad / 2 - kWalk, (kLines[k + 1] - kLines[k]) / 2 - kRoad / 2 - kWalk};
}
bool IsPark(int i, int k) { return i == 1 && k == 1; }
std::string BlockGroup(int i, int k) { return "Blocks/Block_" + std::to_string(i) + "_" + std::to_string(k); }

std::vector<const FoodTemplate*> Flowers(Catalog& c) {
    return {&c.Get("plants/flower_red"), &c.Get("plants/flower_yellow"), &c.Get("plants/flower_pink"),
            &c.Get("plants/flower_purple"), &c.Get("plants/flower_white")};
}

// The park: a field of tall flowers in the middle with every slime start round it, then rings of
// ever bigger food outward (benches and bushes, small trees and kiosks, big trees, fountains and
// pavilions), so a new slime grows by eating its way out of the park.
// `rings` lists the food to pack round the field, smallest first; returns what found no room.
std::vector<const FoodTemplate*> Park(City& city, const std::vector<const FoodTemplate*>& rings) {
    const std::string g = BlockGroup(1, 1);
    const P2 c = BlockCentre(1, 1);
    const double h = LotHalf(1, 1).x;
    city.Flat(g, "Lawn", mat::kGrass, c, 2 * h, 2 * h, 0, 0.03);
    for (int a = 0; a < 4; ++a) {
        P2 d = Forward(a * 90.0);
        city.Flat(g, "Path", mat::kPath, c + d * (h / 2 + 4), 1.4, h - 8, a * 90.0, 0.035);
        city.grid.Mark(Footprint{c + d * (h / 2 + 4), 0.7, (h - 8) / 2, a * 90.0}, Grid::Walk);
    }
    city.Flat(g, "Ring", mat::kPath, c, 12.6, 12.6, 0, 0.035);
    city.Bed(g, Flowers(city.catalog), c, 11, 11, 0.62, 0, mat::kSoil);
    for (int i = 0; i < 10; ++i) {
        P2 p = c + Forward(i * 36.0 + 18) * 5.4;
        city.SlimeSpawn(p);
        city.grid.Mark(Footprint{p, 0.8, 0.8, 0}, Grid::Keep);
    }
    std::vector<size_t> missing = city.PackRadial(g, rings, c - P2(h, h), c + P2(h, h), c, 0.25);
    std::vector<const FoodTemplate*> out;
    for (size_t i : missing) out.push_back(rings[i]);
    return out;
}

// Street furniture against the lot (clear of the people's walking line near the curb), on the
// sides of the block in `sides` (bit per side: 0 faces +z, 1 +x, 2 -z, 3 -x).
void Sidewalk(City& city, int i, int k, unsigned sides) {
    const std::string g = BlockGroup(i, k) + "/Sidewalk";
    const P2 c = BlockCentre(i, k), lot = LotHalf(i, k);
    const char* props[] = {"street/hydrant", "street/bin_blue", "street/mailbox",    "street/newsbox",
                           "street/lamp",    "street/meter",    "street/phonebooth", "street/bin_green"};
    int n = static_cast<int>(city.rng.Next() % 8);
    for (int side = 0; side < 4; ++side) {
        if (!(sides & (1u << side))) continue;
        const double yaw = side * 90.0;  // facing outward: side 0 faces +z
        const double span = side % 2 == 0 ? lot.x : lot.z, inner = (side % 2 == 0 ? lot.z : lot.x) + 0.05;
        for (double along = -span + 3 + city.rng.Range(0, 3); along < span - 2; along += 18 + city.rng.Range(0, 5)) {
            const FoodTemplate& f = city.catalog.Get(props[(n++) % 8]);
            const double inset = inner + f.d / 2;
            P2 local = side == 0   ? P2(along, inset)
                       : side == 1 ? P2(inset, -along)
                       : side == 2 ? P2(-along, -inset)
                                   : P2(-inset, along);
            city.PlaceFood(g, f, c + local, yaw, false);
        }
    }
}

void DrawStreets(City& city, const Graphs& graphs) {
    const std::string g = "Streets";
    // A dashed centre line on every street segment.
    for (int line = 0; line <= kBlocks; ++line) {
        const double a = kLines[line];
        for (int seg = 0; seg < kBlocks; ++seg) {
            const double b0 = kLines[seg] + kRoad / 2 + 3, b1 = kLines[seg + 1] - kRoad / 2 - 3;
            for (double t = b0; t + 2 <= b1 + 0.01; t += 4) {
                city.Flat(g, "Dash", mat::kLaneYellow, P2(a, t + 1), 0.22, 2, 0, 0.012);
                city.Flat(g, "Dash", mat::kLaneYellow, P2(t + 1, a), 2, 0.22, 0, 0.012);
            }
        }
    }
    // Zebra stripes where people cross.
    for (const Crossing& x : graphs.crossings) {
        const P2 mid = Lerp(x.from, x.to, 0.5), dir = (x.to - x.from).Normalized();
        const double len = Dist(x.from, x.to);
        for (double t = -len / 2 + 0.8; t <= len / 2 - 0.8; t += 1.0)
            city.Flat(g, "Zebra", mat::kLaneWhite, mid + dir * t, 0.5, 2.0, YawOf(dir) + 90, 0.014);
    }
}

}  // namespace

CityOutput BuildNewYork(Catalog& catalog) {
    City city(schema::kCityRoot, catalog, 0x4E5957ull, kHalf, kHalf);
    city.Floor(mat::kAsphalt, 2);
    city.Sun(52, 140);

    // ---- streets: junctions on the grid, a road between neighbours.
    RoadNet net;
    net.sidewalkOffset = 0.8;
    net.walkRadius = 0.4;
    int J[kBlocks + 1][kBlocks + 1];
    for (int i = 0; i <= kBlocks; ++i)
        for (int k = 0; k <= kBlocks; ++k) J[i][k] = net.AddJunction({kLines[i], kLines[k]});
    for (int i = 0; i <= kBlocks; ++i)
        for (int k = 0; k <= kBlocks; ++k) {
            if (i < kBlocks) net.AddRoad(J[i][k], J[i + 1][k], {}, kRoad, i == 1 && k == 1, false);
            if (k < kBlocks) net.AddRoad(J[i][k], J[i][k + 1], {}, kRoad, false, false);
        }
    Graphs graphs = BuildGraphs(net);
    city.Roads(graphs, true);
    DrawStreets(city, graphs);

    // ---- occupancy: everything is street until a block claims it.
    city.grid.Mark(Footprint{{0, 0}, kHalf, kHalf, 0}, Grid::Road);
    for (int i = 0; i < kBlocks; ++i)
        for (int k = 0; k < kBlocks; ++k) {
            const P2 c = BlockCentre(i, k), lot = LotHalf(i, k);
            city.Flat(BlockGroup(i, k), "Sidewalk", mat::kSidewalk, c, 2 * (lot.x + kWalk), 2 * (lot.z + kWalk), 0,
                      0.02);
            city.grid.Mark(Footprint{c, lot.x + kWalk, lot.z + kWalk, 0}, Grid::Walk);
            city.grid.Mark(Footprint{c, lot.x - 0.3, lot.z - 0.3, 0}, Grid::Free);
            if (!IsPark(i, k)) city.Flat(BlockGroup(i, k), "Court", mat::kPlaza, c, 2 * lot.x, 2 * lot.z, 0, 0.03);
        }
    // Street furniture round the park, where a slime grows: eaten on the way, not hunted at the end.
    Sidewalk(city, 1, 1, 0xFu);

    // ---- people on the sidewalks.
    for (const P2& p : NearTheMiddle(graphs.people, 3, 4)) city.HumanSpawn(p);
    city.RoadUsers(schema::kRoadUsersTemplateNewYork);

    // ---- the size ladder: how much food each level needs, the park's first, then the blocks'.
    const LevelTable& L = catalog.Levels();
    const int lastTier = L.Rows() - 2;
    auto styleOf = [&](int tier) -> std::string {
        if (tier >= lastTier) return "spire";
        if (tier >= 15) return "tower";
        if (tier >= 13) return "slab";
        if (tier >= 10) return "block";
        return "rowhouse";
    };
    // The park's kinds for levels 5 to 9 (all kinds of a level are worth the same).
    // Mostly tall, narrow kinds (poplars, clock towers): many points on little ground, so a
    // small, slow slime still grows fast.
    const std::vector<std::vector<const FoodTemplate*>> parkKinds = {
        {&catalog.Building("poplar", 5, 0), &catalog.Building("poplar", 5, 1), &catalog.Get("plants/tree_small"),
         &catalog.Building("poplar", 5, 0), &catalog.Get("street/busstop")},
        {&catalog.Building("poplar", 6, 1), &catalog.Get("plants/tree_pine"), &catalog.Building("poplar", 6, 0),
         &catalog.Get("street/kiosk"), &catalog.Building("poplar", 6, 1), &catalog.Get("plants/tree_round")},
        {&catalog.Building("poplar", 7, 0), &catalog.Building("clocktower", 7, 1), &catalog.Building("poplar", 7, 1),
         &catalog.Get("plants/tree_big"), &catalog.Building("poplar", 7, 0), &catalog.Get("park/fountain")},
        {&catalog.Building("poplar", 8, 1), &catalog.Building("clocktower", 8, 3), &catalog.Building("poplar", 8, 0),
         &catalog.Building("pavilion", 8, 4)},
        {&catalog.Building("poplar", 9, 0), &catalog.Building("clocktower", 9, 2), &catalog.Building("poplar", 9, 1),
         &catalog.Building("pavilion", 9, 0)}};
    std::vector<double> pointsOfTier(static_cast<size_t>(lastTier) + 1, 1);
    for (int t = 5; t <= lastTier; ++t)
        pointsOfTier[static_cast<size_t>(t)] = t <= 9 ? parkKinds[static_cast<size_t>(t - 5)][0]->EatPoint()
                                                      : catalog.Building(styleOf(t), t, 0).EatPoint();
    std::vector<sim::Food> small = city.SimFoods();
    AddTrafficToSim(small, graphs, city.HumanSpawns(), true);
    // The field, the benches round it and the street food count for the first levels.
    small.push_back({0, 0, 0.2, 0.2, 0, 1.3, 0.65, 121, 0.7});
    // Plenty in the park (a slow, small slime must find its next level close by), just enough in
    // the blocks.
    LadderPlan plan = PlanLadder(L, small, 5, 10, 0, 2, kParkSlack, pointsOfTier);
    for (int t = 5; t < 10; ++t)
        for (int n = 0; n < plan.count[static_cast<size_t>(t)]; ++n)
            small.push_back({0, 0, 0, 0, 0, 1, parkKinds[static_cast<size_t>(t - 5)][0]->EatenSize(),
                             pointsOfTier[static_cast<size_t>(t)], 1});
    LadderPlan blocks = PlanLadderTotal(L, small, 10, lastTier, 3, 3, kBlockSlack, pointsOfTier);
    for (int t = 10; t <= lastTier; ++t)
        plan.count.resize(static_cast<size_t>(lastTier) + 1),
            plan.count[static_cast<size_t>(t)] = blocks.count[static_cast<size_t>(t)];

    std::vector<const FoodTemplate*> rings;
    const char* benches[] = {"street/bench",   "plants/bush", "street/bin_green",
                             "street/planter", "street/lamp", "plants/bush"};
    for (int i = 0; i < 12; ++i) rings.push_back(&catalog.Get(benches[i % 6]));
    std::vector<const FoodTemplate*> buildings;
    std::vector<int> tiers;
    for (int t = 5; t <= 9; ++t)
        for (int n = 0; n < plan.count[static_cast<size_t>(t)]; ++n) {
            const auto& kinds = parkKinds[static_cast<size_t>(t - 5)];
            rings.push_back(kinds[static_cast<size_t>(n) % kinds.size()]);
        }
    for (const FoodTemplate* spill : Park(city, rings))
        buildings.push_back(spill), tiers.push_back(L.LevelToEat(spill->EatenSize()));
    for (int t = 10; t <= lastTier; ++t)
        for (int n = 0; n < plan.count[static_cast<size_t>(t)]; ++n) {
            buildings.push_back(&catalog.Building(styleOf(t), t, static_cast<int>(city.rng.Next() % 5)));
            tiers.push_back(t);
        }
    // The blocks round the park, clockwise from the north.
    std::vector<std::pair<P2, P2>> lots;
    std::vector<std::string> groups;
    const int ring[8][2] = {{1, 2}, {2, 2}, {2, 1}, {2, 0}, {1, 0}, {0, 0}, {0, 1}, {0, 2}};
    for (const auto& b : ring) {
        const P2 c = BlockCentre(b[0], b[1]), lot = LotHalf(b[0], b[1]);
        lots.emplace_back(c - lot, c + lot);
        groups.push_back(BlockGroup(b[0], b[1]) + "/Buildings");
    }
    std::vector<int> where;
    const int unplaced = city.PackInOrder(buildings, lots, groups, 0.5, 0.62, &where);
    std::map<int, int> placedByTier;
    for (size_t b = 0; b < buildings.size(); ++b)
        if (where[b] >= 0) placedByTier[tiers[b]]++;
    // A lot the buildings left mostly empty becomes a square: lawns round a pond (nothing to eat,
    // so the size ladder stays as planned).
    for (size_t li = 0; li < lots.size(); ++li) {
        const auto& [lo, hi] = lots[li];
        int free = 0, all = 0;
        for (double x = lo.x + 0.5; x < hi.x; x += 1)
            for (double z = lo.z + 0.5; z < hi.z; z += 1) ++all, free += city.grid.At({x, z}) == Grid::Free ? 1 : 0;
        if (free < all / 2) continue;
        const std::string g = groups[li].substr(0, groups[li].rfind('/')) + "/Square";
        const P2 c = Lerp(lo, hi, 0.5);
        for (int q = 0; q < 4; ++q) {
            const P2 corner = Forward(45 + 90.0 * q) * (std::min(hi.x - lo.x, hi.z - lo.z) * 0.3);
            if (city.grid.IsFree(Footprint{c + corner, 4.5, 4.5, 0}))
                city.Flat(g, "Lawn", mat::kGrass, c + corner, 8, 8, 0, 0.034);
        }
        if (city.grid.IsFree(Footprint{c, 4, 4, 0})) city.Disc(g, "Pond", mat::kWater, c, 7, 0.035);
    }

    CityOutput out = BattleCityOutput("NewYork", city, graphs, kHalf);
    char line[200];
    for (int t = 10; t <= lastTier; ++t) {
        const FoodTemplate& b = catalog.Building(styleOf(t), t, 0);
        std::snprintf(line, sizeof line,
                      "  tier %2d %-8s %5.2f x %5.2f x %5.2f, eaten size %5.2f, %3g points: %d planned, %d placed\n", t,
                      styleOf(t).c_str(), b.w, b.h, b.d, b.EatenSize(), pointsOfTier[static_cast<size_t>(t)],
                      plan.count[static_cast<size_t>(t)], placedByTier[t]);
        out.summary += line;
    }
    if (unplaced) out.summary += "  UNPLACED buildings: " + std::to_string(unplaced) + "\n";
    return out;
}

}  // namespace citygen
