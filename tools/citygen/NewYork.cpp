// "NewYork": a grid of blocks with towers, shops, props and parks, two-way avenues between them.
//
// Layout: 3 × 3 blocks on a 46-unit pitch, streets 8 wide (one lane each way) between and
// around them; a block is a 3-unit sidewalk ring around a 32 × 32 lot. The park in the middle
// and a corner courtyard hold the start gardens (beds of tall flowers with slime starts around
// them) and the trees and kiosks of the first levels; the other lots are packed with the
// buildings the size ladder asks for, small ones near the starts and the tallest farthest away,
// so a growing slime eats its way outward. Narrow, tall buildings keep the points dense.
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
constexpr double kPitch = 46, kRoad = 8, kWalk = 3, kLotHalf = 16;
constexpr double kStreetSpan = kPitch * kBlocks / 2;  // outermost street centre
constexpr double kHalf = kStreetSpan + kRoad / 2 + 9;  // ground extent

P2 BlockCentre(int i, int k) { return {-kStreetSpan + kPitch * (i + 0.5), -kStreetSpan + kPitch * (k + 0.5)}; }

enum class BlockKind { Park, Plaza, Buildings };

BlockKind KindOf(int i, int k) {
    if (i == 1 && k == 1) return BlockKind::Park;   // the park
    if (i == 2 && k == 0) return BlockKind::Plaza;  // a paved courtyard with a garden
    return BlockKind::Buildings;
}

std::string BlockGroup(int i, int k) { return "Blocks/Block_" + std::to_string(i) + "_" + std::to_string(k); }

std::vector<const FoodTemplate*> Flowers(Catalog& c) {
    return {&c.Get("plants/flower_red"), &c.Get("plants/flower_yellow"), &c.Get("plants/flower_pink"),
            &c.Get("plants/flower_purple"), &c.Get("plants/flower_white")};
}

// A start garden: two beds of tall flowers with a path between them, bushes and a bench, and
// slime starts on the path and at the garden's ends.
void StartGarden(City& city, const std::string& group, const P2& c, double yaw, int starts) {
    const P2 ax = Forward(yaw + 90), az = Forward(yaw);
    auto flowers = Flowers(city.catalog);
    city.Flat(group, "GardenLawn", mat::kGrassDark, c, 11, 11, yaw, 0.04);
    city.Bed(group, flowers, c + ax * 2.5, 5, 11, 0.62, yaw, mat::kSoil);
    city.Bed(group, flowers, c - ax * 2.5, 5, 11, 0.62, yaw, mat::kSoil);
    city.grid.Mark(Footprint{c, 0.9, 5.5, yaw}, Grid::Keep);  // the path stays clear
    for (int end = -1; end <= 1; end += 2) {
        city.PlaceFood(group, city.catalog.Get("plants/bush"), c + az * (end * 4.9) + ax * 4.6, yaw, true, 0.05);
        city.PlaceFood(group, city.catalog.Get("plants/bush"), c + az * (end * 4.9) - ax * 4.6, yaw, true, 0.05);
        city.PlaceFood(group, city.catalog.Get("street/bench"), c + az * (end * 4.9) + ax * 2.4, yaw + (end > 0 ? 180 : 0), true, 0.05);
        city.PlaceFood(group, city.catalog.Get("street/bin_green"), c + az * (end * 4.9) - ax * 2.6, yaw, true, 0.05);
    }
    const P2 spots[] = {c, c + az * 4.6, c - az * 4.6, c + ax * 6.3, c - ax * 6.3};
    for (int i = 0; i < starts; ++i) city.SlimeSpawn(spots[i]);
    for (int i = 3; i < starts; ++i) city.grid.Mark(Footprint{spots[i], 0.8, 0.8, 0}, Grid::Keep);
}

