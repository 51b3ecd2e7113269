#pragma once
// How long one slime needs to eat a whole city: a simple model of good play used to size the
// cities (the generator prints it) and to check them (a test runs it on the food that the real
// food court finds in a generated scene).
//
// The model, from the game's rules:
// - The slime's size is the size of its level (the player's level table); it moves at
//   hop × (speedAtOne + (speedAtMax - speedAtOne) × clamp((size - 1) / (maxSize - 1), 0, 1)):
//   full stick, and the hop halves the forward motion on average (1 - cos phase, SlowDown 1).
// - Its trigger sphere has the radius size / 2 and rests on the ground, so it reaches a food of
//   height h from sqrt(r² - (r - min(h, r))²) away (tiny props are touched only near the centre
//   of a big slime).
// - A food is started when the slime begins to touch it and its eaten size is at most the slime's
//   size (one touched while the slime was too small must be let go and touched again); it is
//   consumed (points added) after its digestion time: 0.6 × (1 + point / 7) s for static food
//   (point = max(floor(eaten size), 1)), 0.2 s for people and 0.4 s for cars. Any number of
//   foods digest at once (each food digests on its own, pulled along by the slime).
// - The round is won once every food is eaten.
// - People and cars move: a person walks the people graph at 1.1 units/s turning at random (not
//   back, unless at a dead end), a car drives the car graph's directed links at 4 units/s taking a
//   random outgoing link; either stops once it is being eaten.
// - The player heads for the spot with the most points per second of travel among those it may
//   eat, re-choosing four times a second, and drives straight (the floor has no holes).
#include <algorithm>
#include <functional>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace citygen::sim {

struct Food {
    double x = 0, z = 0;          // centre of the footprint (where a mover starts)
    double halfX = 0, halfZ = 0;  // half extents along the food's own axes
    double yaw = 0;               // degrees
    double height = 1;            // box height
    double eatenSize = 1;         // smallest slime size that may start it
    double points = 1;            // what it is worth
    double digest = 0.69;         // seconds from start to consumed
    int graph = -1;               // a mover: 0 walks the people graph, 1 drives the car graph
    int from = -1, to = -1;       // a mover's first link (node indices)
};

// The graphs movers follow: node positions and, per node, the nodes it leads to.
struct WalkGraph {
    std::vector<double> x, z;
    std::vector<std::vector<int>> next;
};
struct Traffic {
    WalkGraph people, cars;
    double walkSpeed = 1.1, driveSpeed = 4.0;
};

struct Level {
    double size = 1;    // size of the level
    double needed = 0;  // points needed to go from this level to the next
};

struct Params {
    double dt = 0.05;
    double speedAtOne = 4, speedAtMax = 15, maxSize = 12;
    double hop = 0.5;         // average share of the speed that moves the slime forward
    double extraSpeed = 0;    // the speed skill
    double feedMultiply = 1;  // the food-points skill
    double rethink = 0.25;    // seconds between choices of target
    double timeLimit = 600;
    // Called about once a second: time, position, level, points eaten (for a trace).
    std::function<void(double, double, double, int, double)> trace;
};

struct Result {
    bool finished = false;  // every food was eaten
    double time = 0;        // seconds until then (or until the limit / a dead end)
    double eatenShare = 0;  // eaten / all points at the end
    int level = 1;
    std::vector<double> levelReachedAt;    // [L] = time level L was reached (L >= 1)
    double shareAt[4] = {-1, -1, -1, -1};  // time 50 %, 80 %, 90 %, 95 % of the points were eaten
    double ceilFullAt = -1;                // time the share, rounded up to a whole percent, read 100 %
    bool stuck = false;                    // nothing left that the slime may eat while not finished
    std::vector<int> leftAt90;             // foods not yet eaten when 90 % of the points were
};

// Size of a level as the game computes it: rows 1 .. n-1 from the table, level n and above the
// last row's size + 3 × (n - L - 1).
inline double SizeOfLevel(const std::vector<Level>& table, int level) {
    const int n = static_cast<int>(table.size());
    if (level >= n) return table.back().size + 3.0 * (n - level - 1);
    return table[static_cast<size_t>(std::max(level, 1) - 1)].size;
}

