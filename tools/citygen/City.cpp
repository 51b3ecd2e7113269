/*
 * Builds one city as a tree of JSON scene objects, alongside a grid of occupied cells and a list
 * of foods for the eating estimate. The packing methods turn rectangles, spot lists and regions
 * into single tries of PlaceFood, which tests and marks the grid, then writes the object and its
 * simulated twin. Ground shapes, roads, spawn points and light go straight into the tree without
 * touching the grid. Build finally folds the tree into one JSON value. Random draws share one
 * seeded generator, so the order of placement calls is part of the result.
 */
#include "tools/citygen/City.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "tools/citygen/Schema.h"

namespace citygen {

namespace s = schema;

// The city is centred on the origin, so hx and hz are half its sides. The packing loops below step
// by the same 0.5 that the grid gets here; change them together.
City::City(std::string rootName, Catalog& cat, uint64_t seed, double hx, double hz)
    : catalog(cat), rng(seed), grid(-hx, -hz, hx, hz, 0.5), halfX(hx), halfZ(hz) {
    root.object = Json{{s::kName, std::move(rootName)}};
}

// Walks the path name by name and creates each missing group, so callers need not declare groups
// first. An empty path gives the root. Items are not searched, so a placed object with a matching
// name is not entered.
City::Node* City::Find(const std::string& path) {
    Node* n = &root;
    size_t start = 0;
    while (start < path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        Node* next = nullptr;
        for (auto& g : n->groups)
            if (g->object[s::kName] == part) next = g.get();
        if (!next) {
            // Nodes sit behind pointers, so a reference handed out by Group survives when this
            // vector grows.
            n->groups.push_back(std::make_unique<Node>());
            next = n->groups.back().get();
            next->object = Json{{s::kName, part}};
            ++objectCount;
        }
        n = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return n;
}

Json& City::Group(const std::string& path) { return Find(path)->object; }

void City::AddObject(const std::string& group, Json object) {
    Find(group)->items.push_back(std::move(object));
    ++objectCount;
}

// The counter runs per base name across the whole city, not per group, so a template used in
// several groups keeps distinct names.
std::string City::NextName(const std::string& base) { return base + "_" + std::to_string(names[base]++); }

// A refusal returns before any name or count is used up, so the packers can probe many spots
// without side effects. With `check` off the grid is neither tested nor marked, and keeping the
// area clear is left to the caller.
bool City::PlaceFood(const std::string& group, const FoodTemplate& t, const P2& p, double yaw, bool check, double gap,
                     unsigned allowed) {
    Footprint f{p, t.w / 2, t.d / 2, yaw};
    if (check) {
        // The gap widens the tested footprint but not the marked one, so two neighbours stand one
        // gap apart, not two.
        if (!grid.IsFree(f.Grown(gap), allowed)) return false;
        grid.Mark(f, Grid::Solid);
    }
    const std::string shortName = t.path.substr(t.path.rfind('/') + 1);
    Json o{{s::kName, NextName(shortName)}, {s::kTemplate, t.path}, {s::kPosition, Vec(p.x, t.pivotY, p.z)}};
    // fmod keeps the sign, so -90 stays -90 here and becomes 270 below. A yaw of 0 or 360 ends at
    // 0 and writes no rotation.
    double y = std::fmod(yaw, 360.0);
    if (y < 0) y += 360;
    if (std::fabs(y) > 1e-6) o[s::kRotation] = Vec(0, y, 0);
    // Food that is not edible overrides the template's food layer and stays out of simFoods, but
    // is still counted.
    if (!edible) o[s::kLayer] = s::kLayerDefault;
    AddObject(group, std::move(o));
    counts[t.path]++;
    if (edible) {
        sim::Food sf;
        sf.x = p.x, sf.z = p.z, sf.halfX = t.w / 2, sf.halfZ = t.d / 2, sf.yaw = yaw, sf.height = t.h;
        sf.eatenSize = t.EatenSize();
        sf.points = t.EatPoint();
        sf.digest = t.DigestSeconds();
        simFoods.push_back(sf);
    }
    return true;
}

// Tries positions flush with the rectangle's four sides, front outward, and only then the inside.
// It draws random numbers on each call, even one that fails, so an extra call shifts the layout
// that follows.
bool City::PlaceInRect(const std::string& group, const FoodTemplate& t, const P2& lo, const P2& hi, double gap) {
    // Sides: 0 faces +z, 1 faces +x, 2 faces -z, 3 faces -x.
    int order[4] = {0, 1, 2, 3};
    for (int i = 3; i > 0; --i) std::swap(order[i], order[rng.Int(0, i)]);
    const bool reverse = rng.Chance(0.5);
    for (int side : order) {
        const double yaw = side * 90.0;
        // A quarter turn swaps the sides: a 6 by 4 building facing +x takes 4 along x and 6 along
        // z, so ex is 2 and ez is 3.
        const bool turned = side % 2 == 1;
        const double ex = (turned ? t.d : t.w) / 2, ez = (turned ? t.w : t.d) / 2;
        if (lo.x + ex > hi.x - ex || lo.z + ez > hi.z - ez) continue;
        const double along0 = side % 2 == 0 ? lo.x + ex : lo.z + ez, along1 = side % 2 == 0 ? hi.x - ex : hi.z - ez;
        // For a side 20 long and a building 6 along it, the centre runs from 3 to 17, giving 28
        // steps and 29 tries.
        const int steps = static_cast<int>((along1 - along0) / 0.5);
        for (int k = 0; k <= steps; ++k) {
            double a = reverse ? along1 - 0.5 * k : along0 + 0.5 * k;
            P2 p;
            if (side == 0) p = {a, hi.z - ez};
            if (side == 2) p = {a, lo.z + ez};
            if (side == 1) p = {hi.x - ex, a};
            if (side == 3) p = {lo.x + ex, a};
            if (PlaceFood(group, t, p, yaw, true, gap)) return true;
        }
    }
    // Inside: any free spot, front toward +z or -z.
    const double ex = t.w / 2, ez = t.d / 2;
    for (double z = lo.z + ez; z <= hi.z - ez; z += 0.5)
        for (double x = lo.x + ex; x <= hi.x - ex; x += 0.5)
            if (PlaceFood(group, t, {x, z}, z > (lo.z + hi.z) / 2 ? 0 : 180, true, gap)) return true;
    return false;
}

// Fills the rectangles in order with buildings in order, so early buildings land in early
// rectangles where they fit. `rects` and `groups` run in parallel. Returns how many found no
// place; `placedAt` receives each building's rectangle index, or -1.
int City::PackInOrder(const std::vector<const FoodTemplate*>& buildings, const std::vector<std::pair<P2, P2>>& rects,
                      const std::vector<std::string>& groups, double gap, double share, std::vector<int>* placedAt) {
    std::vector<int> where(buildings.size(), -1);
    std::vector<size_t> carry;  // buildings waiting for a rectangle, in order
    size_t next = 0;
    for (size_t r = 0; r < rects.size(); ++r) {
        const auto& [lo, hi] = rects[r];
        // `share` limits the floor area planned for a rectangle, since packing never fills it
        // fully. A 20 by 10 rectangle at 0.8 gives 160; an 8 by 8 building with gap 1 costs 81, so
        // a second one no longer fits the budget.
        double room = (hi.x - lo.x) * (hi.z - lo.z) * share;
        std::vector<size_t> batch = carry;
        carry.clear();
        for (size_t b : batch) room -= (buildings[b]->w + gap) * (buildings[b]->d + gap);
        while (next < buildings.size()) {
            const double area = (buildings[next]->w + gap) * (buildings[next]->d + gap);
            // An empty batch takes the next building even over budget, so one oversized building
            // cannot block the queue. Stopping here rather than skipping ahead keeps the input
            // order.
            if (area > room && !batch.empty()) break;
            room -= area;
            batch.push_back(next++);
        }
        std::vector<size_t> bySize = batch;
        std::stable_sort(bySize.begin(), bySize.end(), [&](size_t a, size_t b) {
            return buildings[a]->w * buildings[a]->d > buildings[b]->w * buildings[b]->d;
        });
        // Large buildings go first, while the rectangle is still open; small ones can use what is
        // left.
        for (size_t b : bySize) {
            if (PlaceInRect(groups[r], *buildings[b], lo, hi, gap))
                where[b] = static_cast<int>(r);
            else
                carry.push_back(b);
        }
        // Failures were collected by size; sorting the indices brings back the input order for the
        // next rectangle.
        std::sort(carry.begin(), carry.end());
    }
    int missing = 0;
    for (int w : where) missing += w < 0 ? 1 : 0;
    // Anything still waiting: any rectangle with room.
    for (size_t b = 0; b < buildings.size(); ++b) {
        if (where[b] >= 0) continue;
        for (size_t r = 0; r < rects.size() && where[b] < 0; ++r)
            if (PlaceInRect(groups[r], *buildings[b], rects[r].first, rects[r].second, gap))
                where[b] = static_cast<int>(r), --missing;
    }
    if (placedAt) *placedAt = where;
    return missing;
}

// Places foods as near the centre as they fit, earlier foods first, and returns the indices of
// those that did not.
std::vector<size_t> City::PackRadial(const std::string& group, const std::vector<const FoodTemplate*>& foods,
                                     const P2& lo, const P2& hi, const P2& centre, double gap) {
    std::vector<std::pair<double, P2>> spots;
    for (double x = lo.x + 0.25; x < hi.x; x += 0.5)
        for (double z = lo.z + 0.25; z < hi.z; z += 0.5) {
            // Ties broken by angle, so equal rings fill the same way every run.
            double d = Dist(P2(x, z), centre), a = std::fmod(YawOf(P2(x, z) - centre) + 360.0, 360.0);
            // The key puts distance in quarter-unit rings ahead of the angle, which stays below
            // 1000. A distance of 3.1 at 90 degrees gives round(12.4) * 1000 + 90 = 12090.
            spots.push_back({std::round(d * 4) * 1000 + a, P2(x, z)});
        }
    std::stable_sort(spots.begin(), spots.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<size_t> missing;
    size_t first = 0;  // spots before this are taken or too close to the centre for anything
    for (size_t i = 0; i < foods.size(); ++i) {
        const FoodTemplate& t = *foods[i];
        const double yaw = rng.Int(0, 3) * 90.0;
        bool ok = false;
        for (size_t k = first; k < spots.size() && !ok; ++k) {
            const P2& p = spots[k].second;
            if (grid.At(p) != Grid::Free) {
                // `first` moves only over an unbroken run of taken spots. A free spot that was too
                // tight for this food stays in play for a smaller one.
                if (k == first) ++first;
                continue;
            }
            const bool turned = yaw == 90 || yaw == 270;
            const double ex = (turned ? t.d : t.w) / 2, ez = (turned ? t.w : t.d) / 2;
            // PlaceFood knows only the grid, so the rectangle's limits have to be checked here.
            if (p.x - ex < lo.x || p.x + ex > hi.x || p.z - ez < lo.z || p.z + ez > hi.z) continue;
            ok = PlaceFood(group, t, p, yaw, true, gap);
        }
        if (!ok) missing.push_back(i);
    }
    return missing;
}

// Takes spots in the caller's order, which therefore sets the priority. Only the centre must be a
// listed spot; the footprint may reach past the list over cells the grid accepts.
std::vector<size_t> City::PackSpots(const std::string& group, const std::vector<const FoodTemplate*>& foods,
                                    const std::vector<P2>& spots, const std::function<double(const P2&)>& yawAt,
                                    double gap) {
    std::vector<size_t> missing;
    size_t first = 0;  // spots before this one are no longer free
    for (size_t i = 0; i < foods.size(); ++i) {
        bool ok = false;
        for (size_t k = first; k < spots.size() && !ok; ++k) {
            if (grid.At(spots[k]) != Grid::Free) {
                if (k == first) ++first;
                continue;
            }
            ok = PlaceFood(group, *foods[i], spots[k], yawAt(spots[k]), true, gap);
        }
        if (!ok) missing.push_back(i);
    }
    return missing;
}

// Works like PackInOrder, but on regions given as spot lists. Returns each building's region
// index, or -1 if it found no place.
std::vector<int> City::PackRegions(const std::vector<const FoodTemplate*>& buildings,
                                   const std::vector<std::vector<P2>>& regions, const std::vector<std::string>& groups,
                                   const std::function<double(const P2&)>& yawAt, double gap, double share) {
    std::vector<int> where(buildings.size(), -1);
    std::vector<size_t> carry;
    size_t next = 0;
    auto area = [&](size_t b) { return (buildings[b]->w + gap) * (buildings[b]->d + gap); };
    for (size_t r = 0; r < regions.size(); ++r) {
        // Each spot stands for a 0.5 by 0.5 cell, so 400 spots make 100 units of area, and a share
        // of 0.7 leaves 70 to plan with.
        double room = static_cast<double>(regions[r].size()) * 0.25 * share;
        std::vector<size_t> batch = carry;
        carry.clear();
        for (size_t b : batch) room -= area(b);
        while (next < buildings.size() && (area(next) <= room || batch.empty())) {
            room -= area(next);
            batch.push_back(next++);
        }
        std::stable_sort(batch.begin(), batch.end(), [&](size_t a, size_t b) { return area(a) > area(b); });
        std::vector<const FoodTemplate*> list;
        for (size_t b : batch) list.push_back(buildings[b]);
        std::vector<size_t> missing = PackSpots(groups[r], list, regions[r], yawAt, gap);
        // PackSpots reports positions in `list`, which matches `batch` entry for entry; the flags
        // lead back to building indices.
        std::vector<char> failed(batch.size(), 0);
        for (size_t m : missing) failed[m] = 1;
        for (size_t i = 0; i < batch.size(); ++i) {
            if (failed[i])
                carry.push_back(batch[i]);
            else
                where[batch[i]] = static_cast<int>(r);
        }
        std::sort(carry.begin(), carry.end());
    }
    // What is still waiting (or never got a region): the nearest region back from the end with room.
    while (next < buildings.size()) carry.push_back(next++);
    for (size_t b : carry)
        for (size_t r = regions.size(); r-- > 0 && where[b] < 0;)
            if (PackSpots(groups[r], {buildings[b]}, regions[r], yawAt, gap).empty()) where[b] = static_cast<int>(r);
    return where;
}

// Lays a turned grid of plants around `c`. The plants skip the grid check, and the whole bed is
// marked once at the end, so the caller must pick a clear area and pass at least one kind.
int City::Bed(const std::string& group, const std::vector<const FoodTemplate*>& kinds, const P2& c, int cols, int rows,
              double spacing, double yaw, const std::string& soil) {
    const P2 ax = Forward(yaw + 90), az = Forward(yaw);
    const double sx = cols * spacing, sz = rows * spacing;
    if (!soil.empty()) Flat(group + "/Beds", "Bed", soil, c, sx + 0.3, sz + 0.3, yaw, 0.045);
    int placed = 0;
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < cols; ++k) {
            // Offsets are centred: four columns at spacing 1 lie at -1.5, -0.5, 0.5 and 1.5.
            P2 p = c + ax * ((k - (cols - 1) / 2.0) * spacing) + az * ((r - (rows - 1) / 2.0) * spacing);
            // Four kinds give 0, 3, 2, 1 along the first row. With three kinds the column term
            // drops out and each row holds a single kind.
            const FoodTemplate& t = *kinds[static_cast<size_t>((r + k * 3) % static_cast<int>(kinds.size()))];
            placed += PlaceFood(group, t, p, yaw + rng.Int(0, 3) * 90, false) ? 1 : 0;
        }
    grid.Mark(Footprint{c, sx / 2, sz / 2, yaw}, Grid::Solid);
    return placed;
}

namespace {
Json Look(Json mesh, const std::string& material) {
    return Json::array({Json{{s::kType, s::kMeshFilter}, {s::kMeshFilterMesh, std::move(mesh)}},
                        Json{{s::kType, s::kMeshRenderer}, {s::kRendererMaterial, material}}});
}
}  // namespace

void City::Flat(const std::string& group, const std::string& name, const std::string& material, const P2& c, double sx,
                double sz, double yaw, double y) {
    Json o{{s::kName, name}, {s::kPosition, Vec(c.x, y, c.z)}};
    if (std::fabs(yaw) > 1e-6) o[s::kRotation] = Vec(0, yaw, 0);
    o[s::kScale] = Vec(sx, 1, sz);
    o[s::kComponents] = Look("plane", material);
    AddObject(group, std::move(o));
}

void City::Disc(const std::string& group, const std::string& name, const std::string& material, const P2& c,
                double diameter, double y) {
    Json o{{s::kName, name}, {s::kPosition, Vec(c.x, y, c.z)}, {s::kScale, Vec(diameter, 0.005, diameter)}};
    o[s::kComponents] = Look("cylinder", material);
    AddObject(group, std::move(o));
}

void City::Strip(const std::string& group, const std::string& name, const std::string& material,
                 const std::vector<P2>& path, double width, double y, bool joints) {
    for (size_t i = 1; i < path.size(); ++i) {
        P2 a = path[i - 1], b = path[i];
        double l = Dist(a, b);
        // A segment this short has no usable direction.
        if (l < 1e-3) continue;
        // Without joints each piece grows by 0.01 at both ends, so neighbours overlap slightly
        // instead of leaving a seam.
        Flat(group, name, material, Lerp(a, b, 0.5), width, l + (joints ? 0 : 0.02), YawOf(b - a), y);
        // A disc as wide as the strip fills the wedge left open at a bend; the path's two ends get
        // none.
        if (joints && i + 1 < path.size()) Disc(group, name + "J", material, b, width, y);
    }
}

void City::Floor(const std::string& material, double margin) {
    const double sx = 2 * halfX + 2 * margin, sz = 2 * halfZ + 2 * margin;
    Json o{{s::kName, "Floor"}, {s::kLayer, s::kLayerGround}, {s::kPosition, Vec(0, 0, 0)}};
    // The collider is 1 thick and centred at -0.5, which puts its top exactly at the visible
    // plane, y = 0.
    o[s::kComponents] = Json::array(
        {Json{{s::kType, s::kMeshFilter}, {s::kMeshFilterMesh, Json{{"primitive", "plane"}, {"size", Vec2(sx, sz)}}}},
         Json{{s::kType, s::kMeshRenderer}, {s::kRendererMaterial, material}},
         Json{{s::kType, s::kBoxCollider}, {s::kBoxSize, Vec(sx, 1, sz)}, {s::kColliderCenter, Vec(0, -0.5, 0)}}});
    AddObject("", std::move(o));
}

namespace {
Json RoadJson(const Graph& g) {
    Json nodes = Json::array(), edges = Json::array();
    for (const auto& n : g.nodes)
        nodes.push_back(Json{{s::kNodePosition, Vec(n.p.x, 0, n.p.z)}, {s::kNodeRadius, Num(n.radius)}});
    // Edges refer to nodes by index, so nodes must be written in graph order.
    for (const auto& [a, b] : g.edges) edges.push_back(Json{{s::kEdgeNode1, a}, {s::kEdgeNode2, b}});
    return Json{{s::kType, s::kRoad}, {s::kRoadOptimized, true}, {s::kRoadNodes, nodes}, {s::kRoadEdges, edges}};
}
}  // namespace

void City::Roads(const Graphs& graphs, bool withCars) {
    AddObject("Roads", Json{{s::kName, "HumanRoad"}, {s::kComponents, Json::array({RoadJson(graphs.people)})}});
    if (withCars)
        AddObject("Roads", Json{{s::kName, "CarRoad"}, {s::kComponents, Json::array({RoadJson(graphs.cars)})}});
}

void City::HumanSpawn(const P2& p) {
    humanSpawns.push_back(p);
    AddObject(
        "Traffic/HumanSpawns",
        Json{{s::kName, NextName("Human")},
             {s::kPosition, Vec(p.x, 0, p.z)},
             {s::kComponents, Json::array({Json{{s::kType, s::kSpawnPoint}, {s::kSpawnPointType, s::kSpawnHuman}}})}});
}

void City::RoadUsers(const std::string& templatePath) {
    AddObject("Traffic", Json{{s::kName, "RoadUsers"}, {s::kTemplate, templatePath}});
}

// The name uses the list's size before the push, so numbering starts at Slime_0 and matches the
// index in slimeSpawns.
void City::SlimeSpawn(const P2& p) {
    AddObject("SpawnPoints",
              Json{{s::kName, "Slime_" + std::to_string(slimeSpawns.size())}, {s::kPosition, Vec(p.x, 0, p.z)}});
    slimeSpawns.push_back(p);
}

void City::Sun(double pitch, double yaw) {
    AddObject("", Json{{s::kName, "Sun"},
                       {s::kPosition, Vec(0, 60, 0)},
                       {s::kRotation, Vec(pitch, yaw, 0)},
                       {s::kComponents, Json::array({Json{{s::kType, s::kLight},
                                                          {s::kLightColor, "#fff1d9"},
                                                          {s::kLightIntensity, Num(1.1)},
                                                          {s::kLightShadows, "Soft"}}})}});
}

// Copies the tree recursively, groups before items, and leaves the tree unchanged. A node without
// children gets no children key.
Json City::Assemble(const Node& n) {
    Json o = n.object;
    Json children = Json::array();
    for (const auto& g : n.groups) children.push_back(Assemble(*g));
    for (const auto& i : n.items) children.push_back(i);
    if (!children.empty()) o[s::kChildren] = std::move(children);
    return o;
}

Json City::Build() const { return Assemble(root); }

// Appends moving foods to the estimate: one person per spawn point and, if wanted, one car per
// long enough road edge. Graph 0 is people and 1 is cars; `from` and `to` are node indices that
// must match the order SimTraffic keeps.
void AddTrafficToSim(std::vector<sim::Food>& foods, const Graphs& graphs, const std::vector<P2>& humanSpawns,
                     bool withCars) {
    for (const P2& p : humanSpawns) {
        sim::Food f;
        f.x = p.x, f.z = p.z, f.halfX = 0.25, f.halfZ = 0.25, f.height = 1.2, f.eatenSize = 1.5, f.points = 1,
        f.digest = 0.2;
        // From the nearest node toward one of its neighbours, as a pedestrian starts.
        int best = -1;
        double bestD = 1e30;
        for (size_t n = 0; n < graphs.people.nodes.size(); ++n) {
            double d = Dist(graphs.people.nodes[n].p, p);
            if (d < bestD) bestD = d, best = static_cast<int>(n);
        }
        if (best >= 0) {
            f.graph = 0;
            f.from = best;
            // People walk edges both ways, so the first edge touching the node at either end
            // supplies the target.
            for (const auto& [a, b] : graphs.people.edges) {
                if (a == best)
                    f.to = b;
                else if (b == best)
                    f.to = a;
                if (f.to >= 0) break;
            }
            // A node with no edge leads nowhere, so the person is taken off the graph.
            if (f.to < 0) f.graph = -1;
        }
        foods.push_back(f);
    }
    if (!withCars) return;
    for (const auto& [a, b] : graphs.cars.edges) {
        const P2 pa = graphs.cars.nodes[static_cast<size_t>(a)].p, pb = graphs.cars.nodes[static_cast<size_t>(b)].p;
        // Edges shorter than 20 get no car. A longer one gets a single car at its start, facing
        // its end.
        if (Dist(pa, pb) < 20.0) continue;
        sim::Food f;
        f.x = pa.x, f.z = pa.z, f.halfX = 0.65, f.halfZ = 1.3, f.yaw = YawOf(pb - pa), f.height = 1.2;
        f.eatenSize = 1.5, f.points = 1, f.digest = 0.4;
        f.graph = 1, f.from = a, f.to = b;
        foods.push_back(f);
    }
}

// Turns the edge lists into a list of next nodes per node. People edges are entered both ways, car
// edges only from a to b, so cars keep to their direction.
sim::Traffic SimTraffic(const Graphs& graphs) {
    sim::Traffic t;
    auto fill = [](const Graph& g, sim::WalkGraph& w, bool directed) {
        for (const auto& n : g.nodes) w.x.push_back(n.p.x), w.z.push_back(n.p.z);
        // Sized before the edges are read, so a node without exits still has an empty list at its
        // index.
        w.next.assign(g.nodes.size(), {});
        for (const auto& [a, b] : g.edges) {
            w.next[static_cast<size_t>(a)].push_back(b);
            if (!directed) w.next[static_cast<size_t>(b)].push_back(a);
        }
    };
    fill(graphs.people, t.people, false);
    fill(graphs.cars, t.cars, true);
    return t;
}

}  // namespace citygen