// The park: two start gardens, a pond, trees around the edge and along the paths, lamps,
// a kiosk and a fountain.
void Park(City& city, int i, int k) {
    const std::string g = BlockGroup(i, k);
    const P2 c = BlockCentre(i, k);
    const double h = kLotHalf;
    city.Flat(g, "Lawn", mat::kGrass, c, 2 * h, 2 * h, 0, 0.03);
    city.Flat(g, "Path", mat::kPath, c, 2 * h, 2.0, 0, 0.035);
    city.Flat(g, "Path", mat::kPath, c, 2.0, 2 * h, 0, 0.035);
    city.grid.Mark(Footprint{c, h, 1.0, 0}, Grid::Walk);
    city.grid.Mark(Footprint{c, 1.0, h, 0}, Grid::Walk);
    StartGarden(city, g, c + P2(-8, 8), 0, 3);
    StartGarden(city, g, c + P2(8, -8), 90, 3);
    city.Disc(g, "Pond", mat::kWater, c + P2(8.5, 8.5), 9, 0.04);
    city.grid.Mark(Footprint{c + P2(8.5, 8.5), 4.5, 4.5, 0}, Grid::Water);
    const char* trees[] = {"plants/tree_round", "plants/tree_pine", "plants/tree_big", "plants/tree_round", "plants/tree_pine"};
    int n = 0;
    for (double t = -h + 1.4; t <= h - 1.4; t += 2.9)
        for (int side = 0; side < 4; ++side) {
            P2 p = side == 0 ? P2(t, h - 1.4) : side == 1 ? P2(h - 1.4, -t) : side == 2 ? P2(-t, -h + 1.4) : P2(-h + 1.4, t);
            city.PlaceFood(g, city.catalog.Get(trees[(n++) % 5]), c + p, city.rng.Int(0, 3) * 90, true, 0.1);
        }
    for (double t : {-12.0, -8.0, -4.0, 4.0, 8.0, 12.0}) {
        city.PlaceFood(g, city.catalog.Get(trees[(n++) % 5]), c + P2(2.6, t), 0, true, 0.1);
        city.PlaceFood(g, city.catalog.Get(trees[(n++) % 5]), c + P2(t, -2.6), 0, true, 0.1);
        city.PlaceFood(g, city.catalog.Get("street/lamp"), c + P2(-1.4, t), 0, true, 0.05, 1u << Grid::Walk);
    }
    city.PlaceFood(g, city.catalog.Get("street/kiosk"), c + P2(-7, -7), 0, true, 0.2);
    city.PlaceFood(g, city.catalog.Get("park/fountain"), c + P2(-11, -10), 0, true, 0.2);
    city.PlaceFood(g, city.catalog.Get("street/hotdogcart"), c + P2(-5, -11.5), 0, true, 0.2);
    city.PlaceFood(g, city.catalog.Get("plants/tree_big"), c + P2(-10.5, -5), 0, true, 0.2);
}

// A building lot with a paved courtyard in one corner holding a start garden.
void Courtyard(City& city, int i, int k) {
    const std::string g = BlockGroup(i, k);
    const P2 c = BlockCentre(i, k), yard = c + P2(-7, 7);
    city.Flat(g, "Yard", mat::kPlaza, yard, 17, 17, 0, 0.035);
    StartGarden(city, g, yard, 0, 4);
    city.PlaceFood(g, city.catalog.Get("park/fountain"), yard + P2(0, -7.2), 0, true, 0.2);
    city.PlaceFood(g, city.catalog.Get("street/kiosk"), yard + P2(6.8, 6.6), 180, true, 0.2);
    city.PlaceFood(g, city.catalog.Get("street/foodtruck"), yard + P2(-7, -5), 0, true, 0.2);
    city.grid.Mark(Footprint{yard, 8.5, 8.5, 0}, Grid::Keep);
}

// Street furniture against a block's lot (clear of the people's walking line near the curb),
// on the sides of the block in `sides` (bit per side: 0 faces +z, 1 +x, 2 -z, 3 -x).
void Sidewalk(City& city, int i, int k, unsigned sides) {
    const std::string g = BlockGroup(i, k) + "/Sidewalk";
    const P2 c = BlockCentre(i, k);
    const double inner = kLotHalf + 0.05;
    const char* props[] = {"plants/tree_street", "street/hydrant", "street/bin_blue", "street/mailbox",
                           "plants/tree_street", "street/newsbox", "street/lamp",     "street/meter",
                           "plants/tree_street", "street/phonebooth", "street/bin_green", "street/busstop"};
    int n = static_cast<int>(city.rng.Next() % 12);
    for (int side = 0; side < 4; ++side) {
        if (!(sides & (1u << side))) continue;
        const double yaw = side * 90.0;  // facing outward: side 0 faces +z
        double t = -kLotHalf + 0.5;
        while (true) {
            const FoodTemplate& f = city.catalog.Get(props[(n++) % 12]);
            if (t + f.w > kLotHalf - 0.5) break;
            const double along = t + f.w / 2, inset = inner + f.d / 2;
            P2 local = side == 0 ? P2(along, inset) : side == 1 ? P2(inset, -along) : side == 2 ? P2(-along, -inset) : P2(-inset, along);
            city.PlaceFood(g, f, c + local, yaw, false);
            t += f.w + 2.6 + city.rng.Range(0, 1.5);
        }
    }
}

