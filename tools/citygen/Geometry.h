#pragma once
// Plane geometry of the generator: points on the ground (x, z), footprints (rotated
// rectangles), a deterministic random source and an occupancy grid that keeps things apart.
//
// Rotations follow the engine: left-handed, Y up, a yaw of a degrees turns +Z (forward) toward
// +X (right): forward = (sin a, 0, cos a), right = (cos a, 0, -sin a).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace citygen {

constexpr double kPi = 3.14159265358979323846;
inline double Rad(double deg) { return deg * kPi / 180.0; }
inline double Deg(double rad) { return rad * 180.0 / kPi; }

struct P2 {
    double x = 0, z = 0;
    P2() = default;
    P2(double x_, double z_) : x(x_), z(z_) {}
    P2 operator+(const P2& o) const { return {x + o.x, z + o.z}; }
    P2 operator-(const P2& o) const { return {x - o.x, z - o.z}; }
    P2 operator*(double s) const { return {x * s, z * s}; }
    double Length() const { return std::sqrt(x * x + z * z); }
    P2 Normalized() const {
        double l = Length();
        return l > 1e-12 ? P2(x / l, z / l) : P2(0, 0);
    }
    // Turned 90 degrees to the right (seen from above, +Z forward): (x, z) -> (z, -x).
    P2 Right() const { return {z, -x}; }
};
inline double Dot(const P2& a, const P2& b) { return a.x * b.x + a.z * b.z; }
inline double Dist(const P2& a, const P2& b) { return (a - b).Length(); }
inline P2 Lerp(const P2& a, const P2& b, double t) { return a + (b - a) * t; }
// Yaw (degrees) of a heading: 0 along +Z, 90 along +X.
inline double YawOf(const P2& dir) { return Deg(std::atan2(dir.x, dir.z)); }
inline P2 Forward(double yawDeg) { return {std::sin(Rad(yawDeg)), std::cos(Rad(yawDeg))}; }

struct V3 {
    double x = 0, y = 0, z = 0;
};

// splitmix64: the same numbers on every platform and library (std distributions are not).
class Rng {
public:
    explicit Rng(uint64_t seed) : state(seed) {}
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // [0, 1)
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
    // lo .. hi inclusive
    int Int(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1)); }
    bool Chance(double p) { return Uniform() < p; }
    template <class T>
    const T& Pick(const std::vector<T>& v) {
        return v[static_cast<size_t>(Next() % v.size())];
    }

private:
    uint64_t state;
};

// A rectangle on the ground: centre, half sizes along its own right (x) and forward (z) axes,
// and its yaw.
struct Footprint {
    P2 center;
    double halfX = 0.5, halfZ = 0.5;
    double yaw = 0;

    P2 AxisX() const { return {std::cos(Rad(yaw)), -std::sin(Rad(yaw))}; }
    P2 AxisZ() const { return Forward(yaw); }
    // Corners in order around the rectangle.
    void Corners(P2 out[4]) const {
        P2 ax = AxisX() * halfX, az = AxisZ() * halfZ;
        out[0] = center - ax - az;
        out[1] = center + ax - az;
        out[2] = center + ax + az;
        out[3] = center - ax + az;
    }
    bool Contains(const P2& p, double margin = 0) const {
        P2 d = p - center;
        return std::fabs(Dot(d, AxisX())) <= halfX + margin && std::fabs(Dot(d, AxisZ())) <= halfZ + margin;
    }
    // Distance from p to the rectangle (0 inside).
    double Distance(const P2& p) const {
        P2 d = p - center;
        double dx = std::max(0.0, std::fabs(Dot(d, AxisX())) - halfX);
        double dz = std::max(0.0, std::fabs(Dot(d, AxisZ())) - halfZ);
        return std::sqrt(dx * dx + dz * dz);
    }
    Footprint Grown(double m) const { return {center, halfX + m, halfZ + m, yaw}; }
};

// Occupancy of the ground in square cells. Each cell holds what covers it (0: nothing), so a
// placement can ask for cells that are free or of kinds it may overlap.
class Grid {
public:
    enum Cell : uint8_t { Free = 0, Road = 1, Walk = 2, Solid = 3, Water = 4, Keep = 5 };

    Grid(double minX, double minZ, double maxX, double maxZ, double cell)
        : x0(minX),
          z0(minZ),
          size(cell),
          nx(static_cast<int>(std::ceil((maxX - minX) / cell))),
          nz(static_cast<int>(std::ceil((maxZ - minZ) / cell))),
          cells(static_cast<size_t>(nx) * static_cast<size_t>(nz), Free) {}

    bool Inside(const Footprint& f) const {
        P2 c[4];
        f.Corners(c);
        for (const P2& p : c)
            if (p.x < x0 || p.z < z0 || p.x > x0 + nx * size || p.z > z0 + nz * size) return false;
        return true;
    }
    // True when every cell under the footprint is Free (or of a kind in `allowedMask`, bit per kind).
    bool IsFree(const Footprint& f, unsigned allowedMask = 0) const {
        if (!Inside(f)) return false;
        bool ok = true;
        Visit(f, [&](uint8_t& c) {
            if (c != Free && !(allowedMask & (1u << c))) ok = false;
        });
        return ok;
    }
    void Mark(const Footprint& f, Cell kind) {
        Visit(f, [&](uint8_t& c) { c = kind; });
    }
    Cell At(const P2& p) const {
        int i = static_cast<int>(std::floor((p.x - x0) / size)), k = static_cast<int>(std::floor((p.z - z0) / size));
        if (i < 0 || k < 0 || i >= nx || k >= nz) return Keep;
        return static_cast<Cell>(cells[static_cast<size_t>(i) * static_cast<size_t>(nz) + static_cast<size_t>(k)]);
    }

private:
    template <class F>
    void Visit(const Footprint& f, F&& fn) const {
        P2 c[4];
        f.Corners(c);
        double minX = c[0].x, maxX = c[0].x, minZ = c[0].z, maxZ = c[0].z;
        for (const P2& p : c) {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
        }
        int i0 = std::max(0, static_cast<int>(std::floor((minX - x0) / size)));
        int i1 = std::min(nx - 1, static_cast<int>(std::floor((maxX - x0) / size)));
        int k0 = std::max(0, static_cast<int>(std::floor((minZ - z0) / size)));
        int k1 = std::min(nz - 1, static_cast<int>(std::floor((maxZ - z0) / size)));
        // A cell counts when the footprint meets its centre or any of its corners would be
        // inside: test the centre against the footprint grown by half a cell diagonal's worth.
        const double m = size * 0.5;
        for (int i = i0; i <= i1; ++i)
            for (int k = k0; k <= k1; ++k) {
                P2 p(x0 + (i + 0.5) * size, z0 + (k + 0.5) * size);
                if (f.Contains(p, m))
                    fn(const_cast<uint8_t&>(
                        cells[static_cast<size_t>(i) * static_cast<size_t>(nz) + static_cast<size_t>(k)]));
            }
    }

    double x0, z0, size;
    int nx, nz;
    std::vector<uint8_t> cells;
};

}  // namespace citygen
