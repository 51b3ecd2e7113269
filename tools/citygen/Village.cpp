// "Village": one- and two-storey houses with pitched roofs, gardens and fences, barns, silos and a
// windmill along winding lanes, a green in the middle, the church and the water tower as the
// last bites, and few cars.
//
// Layout: the green (radius 19.5) in the middle, a winding lane round it, five lanes winding out
// to a lane that rings the village at about 60 units. The green holds the start field (a
// cottage garden of cabbages, pumpkins and tall flowers with every slime start round it) and
// rings of ever bigger food outward (hay, crates, fences; poplars, apple trees, stalls, sheds,
// haystacks; bandstands and a clock tower). Between the two ring lanes the houses and farms the
// size ladder asks for go round the green clockwise from the north, smallest first, so a growing
// slime eats its way round the village. Fields lie outside the outer lane.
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
constexpr double kLane = 6;                            // two lanes of 3
constexpr double kGreen = 19.5;                        // radius of the green
constexpr double kHalf = 85;                           // ground extent
constexpr double kParkSlack = 1.7, kHouseSlack = 1.1;  // green: per level; houses: in total
constexpr double kGap = 0.4;                           // between houses
constexpr double kHouseReach = 48;  // houses stand this near the middle: a short round between them

double InnerRadius(double a) { return 24.5 + 1.2 * std::sin(3 * a + 0.7); }
double OuterRadius(double a) { return 68 + 3 * std::sin(2 * a + 1.3); }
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
    return {&c.Get("plants/cabbage"),    &c.Get("plants/flower_yellow"), &c.Get("plants/pumpkin"),
            &c.Get("plants/flower_red"), &c.Get("plants/cabbage"),       &c.Get("plants/flower_white")};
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
        net.AddRoad(inner[k], outer[k], Spoke(k), kLane, k == 2, false);
        const double b0 = a0 + 0.1 * (k % 2 ? 1 : -1), b1 = a1 + 0.1 * (n % 2 ? 1 : -1);
        net.AddRoad(outer[k], outer[n], Arc(b0, b1, OuterRadius, Rad(5)), kLane, false, false);
    }
    Graphs graphs = BuildGraphs(net);
    city.Roads(graphs, true);

    // ---- ground: fields outside, the green, the lanes; what may be built on.
    city.grid.Mark(Footprint{{0, 0}, kHalf, kHalf, 0}, Grid::Keep);
    for (double x = -kHalf + 0.25; x < kHalf; x += 0.5)
        for (double z = -kHalf + 0.25; z < kHalf; z += 0.5) {
            const double a = std::atan2(x, z), r = std::hypot(x, z);
            if (r > InnerRadius(a) + 3.5 && r < OuterRadius(a) - 3.5)
                city.grid.Mark(Footprint{{x, z}, 0.2, 0.2, 0}, Grid::Free);
        }
    for (int f = 0; f < 10; ++f) {
        const double a = Rad(f * 36.0 + 9);
        const P2 c = Polar(a, 78 + 1.0 * (f % 3));
        city.Flat("Fields", "Field", f % 2 ? mat::kField : mat::kHay, c, 22, 9, Deg(a), 0.02);
        for (int row = -3; row <= 3; ++row)
            city.Flat("Fields", "Furrow", mat::kSoil, c + Forward(Deg(a)) * (row * 1.2), 21, 0.3, Deg(a), 0.025);
    }
    city.Disc("Green", "Lawn", mat::kGrassDark, {0, 0}, 2 * kGreen + 2, 0.02);
    city.Disc("Green", "Square", mat::kPlaza, {0, 0}, 13.4, 0.03);
    for (const RoadNet::Road& r : net.roads) {
        city.Strip("Lanes", "Lane", mat::kDirt, r.path, kLane + 0.6, 0.012);
        city.Strip("Lanes", "Verge", mat::kPath, OffsetPath(r.path, kLane / 2 + 0.9), 1.4, 0.01, false);
        city.Strip("Lanes", "Verge", mat::kPath, OffsetPath(r.path, -kLane / 2 - 0.9), 1.4, 0.01, false);
        for (size_t i = 1; i < r.path.size(); ++i) {
            P2 a = r.path[i - 1], b = r.path[i];
            city.grid.Mark(Footprint{Lerp(a, b, 0.5), kLane / 2 + 1.5, Dist(a, b) / 2 + 0.5, YawOf(b - a)}, Grid::Road);
        }
    }
    for (const P2& j : net.junctions) city.Disc("Lanes", "Crossing", mat::kDirt, j, kLane + 3, 0.013);
    city.Disc("Green", "Pond", mat::kWater, Polar(Rad(200), 40), 9, 0.03);
    city.grid.Mark(Footprint{Polar(Rad(200), 40), 5, 5, 0}, Grid::Water);

    // ---- people on the verges, a few cars on the lanes.
    for (const P2& p : NearTheMiddle(graphs.people, 3, 4)) city.HumanSpawn(p);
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
    // Mostly poplars: many points on little ground, so a small, slow slime still grows fast.
    const FoodTemplate *p5a = &catalog.Building("poplar", 5, 0), *p5b = &catalog.Building("poplar", 5, 1);
    const FoodTemplate *p6a = &catalog.Building("poplar", 6, 0), *p6b = &catalog.Building("poplar", 6, 1);
    const FoodTemplate *p7a = &catalog.Building("poplar", 7, 0), *p7b = &catalog.Building("poplar", 7, 1);
    const FoodTemplate *p8a = &catalog.Building("poplar", 8, 0), *p8b = &catalog.Building("poplar", 8, 1);
    const FoodTemplate *p9a = &catalog.Building("poplar", 9, 0), *p9b = &catalog.Building("poplar", 9, 1);
    const std::vector<std::vector<const FoodTemplate*>> greenKinds = {
        {p5a, &catalog.Get("plants/tree_small"), p5b, p5a},
        {p6b, &catalog.Get("plants/tree_apple"), p6a, &catalog.Get("village/stall_red"), p6b,
         &catalog.Get("plants/tree_pine"), p6a, &catalog.Get("village/stall_blue")},
        {&catalog.Get("village/haystack"), p7a, p7b, &catalog.Get("village/shed"), p7a, p7b},
        {p8b, &catalog.Building("pavilion", 8, 2), p8a, p8b, &catalog.Building("clocktower", 8, 1), p8a},
        {p9a, &catalog.Building("pavilion", 9, 4), p9b, p9a, p9b}};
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
    const char* smalls[] = {"village/haybale",     "village/crate",     "village/milkcan",   "street/bench",
                            "village/fence_white", "village/cart",      "village/scarecrow", "village/haybale",
                            "plants/bush",         "village/fence_wood"};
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
            if (r <= kGreen - 1)
                order.push_back({std::round(r * 4) * 1000 + std::fmod(Deg(std::atan2(x, z)) + 360, 360), P2(x, z)});
        }
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<P2> greenSpots;
    for (const auto& [k, p] : order) greenSpots.push_back(p);
    // Spots inside the green are free for the rings (the rest of the grid keeps them out).
    for (const P2& p : greenSpots)
        if (city.grid.At(p) == Grid::Keep && Dist(p, {0, 0}) > 7.2)
            city.grid.Mark(Footprint{p, 0.2, 0.2, 0}, Grid::Free);
    for (int i = 0; i < 10; ++i) city.grid.Mark(Footprint{Forward(i * 36.0 + 18) * 5.4, 0.8, 0.8, 0}, Grid::Keep);
    Rng yawRng(0x9A3ull);
    std::vector<size_t> spill = city.PackSpots(
        g, rings, greenSpots, [&](const P2& p) { return YawOf(p) + 180 + yawRng.Int(-1, 1) * 20; }, 0.25);

    // ---- houses and farms between the rings, round the green clockwise from the north.
    LadderPlan houses = PlanLadderTotal(L, small, 10, lastTier, 2, 3, kHouseSlack, pointsOfTier);
    std::vector<const FoodTemplate*> buildings;
    std::vector<int> tiers;
    for (size_t i : spill) buildings.push_back(rings[i]), tiers.push_back(L.LevelToEat(rings[i]->EatenSize()));
    for (int t = 10; t < lastTier; ++t)
        for (int n = 0; n < houses.count[static_cast<size_t>(t)]; ++n) {
            // Rows of tall poplars between the houses of the middle sizes: the village's houses are
            // low, the poplars keep the points dense enough for a quick round.
            const bool poplar = t <= 14 && n % 2 == 1;
            buildings.push_back(
                &catalog.Building(poplar ? "poplar" : styleOf(t), t, static_cast<int>(city.rng.Next() % 5)));
            tiers.push_back(t);
        }
    // The last bites, the church and the water tower, stand at the end of the round.
    std::vector<const FoodTemplate*> landmarks;
    for (int n = 0; n < houses.count[static_cast<size_t>(lastTier)]; ++n)
        landmarks.push_back(&catalog.Building(n % 2 ? "watertower" : "church", lastTier, n % 2 ? 3 : 0));
    // The sectors between the spokes, clockwise from the north-north-east, each on its own square
    // grid (radial and across), in rows across the sector from its first spoke to its last.
    std::vector<std::vector<P2>> sectors(kSpokes);
    for (int k = 0; k < kSpokes; ++k) {
        const double mid = SpokeAngle(k) + Rad(36);
        const P2 u = Polar(mid, 1), v = Polar(mid + Rad(90), 1);
        for (double t = -45; t <= 45; t += 0.5)
            for (double r = 20; r <= 75; r += 0.5) {
                const P2 p = u * r + v * t;
                const double a = std::atan2(p.x, p.z), rr = p.Length();
                double da = std::fmod(a - SpokeAngle(k) + 4 * kPi, 2 * kPi);
                if (da <= 0 || da >= Rad(72) || rr < InnerRadius(a) + 3.5 || rr > std::min(OuterRadius(a) - 3.5, kHouseReach))
                    continue;
                if (city.grid.At(p) == Grid::Free) sectors[static_cast<size_t>(k)].push_back(p);
            }
    }
    // Fronts toward the nearest lane, square to the sector's own grid so neighbours line up.
    auto facing = [&](const P2& p) {
        P2 best;
        double bestD = 1e30;
        for (const RoadNet::Road& r : net.roads)
            for (const P2& q : r.path)
                if (double d = Dist(p, q); d < bestD) bestD = d, best = q;
        const double a = std::fmod(Deg(std::atan2(p.x, p.z)) - 18 + 720, 360.0);
        const double grid = 18 + 72 * std::floor(a / 72) + 36;  // the sector's middle
        const double toLane = YawOf(best - p);
        // Square to the sector; toward the green or away from it (whichever lane is nearer), so
        // neighbours share their sides.
        const double turn = std::round((toLane - grid) / 90) * 90;
        return grid + (std::fmod(std::fabs(turn), 180.0) < 1 ? turn : 180.0);
    };
    int placedByTierLast = 0;
    std::vector<P2> lastSpots(sectors.back().rbegin(), sectors.back().rend());
    const size_t landmarksMissing = city.PackSpots("Houses", landmarks, lastSpots, facing, 1.0).size();
    for (size_t i = 0; i < landmarks.size() - landmarksMissing; ++i) placedByTierLast++;
    for (auto& sec : sectors) std::erase_if(sec, [&](const P2& p) { return city.grid.At(p) != Grid::Free; });
    // Spread evenly: every sector is filled to the same share of its ground.
    double want = 0, have = 0;
    for (const FoodTemplate* b : buildings) want += (b->w + kGap) * (b->d + kGap);
    for (const auto& sec : sectors) have += static_cast<double>(sec.size()) * 0.25;
    std::vector<int> where = city.PackRegions(buildings, sectors, std::vector<std::string>(kSpokes, "Houses"), facing,
                                              kGap, std::min(0.8, want / have * 1.02));
    std::vector<size_t> unplacedList;
    for (size_t i = 0; i < where.size(); ++i)
        if (where[i] < 0) unplacedList.push_back(i);
    for (size_t i = 0; i < landmarksMissing; ++i) unplacedList.push_back(buildings.size() + i);
    std::map<int, int> placedByTier;
    for (size_t b = 0; b < buildings.size(); ++b)
        if (where[b] >= 0) placedByTier[tiers[b]]++;
    placedByTier[lastTier] = placedByTierLast;
    // Fences along the inner lane in front of the first houses, trees where there is room.
    int fences = 0;
    for (int k = 0; k < kSpokes; ++k) {
        const double a0 = SpokeAngle(k) + Rad(14), a1 = SpokeAngle(k) + Rad(58);
        for (double a = a0; a < a1 && fences < 40; a += Rad(5.2)) {
            const P2 p = Polar(a, InnerRadius(a) + 4.6);
            if (city.PlaceFood("Houses/Fences", catalog.Get(k % 2 ? "village/fence_white" : "village/fence_wood"), p,
                               Deg(a) + 90, true, 0.05))
                ++fences;
        }
    }

    CityOutput out = BattleCityOutput("Village", city, graphs, kHalf);
    char line[200];
    for (int t = 10; t <= lastTier; ++t) {
        const FoodTemplate& b = t == lastTier ? catalog.Building("church", t, 0) : catalog.Building(styleOf(t), t, 0);
        std::snprintf(line, sizeof line,
                      "  tier %2d %-8s %5.2f x %5.2f x %5.2f, eaten size %5.2f, %3g points: %d planned, %d placed\n", t,
                      t == lastTier ? "church" : styleOf(t).c_str(), b.w, b.h, b.d, b.EatenSize(),
                      pointsOfTier[static_cast<size_t>(t)], houses.count[static_cast<size_t>(t)], placedByTier[t]);
        out.summary += line;
    }
    std::snprintf(line, sizeof line,
                  "  houses and farms cover %.0f of %.0f square units between the ring lanes (%.0f %%)\n", want, have,
                  want / have * 100);
    out.summary += line;
    if (!unplacedList.empty()) out.summary += "  UNPLACED buildings: " + std::to_string(unplacedList.size()) + "\n";
    return out;
}

}  // namespace citygen