void DrawStreets(City& city, const Graphs& graphs) {
    const std::string g = "Streets";
    // Lane markings: a dashed centre line on every street segment.
    for (int line = 0; line <= kBlocks; ++line) {
        const double a = -kStreetSpan + kPitch * line;
        for (int seg = 0; seg < kBlocks; ++seg) {
            const double b0 = -kStreetSpan + kPitch * seg + kRoad / 2 + 3, b1 = b0 + kPitch - kRoad - 6;
            for (double t = b0; t + 2 <= b1 + 0.01; t += 4) {
                city.Flat(g, "Dash", mat::kLaneYellow, P2(a, t + 1), 0.22, 2, 0, 0.012);
                city.Flat(g, "Dash", mat::kLaneYellow, P2(t + 1, a), 2, 0.22, 0, 0.012);
            }
        }
    }
    // Crosswalk stripes where people cross.
    for (const Crossing& x : graphs.crossings) {
        const P2 mid = Lerp(x.from, x.to, 0.5), dir = (x.to - x.from).Normalized();
        const double len = Dist(x.from, x.to);
        for (double t = -len / 2 + 0.8; t <= len / 2 - 0.8; t += 1.0)
            city.Flat(g, "Zebra", mat::kLaneWhite, mid + dir * t, 0.5, 2.2, YawOf(dir) + 90, 0.014);
    }
}

}  // namespace

