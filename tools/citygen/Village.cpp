// "Village": one- and two-storey houses with pitched roofs, gardens and fences, barns, silos and a
// windmill along winding lanes, a green in the middle, the church and the water tower as the
// last bites, and few cars.
//
// Layout: the green (radius 17) in the middle, a winding lane round it, five lanes winding out
// to a lane that rings the village at about 60 units. The green holds the start field (a
// cottage garden of cabbages, pumpkins and tall flowers with every slime start round it) and
// rings of ever bigger food outward (hay, crates, fences; poplars, apple trees, stalls, sheds,
// haystacks; bandstands and a clock tower). Between the two ring lanes the houses and farms the
// size ladder asks for are packed going round the green, smallest first, so a growing slime
// eats its way round the village. Fields lie outside the outer lane.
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

constexpr int kSpokes = 5;
constexpr double kLane = 6;                             // two lanes of 3
constexpr double kGreen = 16.5;                         // radius of the green
constexpr double kHalf = 74;                            // ground extent
constexpr double kParkSlack = 2.0, kHouseSlack = 1.15;  // green: per level; houses: in total

double InnerRadius(double a) { return 21.5 + 1.2 * std::sin(3 * a + 0.7); }
double OuterRadius(double a) { return 60 + 3 * std::sin(2 * a + 1.3); }
P2 Polar(double a, double r) { return {std::sin(a) * r, std::cos(a) * r}; }  // a from +z toward +x
double SpokeAngle(int k) { return Rad(18 + 72.0 * k); }

std::vector<P2> Arc(double a0, double a1, double (*radius)(double), double step) {
    std::vector<P2> p;
    const int n = std::max(2, static_cast<int>(std::ceil(std::fabs(a1 - a0) / step)));
    for (int i = 1; i < n; ++i) {
        double a = a0 + (a1 - a0) * i / n;
        p.push_back(Polar(a, radius(a)));
    }
    return p;
}

// A spoke from the inner ring out: it bends a little to one side and back.
std::vector<P2> Spoke(int k) {
    const double a = SpokeAngle(k), r0 = InnerRadius(a), r1 = OuterRadius(a + 0.1 * (k % 2 ? 1 : -1));
    std::vector<P2> p;
    for (int i = 1; i < 8; ++i) {
        double t = i / 8.0, r = r0 + (r1 - r0) * t;
        p.push_back(Polar(a + (k % 2 ? 1 : -1) * 0.1 * std::sin(t * kPi) + 0.1 * t * (k % 2 ? 1 : -1), r));
    }
    return p;
}

std::vector<const FoodTemplate*> GardenKinds(Catalog& c) {
    return {&c.Get("plants/cabbage"), &c.Get("plants/flower_yellow"), &c.Get("plants/pumpkin"), &c.Get("plants/flower_red"),
            &c.Get("plants/cabbage"), &c.Get("plants/flower_white")};
}

}  // namespace