// Points needed in total to be at `level`: the sum of `needed` of rows 1 .. min(level, n) - 1.
inline double PointsToLevel(const std::vector<Level>& table, int level) {
    const int n = static_cast<int>(table.size());
    int k = level <= 0 ? 0 : std::min(level, n) - 1;
    double s = 0;
    for (int i = 0; i < k; ++i) s += table[static_cast<size_t>(i)].needed;
    return s;
}

inline double Speed(const Params& p, double size) {
    double t = p.maxSize > 1 ? std::clamp((size - 1) / (p.maxSize - 1), 0.0, 1.0) : 0.0;
    return p.hop * (p.speedAtOne + (p.speedAtMax - p.speedAtOne) * t + p.extraSpeed);
}

// Horizontal reach of a resting sphere of radius r to the top of something h tall.
inline double Reach(double r, double h) {
    double hh = std::min(h, r);
    return std::sqrt(std::max(0.0, r * r - (r - hh) * (r - hh)));
}

inline double FootprintDistance(const Food& f, double x, double z) {
    const double a = f.yaw * 3.14159265358979323846 / 180.0;
    const double ax = std::cos(a), az = -std::sin(a);  // right axis
    const double fx = std::sin(a), fz = std::cos(a);   // forward axis
    const double dx = x - f.x, dz = z - f.z;
    const double u = std::max(0.0, std::fabs(dx * ax + dz * az) - f.halfX);
    const double v = std::max(0.0, std::fabs(dx * fx + dz * fz) - f.halfZ);
    return std::sqrt(u * u + v * v);
}

// Foods bucketed in square cells, for "what is near this point" during the run.
class CellIndex {
public:
    CellIndex(const std::vector<Food>& foods, double cell) : size(cell) {
        for (const Food& f : foods) {
            minX = std::min(minX, f.x), minZ = std::min(minZ, f.z);
            maxX = std::max(maxX, f.x), maxZ = std::max(maxZ, f.z);
        }
        nx = static_cast<int>((maxX - minX) / size) + 1;
        nz = static_cast<int>((maxZ - minZ) / size) + 1;
        cells.assign(static_cast<size_t>(nx) * static_cast<size_t>(nz), {});
        for (size_t i = 0; i < foods.size(); ++i) cells[Index(foods[i].x, foods[i].z)].push_back(static_cast<int>(i));
    }
    // Calls fn(food index) for every food whose cell meets the square of half side r around (x, z).
    template <class F>
    void Near(double x, double z, double r, F&& fn) const {
        int i0 = std::max(0, static_cast<int>((x - r - minX) / size)),
            i1 = std::min(nx - 1, static_cast<int>((x + r - minX) / size));
        int k0 = std::max(0, static_cast<int>((z - r - minZ) / size)),
            k1 = std::min(nz - 1, static_cast<int>((z + r - minZ) / size));
        for (int i = i0; i <= i1; ++i)
            for (int k = k0; k <= k1; ++k)
                for (int f : cells[static_cast<size_t>(i) * static_cast<size_t>(nz) + static_cast<size_t>(k)]) fn(f);
    }

private:
    size_t Index(double x, double z) const {
        int i = std::clamp(static_cast<int>((x - minX) / size), 0, nx - 1),
            k = std::clamp(static_cast<int>((z - minZ) / size), 0, nz - 1);
        return static_cast<size_t>(i) * static_cast<size_t>(nz) + static_cast<size_t>(k);
    }
    double size;
    double minX = 1e30, minZ = 1e30, maxX = -1e30, maxZ = -1e30;
    int nx = 1, nz = 1;
    std::vector<std::vector<int>> cells;
};

// The still foods by cell, plus every mover (few enough to check one by one).
struct FoodIndex {
    const CellIndex& cells;
    const std::vector<int>& map;
    const std::vector<int>& movers;
    template <class F>
    void Near(double x, double z, double r, F&& fn) const {
        cells.Near(x, z, r, [&](int i) { fn(map[static_cast<size_t>(i)]); });
        for (int m : movers) fn(m);
    }
};