CityOutput BuildNewYork(Catalog& catalog) {
    City city(schema::kCityRoot, catalog, 0x4E5957ull, kHalf, kHalf);
    city.Floor(mat::kAsphalt, 2);
    city.Sun(52, 140);

    // ---- streets: junctions on the grid, a road between neighbours.
    RoadNet net;
    net.sidewalkOffset = 0.9;
    net.walkRadius = 0.45;
    int J[kBlocks + 1][kBlocks + 1];
    for (int i = 0; i <= kBlocks; ++i)
        for (int k = 0; k <= kBlocks; ++k) J[i][k] = net.AddJunction({-kStreetSpan + kPitch * i, -kStreetSpan + kPitch * k});
    Rng carRng(0xCA75ull);
    for (int i = 0; i <= kBlocks; ++i)
        for (int k = 0; k <= kBlocks; ++k) {
            if (i < kBlocks) net.AddRoad(J[i][k], J[i + 1][k], {}, kRoad, carRng.Chance(0.3), carRng.Chance(0.3));
            if (k < kBlocks) net.AddRoad(J[i][k], J[i][k + 1], {}, kRoad, carRng.Chance(0.3), carRng.Chance(0.3));
        }
    Graphs graphs = BuildGraphs(net);
    city.Roads(graphs, true);
    DrawStreets(city, graphs);

    // ---- occupancy: everything is street until a block claims it.
    city.grid.Mark(Footprint{{0, 0}, kHalf, kHalf, 0}, Grid::Road);
    for (int i = 0; i < kBlocks; ++i)
        for (int k = 0; k < kBlocks; ++k) {
            const P2 c = BlockCentre(i, k);
            city.Flat(BlockGroup(i, k), "Sidewalk", mat::kSidewalk, c, 2 * (kLotHalf + kWalk), 2 * (kLotHalf + kWalk), 0, 0.02);
            city.grid.Mark(Footprint{c, kLotHalf + kWalk, kLotHalf + kWalk, 0}, Grid::Walk);
            city.grid.Mark(Footprint{c, kLotHalf - 0.3, kLotHalf - 0.3, 0}, Grid::Free);
        }

    // ---- the green lots, then the street furniture.
    for (int i = 0; i < kBlocks; ++i)
        for (int k = 0; k < kBlocks; ++k) {
            BlockKind kind = KindOf(i, k);
            if (kind == BlockKind::Park) Park(city, i, k);
            if (kind == BlockKind::Plaza) Courtyard(city, i, k);
        }
    for (int i = 0; i < kBlocks; ++i)
        for (int k = 0; k < kBlocks; ++k) Sidewalk(city, i, k, (i + k) % 2 ? 0x5u : 0xAu);

    // ---- people on the sidewalks.
    for (size_t n = 0; n < graphs.people.nodes.size(); n += 6) city.HumanSpawn(graphs.people.nodes[n].p);
    city.RoadUsers(schema::kRoadUsersTemplateNewYork);

    // ---- buildings: as many of each tier as the size ladder asks for.
    std::vector<sim::Food> small = city.SimFoods();
    AddTrafficToSim(small, graphs, city.HumanSpawns(), true);
    const LevelTable& L = catalog.Levels();
    const int lastTier = L.Rows() - 2;
    auto styleOf = [&](int tier) -> std::string {
        if (tier >= lastTier) return "spire";
        if (tier >= 15) return "tower";
        if (tier >= 13) return "slab";
        if (tier >= 10) return "block";
        return "rowhouse";
    };
    std::vector<double> pointsOfTier(static_cast<size_t>(lastTier) + 1, 1);
    for (int t = 5; t <= lastTier; ++t) pointsOfTier[static_cast<size_t>(t)] = catalog.Building(styleOf(t), t, 0).EatPoint();
    LadderPlan plan = PlanLadder(L, small, 5, lastTier, 3, 2, 0.95, pointsOfTier);

    struct Want {
        int tier;
        int family;
    };
    std::vector<Want> wants;
    for (int t = lastTier; t >= 5; --t)
        for (int n = 0; n < plan.count[static_cast<size_t>(t)]; ++n) wants.push_back({t, static_cast<int>(city.rng.Next() % 5)});
    // Lots by their distance from the nearest slime start: the biggest buildings go as far out as
    // there is room, the small ones end up near the starts.
    std::vector<std::pair<int, int>> lots;
    for (int i = 0; i < kBlocks; ++i)
        for (int k = 0; k < kBlocks; ++k)
            if (KindOf(i, k) != BlockKind::Park) lots.emplace_back(i, k);
    auto fromStarts = [&](const std::pair<int, int>& lot) {
        double d = 1e9;
        for (const P2& p : city.SlimeSpawns()) d = std::min(d, Dist(p, BlockCentre(lot.first, lot.second)));
        return d;
    };
    std::stable_sort(lots.begin(), lots.end(), [&](auto a, auto b) { return fromStarts(a) > fromStarts(b); });
    int unplaced = 0;
    std::map<int, int> placedByTier;
    for (const Want& w : wants) {
        const FoodTemplate& t = catalog.Building(styleOf(w.tier), w.tier, w.family);
        bool ok = false;
        for (size_t li = 0; li < lots.size() && !ok; ++li) {
            auto [i, k] = lots[li];
            const P2 c = BlockCentre(i, k);
            ok = city.PlaceInRect(BlockGroup(i, k) + "/Buildings", t, c - P2(kLotHalf, kLotHalf), c + P2(kLotHalf, kLotHalf), 0.5);
        }
        if (ok) placedByTier[w.tier]++;
        else ++unplaced;
    }
    for (auto [i, k] : lots) city.Flat(BlockGroup(i, k), "Court", mat::kPlaza, BlockCentre(i, k), 2 * kLotHalf, 2 * kLotHalf, 0, 0.03);

    CityOutput out;
    out.sceneName = "NewYork";
    out.rootName = schema::kCityRoot;
    out.root = city.Build();
    out.navigation = NavigationSettings();
    out.render = RenderSettings(90, 260);
    out.battleRoot = BattleRoot(kHalf);
    out.foods = city.SimFoods();
    AddTrafficToSim(out.foods, graphs, city.HumanSpawns(), true);
    out.slimeSpawns = city.SlimeSpawns();
    char line[200];
    std::snprintf(line, sizeof line,
                  "NewYork: %d objects, %zu foods (%zu people, %d cars), %zu slime starts; car graph %zu nodes, people graph %zu nodes\n",
                  city.Objects(), out.foods.size(), city.HumanSpawns().size(), graphs.carStarts, out.slimeSpawns.size(),
                  graphs.cars.nodes.size(), graphs.people.nodes.size());
    out.summary = line;
    for (int t = 5; t <= lastTier; ++t) {
        std::snprintf(line, sizeof line, "  tier %2d (%s, eaten size %.2f, %g points): %d planned, %d placed\n", t,
                      styleOf(t).c_str(), catalog.Building(styleOf(t), t, 0).EatenSize(), pointsOfTier[static_cast<size_t>(t)],
                      plan.count[static_cast<size_t>(t)], placedByTier[t]);
        out.summary += line;
    }
    if (unplaced) out.summary += "  UNPLACED buildings: " + std::to_string(unplaced) + "\n";
    return out;
}

}  // namespace citygen