CityOutput BuildVillage(Catalog& catalog) {
    City city(schema::kCityRoot, catalog, 0x56494Cull, kHalf, kHalf);
    city.Floor(mat::kGrass, 2);
    city.Sun(50, 120);
    const LevelTable& L = catalog.Levels();

    // ---- lanes
    RoadNet net;
    net.sidewalkOffset = 0.9;
    net.walkRadius = 0.4;
    int inner[kSpokes], outer[kSpokes];
    for (int k = 0; k < kSpokes; ++k) {
        const double a = SpokeAngle(k);
        inner[k] = net.AddJunction(Polar(a, InnerRadius(a)));
        const double b = a + 0.1 * (k % 2 ? 1 : -1);
        outer[k] = net.AddJunction(Polar(b, OuterRadius(b)));
    }
    for (int k = 0; k < kSpokes; ++k) {
        const int n = (k + 1) % kSpokes;
        const double a0 = SpokeAngle(k), a1 = SpokeAngle(k) + Rad(72);
        net.AddRoad(inner[k], inner[n], Arc(a0, a1, InnerRadius, Rad(7)), kLane, false, false);
        net.AddRoad(inner[k], outer[k], Spoke(k), kLane, true, k == 2);
        const double b0 = a0 + 0.1 * (k % 2 ? 1 : -1), b1 = a1 + 0.1 * (n % 2 ? 1 : -1);
        net.AddRoad(outer[k], outer[n], Arc(b0, b1, OuterRadius, Rad(4)), kLane, false, k == 0);
    }
    Graphs graphs = BuildGraphs(net);
    city.Roads(graphs, true);

    // ---- ground: fields outside, the green, the lanes; what may be built on.
    city.grid.Mark(Footprint{{0, 0}, kHalf, kHalf, 0}, Grid::Keep);
    for (double x = -kHalf + 0.25; x < kHalf; x += 0.5)
        for (double z = -kHalf + 0.25; z < kHalf; z += 0.5) {
            const double a = std::atan2(x, z), r = std::hypot(x, z);
            if (r > InnerRadius(a) + 4.5 && r < OuterRadius(a) - 4.5)
                city.grid.Mark(Footprint{{x, z}, 0.2, 0.2, 0}, Grid::Free);
        }
    for (int f = 0; f < 10; ++f) {
        const double a = Rad(f * 36.0 + 9);
        const P2 c = Polar(a, 67 + 2 * (f % 3));
        city.Flat("Fields", "Field", f % 2 ? mat::kField : mat::kHay, c, 22, 9, Deg(a), 0.02);
        for (int row = -3; row <= 3; ++row)
            city.Flat("Fields", "Furrow", mat::kSoil, c + Forward(Deg(a)) * (row * 1.2), 21, 0.3, Deg(a), 0.025);
    }
    city.Disc("Green", "Lawn", mat::kGrassDark, {0, 0}, 2 * kGreen + 2, 0.02);
    city.Disc("Green", "Square", mat::kPlaza, {0, 0}, 13.4, 0.03);
    for (const RoadNet::Road& r : net.roads) {
        city.Strip("Lanes", "Lane", mat::kDirt, r.path, kLane + 0.6, 0.012);
        city.Strip("Lanes", "Verge", mat::kPath, OffsetPath(r.path, kLane / 2 + 0.9), 1.4, 0.01, true);
        city.Strip("Lanes", "Verge", mat::kPath, OffsetPath(r.path, -kLane / 2 - 0.9), 1.4, 0.01, true);
        for (size_t i = 1; i < r.path.size(); ++i) {
            P2 a = r.path[i - 1], b = r.path[i];
            city.grid.Mark(Footprint{Lerp(a, b, 0.5), kLane / 2 + 2.2, Dist(a, b) / 2 + 1.5, YawOf(b - a)}, Grid::Road);
        }
    }
    for (const P2& j : net.junctions) city.Disc("Lanes", "Crossing", mat::kDirt, j, kLane + 3, 0.013);
    city.Disc("Green", "Pond", mat::kWater, Polar(Rad(200), 40), 9, 0.03);
    city.grid.Mark(Footprint{Polar(Rad(200), 40), 5, 5, 0}, Grid::Water);

    // ---- people on the verges, a few cars on the lanes.
    for (size_t n = 0; n < graphs.people.nodes.size(); n += 8) city.HumanSpawn(graphs.people.nodes[n].p);
    city.RoadUsers(schema::kRoadUsersTemplateVillage);

    // ---- the size ladder.
    const int lastTier = L.Rows() - 2;
    auto styleOf = [&](int tier) -> std::string {
        if (tier >= 17) return "windmill";
        if (tier == 16) return "silo";
        if (tier == 15) return "hall";
        if (tier == 14) return "barn";
        if (tier >= 12) return "house2";
        return "cottage";
    };
    const std::vector<std::vector<const FoodTemplate*>> greenKinds = {
        {&catalog.Building("poplar", 5, 0), &catalog.Get("plants/tree_small"), &catalog.Building("poplar", 5, 1)},
        {&catalog.Building("poplar", 6, 1), &catalog.Get("plants/tree_apple"), &catalog.Get("village/stall_red"),
         &catalog.Building("poplar", 6, 0), &catalog.Get("village/tractor"), &catalog.Get("village/stall_blue"),
         &catalog.Get("plants/tree_pine"), &catalog.Get("village/stall_yellow")},
        {&catalog.Get("village/haystack"), &catalog.Building("poplar", 7, 0), &catalog.Get("village/shed"),
         &catalog.Building("poplar", 7, 1), &catalog.Get("plants/tree_big")},
        {&catalog.Building("poplar", 8, 1), &catalog.Building("pavilion", 8, 2), &catalog.Building("poplar", 8, 0),
         &catalog.Building("clocktower", 8, 1)},
        {&catalog.Building("poplar", 9, 0), &catalog.Building("pavilion", 9, 4), &catalog.Building("poplar", 9, 1)}};
    std::vector<double> pointsOfTier(static_cast<size_t>(lastTier) + 1, 1);
    for (int t = 5; t <= lastTier; ++t)
        pointsOfTier[static_cast<size_t>(t)] =
            t <= 9 ? greenKinds[static_cast<size_t>(t - 5)][0]->EatPoint()
                   : (t == lastTier ? catalog.Building("church", t, 0) : catalog.Building(styleOf(t), t, 0)).EatPoint();

    // ---- the green: the start field, the starts round it, then the rings.
    const std::string g = "Green";
    city.Bed(g, GardenKinds(catalog), {0, 0}, 11, 11, 0.62, 0, mat::kSoil);
    for (int i = 0; i < 10; ++i) {
        P2 p = Forward(i * 36.0 + 18) * 5.4;
        city.SlimeSpawn(p);
        city.grid.Mark(Footprint{p, 0.8, 0.8, 0}, Grid::Keep);
    }
    std::vector<sim::Food> small = city.SimFoods();
    AddTrafficToSim(small, graphs, city.HumanSpawns(), true);
    LadderPlan plan = PlanLadder(L, small, 5, 10, 0, 2, kParkSlack, pointsOfTier);
    std::vector<const FoodTemplate*> rings;
    const char* smalls[] = {"village/haybale", "village/crate", "village/milkcan", "street/bench", "village/fence_white",
                            "village/cart",    "village/scarecrow", "village/haybale", "plants/bush", "village/fence_wood"};
    for (int i = 0; i < 14; ++i) rings.push_back(&catalog.Get(smalls[i % 10]));
    for (int t = 5; t < 10; ++t)
        for (int n = 0; n < plan.count[static_cast<size_t>(t)]; ++n) {
            const auto& kinds = greenKinds[static_cast<size_t>(t - 5)];
            const FoodTemplate* k = kinds[static_cast<size_t>(n) % kinds.size()];
            rings.push_back(k);
            small.push_back({0, 0, 0, 0, 0, 1, k->EatenSize(), k->EatPoint(), 1});
        }
    // The green is a disc: spots inside it, nearest the middle first.
    std::vector<std::pair<double, P2>> order;
    for (double x = -kGreen; x <= kGreen; x += 0.5)
        for (double z = -kGreen; z <= kGreen; z += 0.5) {
            const double r = std::hypot(x, z);
            if (r <= kGreen - 1) order.push_back({std::round(r * 4) * 1000 + std::fmod(Deg(std::atan2(x, z)) + 360, 360), P2(x, z)});
        }
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<P2> greenSpots;
    for (const auto& [k, p] : order) greenSpots.push_back(p);
    // Spots inside the green are free for the rings (the rest of the grid keeps them out).
    for (const P2& p : greenSpots)
        if (city.grid.At(p) == Grid::Keep && Dist(p, {0, 0}) > 7.2) city.grid.Mark(Footprint{p, 0.2, 0.2, 0}, Grid::Free);
    for (int i = 0; i < 10; ++i) city.grid.Mark(Footprint{Forward(i * 36.0 + 18) * 5.4, 0.8, 0.8, 0}, Grid::Keep);
    Rng yawRng(0x9A3ull);
    std::vector<size_t> spill = city.PackSpots(g, rings, greenSpots, [&](const P2& p) { return YawOf(p) + 180 + yawRng.Int(-1, 1) * 20; }, 0.25);

    // ---- houses and farms between the rings, round the green clockwise from the north.
    LadderPlan houses = PlanLadderTotal(L, small, 10, lastTier, 2, 3, kHouseSlack, pointsOfTier);
    std::vector<const FoodTemplate*> buildings;
    std::vector<int> tiers;
    for (size_t i : spill) buildings.push_back(rings[i]), tiers.push_back(L.LevelToEat(rings[i]->EatenSize()));
    for (int t = 10; t <= lastTier; ++t)
        for (int n = 0; n < houses.count[static_cast<size_t>(t)]; ++n) {
            const int family = static_cast<int>(city.rng.Next() % 5);
            if (t == lastTier) buildings.push_back(&catalog.Building(n % 2 ? "watertower" : "church", t, family));
            else buildings.push_back(&catalog.Building(styleOf(t), t, family));
            tiers.push_back(t);
        }
    std::vector<std::pair<double, P2>> around;
    for (double x = -kHalf + 0.5; x < kHalf; x += 1.0)
        for (double z = -kHalf + 0.5; z < kHalf; z += 1.0) {
            const double a = std::atan2(x, z), r = std::hypot(x, z);
            if (r < InnerRadius(a) + 4 || r > OuterRadius(a) - 4) continue;
            const double turn = std::fmod(Deg(a) + 360 - 10, 360);  // clockwise from just east of north
            around.push_back({std::round(turn) * 1000 + r, P2(x, z)});
        }
    std::stable_sort(around.begin(), around.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<P2> spots;
    for (const auto& [k, p] : around) spots.push_back(p);
    // Fronts toward the nearest lane.
    auto facing = [&](const P2& p) {
        P2 best;
        double bestD = 1e30;
        for (const RoadNet::Road& r : net.roads)
            for (const P2& q : r.path)
                if (double d = Dist(p, q); d < bestD) bestD = d, best = q;
        return std::round(YawOf(best - p) / 15) * 15;
    };
    std::vector<size_t> unplacedList = city.PackSpots("Houses", buildings, spots, facing, 0.6);
    std::map<int, int> placedByTier;
    std::vector<char> missing(buildings.size(), 0);
    for (size_t i : unplacedList) missing[i] = 1;
    for (size_t b = 0; b < buildings.size(); ++b)
        if (!missing[b]) placedByTier[tiers[b]]++;
    // Fences along the inner lane in front of the first houses, trees where there is room.
    int fences = 0;
    for (int k = 0; k < kSpokes; ++k) {
        const double a0 = SpokeAngle(k) + Rad(14), a1 = SpokeAngle(k) + Rad(58);
        for (double a = a0; a < a1 && fences < 40; a += Rad(5.2)) {
            const P2 p = Polar(a, InnerRadius(a) + 4.6);
            if (city.PlaceFood("Houses/Fences", catalog.Get(k % 2 ? "village/fence_white" : "village/fence_wood"), p, Deg(a) + 90,
                               true, 0.05))
                ++fences;
        }
    }

    CityOutput out;
    out.sceneName = "Village";
    out.rootName = schema::kCityRoot;
    out.root = city.Build();
    out.navigation = NavigationSettings();
    out.render = RenderSettings(90, 260);
    out.battleRoot = BattleRoot(kHalf);
    out.foods = city.SimFoods();
    AddTrafficToSim(out.foods, graphs, city.HumanSpawns(), true);
    out.traffic = SimTraffic(graphs);
    out.slimeSpawns = city.SlimeSpawns();
    char line[200];
    std::snprintf(line, sizeof line,
                  "Village: %d objects, %zu foods (%zu people, %d cars), %zu slime starts; car graph %zu nodes, people graph %zu nodes\n",
                  city.Objects(), out.foods.size(), city.HumanSpawns().size(), graphs.carStarts, out.slimeSpawns.size(),
                  graphs.cars.nodes.size(), graphs.people.nodes.size());
    out.summary = line;
    for (int t = 10; t <= lastTier; ++t) {
        const FoodTemplate& b = t == lastTier ? catalog.Building("church", t, 0) : catalog.Building(styleOf(t), t, 0);
        std::snprintf(line, sizeof line, "  tier %2d %-8s %5.2f x %5.2f x %5.2f, eaten size %5.2f, %3g points: %d planned, %d placed\n", t,
                      t == lastTier ? "church" : styleOf(t).c_str(), b.w, b.h, b.d, b.EatenSize(),
                      pointsOfTier[static_cast<size_t>(t)], houses.count[static_cast<size_t>(t)], placedByTier[t]);
        out.summary += line;
    }
    if (!unplacedList.empty()) out.summary += "  UNPLACED buildings: " + std::to_string(unplacedList.size()) + "\n";
    return out;
}

}  // namespace citygen