inline Result Simulate(std::vector<Food> foods, const std::vector<Level>& table, double startX, double startZ,
                       const Params& p = {}, const Traffic* traffic = nullptr) {
    Result r;
    const int maxLevel = static_cast<int>(table.size());
    r.levelReachedAt.assign(static_cast<size_t>(maxLevel) + 1, -1);
    r.levelReachedAt[1] = 0;
    double all = 0;
    for (const Food& f : foods) all += f.points;
    if (all <= 0) {
        r.finished = true;
        return r;
    }
    // Movers live outside the cell index and are checked one by one.
    std::vector<int> movers;
    std::vector<double> along;  // distance gone on the current link
    std::vector<Food> still;
    std::vector<int> stillIndex;
    for (size_t i = 0; i < foods.size(); ++i) {
        if (traffic && foods[i].graph >= 0 && foods[i].from >= 0 && foods[i].to >= 0) {
            movers.push_back(static_cast<int>(i));
            along.push_back(0);
        } else {
            still.push_back(foods[i]);
            stillIndex.push_back(static_cast<int>(i));
        }
    }
    uint64_t rng = 0x5EEDull;
    auto random = [&rng](size_t n) {
        uint64_t z = (rng += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<size_t>((z ^ (z >> 31)) % n);
    };
    const CellIndex stillCells(still, 4.0);
    const FoodIndex index{stillCells, stillIndex, movers};
    std::vector<double> doneAt(foods.size(), -1);     // time the food is consumed; -1 untouched
    std::vector<char> touchedSmall(foods.size(), 0);  // touched while too big for the slime, still touching
    std::vector<char> consumed(foods.size(), 0);
    std::vector<int> pending;  // started, not yet consumed
    double x = startX, z = startZ, t = 0, eaten = 0, gained = 0, nextThink = 0;
    int level = 1, target = -1, retreat = -1;
    size_t consumedCount = 0;
    // The game's rule: the round is won once every food is eaten (not at a rounded-up share).
    auto won = [&] { return consumedCount == foods.size(); };
    auto edible = [&](size_t i, double size) { return doneAt[i] < 0 && foods[i].eatenSize <= size; };

    while (t < p.timeLimit) {
        // Consume what is done.
        for (size_t k = 0; k < pending.size();) {
            const size_t i = static_cast<size_t>(pending[k]);
            if (doneAt[i] > t) {
                ++k;
                continue;
            }
            consumed[i] = 1;
            ++consumedCount;
            eaten += foods[i].points;
            gained += foods[i].points * p.feedMultiply;
            while (level < maxLevel && gained >= PointsToLevel(table, level + 1)) {
                ++level;
                r.levelReachedAt[static_cast<size_t>(level)] = t;
            }
            static constexpr double kShares[4] = {0.5, 0.8, 0.9, 0.95};
            for (int q = 0; q < 4; ++q)
                if (r.shareAt[q] < 0 && eaten >= kShares[q] * all) {
                    r.shareAt[q] = t;
                    if (q == 2)
                        for (size_t j = 0; j < foods.size(); ++j)
                            if (!consumed[j]) r.leftAt90.push_back(static_cast<int>(j));
                }
            if (r.ceilFullAt < 0 && std::ceil(eaten / all * 100.0 - 1e-9) >= 100.0) r.ceilFullAt = t;
            pending[k] = pending.back();
            pending.pop_back();
        }
        if (won()) {
            r.finished = true;
            break;
        }
        const double size = SizeOfLevel(table, level);
        const double radius = size * 0.5;
        // Start what the slime begins to touch now.
        index.Near(x, z, radius + 30, [&](int fi) {
            const size_t i = static_cast<size_t>(fi);
            if (doneAt[i] >= 0) return;
            const bool touching = FootprintDistance(foods[i], x, z) <= Reach(radius, foods[i].height);
            if (!touching) {
                touchedSmall[i] = 0;
            } else if (foods[i].eatenSize > size) {
                touchedSmall[i] = 1;
            } else if (!touchedSmall[i]) {
                doneAt[i] = t + foods[i].digest;
                pending.push_back(fi);
            }
        });
        // Choose where to go: the spot with the most points per second of travel, counting
        // everything edible that the slime would touch there.
        if (t >= nextThink || target < 0 || doneAt[static_cast<size_t>(target)] >= 0) {
            nextThink = t + p.rethink;
            target = -1;
            double best = -1;
            const double speed = Speed(p, size);
            auto consider = [&](int fi) {
                const size_t i = static_cast<size_t>(fi);
                if (!edible(i, size) || touchedSmall[i]) return;
                const Food& f = foods[i];
                double d = std::max(0.0, FootprintDistance(f, x, z) - Reach(radius, f.height) * 0.8);
                double gain = 0;
                index.Near(f.x, f.z, radius + 2, [&](int gj) {
                    const size_t j = static_cast<size_t>(gj);
                    if (edible(j, size) && !touchedSmall[j] &&
                        FootprintDistance(foods[j], f.x, f.z) <= Reach(radius, foods[j].height))
                        gain += foods[j].points;
                });
                double score = gain / (d / speed + 0.6);
                if (score > best) best = score, target = fi;
            };
            index.Near(x, z, 40 + radius, consider);
            if (target < 0)
                for (size_t i = 0; i < foods.size(); ++i) consider(static_cast<int>(i));
            // Nothing to head for but food touched too early: back away from it to touch it again.
            retreat = -1;
            if (target < 0)
                for (size_t i = 0; i < foods.size() && retreat < 0; ++i)
                    if (edible(i, size) && touchedSmall[i]) retreat = static_cast<int>(i);
            if (target < 0 && retreat < 0 && pending.empty()) {
                r.stuck = true;
                break;
            }
        }
        // Move toward the target (or away from the food to let go of).
        if (target < 0 && retreat >= 0) {
            const Food& f = foods[static_cast<size_t>(retreat)];
            double dx = x - f.x, dz = z - f.z, d = std::sqrt(dx * dx + dz * dz);
            if (d < 1e-9) dx = 1, dz = 0, d = 1;
            x += dx / d * Speed(p, SizeOfLevel(table, level)) * p.dt;
            z += dz / d * Speed(p, SizeOfLevel(table, level)) * p.dt;
        } else if (target >= 0) {
            const Food& f = foods[static_cast<size_t>(target)];
            double dx = f.x - x, dz = f.z - z, d = std::sqrt(dx * dx + dz * dz);
            double step = Speed(p, size) * p.dt;
            if (d > 1e-9) {
                double go = std::min(step, d);
                x += dx / d * go;
                z += dz / d * go;
            }
        }
        // Traffic moves on.
        for (size_t m = 0; m < movers.size(); ++m) {
            Food& f = foods[static_cast<size_t>(movers[m])];
            if (doneAt[static_cast<size_t>(movers[m])] >= 0) continue;
            const WalkGraph& g = f.graph == 0 ? traffic->people : traffic->cars;
            double go = (f.graph == 0 ? traffic->walkSpeed : traffic->driveSpeed) * p.dt;
            for (int guard = 0; guard < 4 && go > 0; ++guard) {
                const size_t a = static_cast<size_t>(f.from), b = static_cast<size_t>(f.to);
                const double len = std::hypot(g.x[b] - g.x[a], g.z[b] - g.z[a]);
                if (along[m] + go < len) {
                    along[m] += go;
                    go = 0;
                } else {
                    go -= len - along[m];
                    along[m] = 0;
                    std::vector<int> options;
                    for (int n : g.next[b])
                        if (f.graph == 1 || n != f.from || g.next[b].size() == 1) options.push_back(n);
                    if (options.empty()) options.push_back(f.from);
                    f.from = f.to;
                    f.to = options[random(options.size())];
                }
                const size_t a2 = static_cast<size_t>(f.from), b2 = static_cast<size_t>(f.to);
                const double len2 = std::max(1e-9, std::hypot(g.x[b2] - g.x[a2], g.z[b2] - g.z[a2]));
                f.x = g.x[a2] + (g.x[b2] - g.x[a2]) * along[m] / len2;
                f.z = g.z[a2] + (g.z[b2] - g.z[a2]) * along[m] / len2;
                f.yaw = std::atan2(g.x[b2] - g.x[a2], g.z[b2] - g.z[a2]) * 57.29577951308232;
            }
        }
        t += p.dt;
        if (p.trace && std::fmod(t + 1e-9, 1.0) < p.dt) p.trace(t, x, z, level, eaten);
    }
    r.time = t;
    r.eatenShare = eaten / all;
    r.level = level;
    return r;
}

}  // namespace citygen::sim
