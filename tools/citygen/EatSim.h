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
// - A food is started when it is touched and its eaten size is at most the slime's size; it is
//   consumed (points added) after its digestion time: 0.6 × (1 + point / 7) s for static food
//   (point = max(floor(eaten size), 1)), 0.2 s for people and 0.4 s for cars. Any number of
//   foods digest at once (each food digests on its own, pulled along by the slime).
// - The round is won once the eaten share, rounded up to a whole percent, reaches 100 %.
// - The player heads for the food with the best points per second of travel among those it may
//   eat, re-choosing four times a second, and drives straight (the floor has no holes).
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace citygen::sim {

struct Food {
    double x = 0, z = 0;           // centre of the footprint
    double halfX = 0, halfZ = 0;   // half extents along the food's own axes
    double yaw = 0;                // degrees
    double height = 1;             // box height
    double eatenSize = 1;          // smallest slime size that may start it
    double points = 1;             // what it is worth
    double digest = 0.69;          // seconds from start to consumed
};

struct Level {
    double size = 1;    // size of the level
    double needed = 0;  // points needed to go from this level to the next
};

struct Params {
    double dt = 0.05;
    double speedAtOne = 4, speedAtMax = 15, maxSize = 12;
    double hop = 0.5;          // average share of the speed that moves the slime forward
    double extraSpeed = 0;     // the speed skill
    double feedMultiply = 1;   // the food-points skill
    double rethink = 0.25;     // seconds between choices of target
    double timeLimit = 600;
};

struct Result {
    bool finished = false;       // the eaten share reached 100 % (rounded up)
    double time = 0;             // seconds until then (or until the limit / a dead end)
    double eatenShare = 0;       // eaten / all points at the end
    int level = 1;
    std::vector<double> levelReachedAt;  // [L] = time level L was reached (L >= 1)
    bool stuck = false;          // nothing left that the slime may eat while not finished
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

inline Result Simulate(const std::vector<Food>& foods, const std::vector<Level>& table, double startX, double startZ,
                       const Params& p = {}) {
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
    std::vector<double> doneAt(foods.size(), -1);  // time the food is consumed; -1 untouched
    std::vector<char> consumed(foods.size(), 0);
    double x = startX, z = startZ, t = 0, eaten = 0, gained = 0, nextThink = 0;
    int level = 1, target = -1;
    auto won = [&] { return std::ceil(eaten / all * 100.0 - 1e-9) >= 100.0; };

    while (t < p.timeLimit) {
        const double size = SizeOfLevel(table, level);
        const double radius = size * 0.5;
        // Consume what is done.
        for (size_t i = 0; i < foods.size(); ++i) {
            if (consumed[i] || doneAt[i] < 0 || doneAt[i] > t) continue;
            consumed[i] = 1;
            eaten += foods[i].points;
            gained += foods[i].points * p.feedMultiply;
            while (level < maxLevel && gained >= PointsToLevel(table, level + 1)) {
                ++level;
                r.levelReachedAt[static_cast<size_t>(level)] = t;
            }
        }
        if (won()) {
            r.finished = true;
            break;
        }
        // Start what the slime touches now.
        for (size_t i = 0; i < foods.size(); ++i) {
            if (doneAt[i] >= 0 || foods[i].eatenSize > size) continue;
            if (FootprintDistance(foods[i], x, z) <= Reach(radius, foods[i].height)) doneAt[i] = t + foods[i].digest;
        }
        // Choose where to go.
        if (t >= nextThink || target < 0 || doneAt[static_cast<size_t>(target)] >= 0) {
            nextThink = t + p.rethink;
            target = -1;
            double best = -1;
            const double speed = Speed(p, size);
            for (size_t i = 0; i < foods.size(); ++i) {
                if (doneAt[i] >= 0 || foods[i].eatenSize > size) continue;
                double d = std::max(0.0, FootprintDistance(foods[i], x, z) - Reach(radius, foods[i].height) * 0.8);
                double score = foods[i].points / (d / speed + 0.5);
                if (score > best) best = score, target = static_cast<int>(i);
            }
            if (target < 0) {
                bool pending = false;
                for (size_t i = 0; i < foods.size(); ++i)
                    if (doneAt[i] >= 0 && !consumed[i]) pending = true;
                if (!pending) {
                    r.stuck = true;
                    break;
                }
            }
        }
        // Move toward the target's nearest point.
        if (target >= 0) {
            const Food& f = foods[static_cast<size_t>(target)];
            double dx = f.x - x, dz = f.z - z, d = std::sqrt(dx * dx + dz * dz);
            double step = Speed(p, size) * p.dt;
            if (d > 1e-9) {
                double go = std::min(step, d);
                x += dx / d * go;
                z += dz / d * go;
            }
        }
        t += p.dt;
    }
    r.time = t;
    r.eatenShare = eaten / all;
    r.level = level;
    return r;
}

}  // namespace citygen::sim
