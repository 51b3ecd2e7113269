#include "engine/physics/Shapes.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine::physics {

namespace {

float Dot(const Vector3& a, const Vector3& b) { return Vector3::Dot(a, b); }
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Point in the box's own frame (relative to its centre, along its axes).
Vector3 ToLocal(const WorldShape& box, const Vector3& p) {
    Vector3 d = p - box.center;
    return {Dot(d, box.axes[0]), Dot(d, box.axes[1]), Dot(d, box.axes[2])};
}

// Each axis adds the square of how far p lies beyond the box, and nothing when it is within, so a
// point inside gives 0. For he = (1, 1, 1), p = (3, 0, 2) gives 4 + 0 + 1 = 5.
float SqDistLocalPointAabb(const Vector3& p, const Vector3& he) {
    float sq = 0;
    for (int i = 0; i < 3; ++i) {
        float v = p[i], e = he[i];
        if (v < -e) sq += (v + e) * (v + e);
        else if (v > e) sq += (v - e) * (v - e);
    }
    return sq;
}

// Clips the segment a + t (b - a), t in [0, 1], against the box |x| <= he. True when some part
// of it lies inside.
bool SegmentHitsLocalAabb(const Vector3& a, const Vector3& b, const Vector3& he) {
    // [t0, t1] is the part of the segment still inside every slab handled so far. From x = -3 to x
    // = 3 against a half extent of 1, the x slab leaves [1/3, 2/3].
    float t0 = 0, t1 = 1;
    Vector3 d = b - a;
    for (int i = 0; i < 3; ++i) {
        // Nearly parallel to this slab: the division below would blow up, and the start point
        // alone tells whether the segment is inside.
        if (std::abs(d[i]) < 1e-12f) {
            if (a[i] < -he[i] || a[i] > he[i]) return false;
            continue;
        }
        float inv = 1.0f / d[i];
        float ta = (-he[i] - a[i]) * inv, tb = (he[i] - a[i]) * inv;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

// The boxes overlap unless their projections on one of the axes are further apart than the two
// reaches plus the margin. The work is done in a's frame: r holds b's axes there and t the offset
// between the centres.
bool BoxBox(const WorldShape& a, const WorldShape& b, float margin) {
    // Separating axes: 3 of a, 3 of b and their 9 cross products.
    float r[3][3], absR[3][3];
    constexpr float kParallel = 1e-6f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = Dot(a.axes[i], b.axes[j]);
            // When two edges are almost parallel their cross product is almost zero, and rounding
            // alone could then look like a gap. The small addition only enlarges the reaches, so
            // doubt counts as overlap.
            absR[i][j] = std::abs(r[i][j]) + kParallel;
        }
    Vector3 tw = b.center - a.center;
    float t[3] = {Dot(tw, a.axes[0]), Dot(tw, a.axes[1]), Dot(tw, a.axes[2])};
    const Vector3& ea = a.halfExtents;
    const Vector3& eb = b.halfExtents;
    for (int i = 0; i < 3; ++i) {
        float ra = ea[i];
        float rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
        if (std::abs(t[i]) > ra + rb + margin) return false;
    }
    for (int j = 0; j < 3; ++j) {
        float ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
        float rb = eb[j];
        if (std::abs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) > ra + rb + margin) return false;
    }
    for (int i = 0; i < 3; ++i) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // On the axis a[i] x b[j], a's own axis i and b's own axis j project to nothing, so
            // only the other two extents of each box count.
            float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
            float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
            float dist = std::abs(t[i2] * r[i1][j] - t[i1] * r[i2][j]);
            // The cross axis is not unit: scale the margin by its length.
            float len = std::sqrt(std::max(0.0f, 1.0f - r[i][j] * r[i][j]));
            if (dist > ra + rb + margin * len) return false;
        }
    }
    return true;
}

// Solves t * t + 2 * b * t + cc = 0, which has this short form only because d is a unit vector.
// With radius 1 at the origin and a ray from x = -3 along +x, b = -3 and cc = 8, so t = 3 - 1 = 2.
// t may be written even when the result is false.
bool RaySphere(const Vector3& c, float radius, const Vector3& o, const Vector3& d, float& t) {
    Vector3 m = o - c;
    float b = Dot(m, d);
    float cc = Dot(m, m) - radius * radius;
    // The origin is outside and the ray leads away from the centre.
    if (cc > 0 && b > 0) return false;
    float disc = b * b - cc;
    if (disc < 0) return false;
    t = -b - std::sqrt(disc);
    return t >= 0;
}

}  // namespace

Aabb WorldShape::Bounds() const {
    switch (kind) {
        case ShapeKind::Sphere: {
            Vector3 r(radius, radius, radius);
            return {center - r, center + r};
        }
        case ShapeKind::Capsule: {
            Vector3 a = SegmentStart(), b = SegmentEnd(), r(radius, radius, radius);
            return {Vector3::Min(a, b) - r, Vector3::Max(a, b) + r};
        }
        case ShapeKind::Box: {
            Vector3 e;
            // Each box axis adds its share to the world extent. A cube of half extent 1 turned 45
            // degrees about y reaches 0.707 + 0.707 = 1.414 along x and z.
            for (int i = 0; i < 3; ++i)
                e[i] = std::abs(axes[0][i]) * halfExtents.x + std::abs(axes[1][i]) * halfExtents.y +
                       std::abs(axes[2][i]) * halfExtents.z;
            return {center - e, center + e};
        }
    }
    return {center, center};
}

float SqDistPointSegment(const Vector3& p, const Vector3& a, const Vector3& b) {
    Vector3 ab = b - a;
    float len2 = Dot(ab, ab);
    // A segment of almost no length is treated as the point a, which avoids dividing by zero.
    float t = len2 > 1e-20f ? Clamp01(Dot(p - a, ab) / len2) : 0.0f;
    return (a + ab * t - p).sqrMagnitude();
}

// Finds the closest points p1 + d1 * s and p2 + d2 * t. Segments that have shrunk to a point are
// split off first, because a and e are divisors below.
float SqDistSegmentSegment(const Vector3& p1, const Vector3& q1, const Vector3& p2, const Vector3& q2) {
    Vector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    float a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r);
    constexpr float kEps = 1e-20f;
    float s = 0, t = 0;
    if (a <= kEps && e <= kEps) return Dot(r, r);
    if (a <= kEps) {
        t = Clamp01(f / e);
    } else {
        float c = Dot(d1, r);
        if (e <= kEps) {
            s = Clamp01(-c / a);
        } else {
            float b = Dot(d1, d2);
            float denom = a * e - b * b;
            // denom vanishes for parallel segments. Any s is then as good a start as another, so 0
            // is taken and t follows from it.
            s = denom > kEps ? Clamp01((b * f - c * e) / denom) : 0.0f;
            t = (b * s + f) / e;
            // Clamping t moves the point on the second segment, so s has to be worked out again
            // for that end.
            if (t < 0) {
                t = 0;
                s = Clamp01(-c / a);
            } else if (t > 1) {
                t = 1;
                s = Clamp01((b - c) / a);
            }
        }
    }
    return (p1 + d1 * s - (p2 + d2 * t)).sqrMagnitude();
}

float SqDistPointBox(const Vector3& p, const WorldShape& box) {
    return SqDistLocalPointAabb(ToLocal(box, p), box.halfExtents);
}

namespace {

// The squared distance from the segment la-lb (in the box's frame) to the box |x| <= he.
float SqDistLocalSegmentAabb(const Vector3& la, const Vector3& lb, const Vector3& he) {
    if (SegmentHitsLocalAabb(la, lb, he)) return 0;
    // The squared distance to a convex set is convex along the segment: golden-section search.
    auto f = [&](float t) { return SqDistLocalPointAabb(la + (lb - la) * t, he); };
    constexpr float kInvPhi = 0.6180339887f;
    float lo = 0, hi = 1;
    float x1 = hi - kInvPhi * (hi - lo), x2 = lo + kInvPhi * (hi - lo);
    float f1 = f(x1), f2 = f(x2);
    for (int i = 0; i < 40; ++i) {
        if (f1 < f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - kInvPhi * (hi - lo);
            f1 = f(x1);
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + kInvPhi * (hi - lo);
            f2 = f(x2);
        }
    }
    return std::min({f1, f2, f(0), f(1)});
}

// The least squared distance from the segment la-lb to the box |x| <= he, in double precision:
// along the segment it is a convex piecewise quadratic whose pieces end where a coordinate
// crosses a face plane, so its least value is at a piece's end or a piece's own minimum.
double MinSqDistLocalSegmentAabb(const Vector3& la, const Vector3& lb, const Vector3& he) {
    double a[3], d[3], e[3];
    for (int i = 0; i < 3; ++i) a[i] = la[i], d[i] = static_cast<double>(lb[i]) - la[i], e[i] = he[i];
    auto at = [&](double t) {
        double sq = 0;
        for (int i = 0; i < 3; ++i) {
            const double v = std::abs(a[i] + d[i] * t) - e[i];
            if (v > 0) sq += v * v;
        }
        return sq;
    };
    double ends[8] = {0, 1};
    int n = 2;
    for (int i = 0; i < 3; ++i)
        if (d[i] != 0)
            for (double face : {-e[i], e[i]}) {
                const double t = (face - a[i]) / d[i];
                if (t > 0 && t < 1) ends[n++] = t;
            }
    for (int k = 1; k < n; ++k)  // at most eight: insertion sort
        for (int j = k; j > 0 && ends[j] < ends[j - 1]; --j) std::swap(ends[j], ends[j - 1]);
    double best = std::min(at(0), at(1));
    for (int k = 0; k + 1 < n; ++k) {
        const double t0 = ends[k], t1 = ends[k + 1], mid = 0.5 * (t0 + t1);
        // On this piece each axis is below, inside or above the box throughout.
        double qa = 0, qb = 0;
        for (int i = 0; i < 3; ++i) {
            const double v = a[i] + d[i] * mid;
            if (v > e[i] || v < -e[i]) {
                const double c = v > 0 ? e[i] : -e[i];
                qa += d[i] * d[i];
                qb += d[i] * (a[i] - c);
            }
        }
        best = std::min(best, at(t0));
        if (qa > 0) best = std::min(best, at(std::clamp(-qb / qa, t0, t1)));
    }
    return best;
}

// SqDistLocalSegmentAabb(la, lb, he) <= reach * reach, deciding most cases without the search and
// always as the search would: its result is one of the distances it samples along the segment,
// so an end within reach settles it, and so does a lower bound for every sample beyond reach.
bool LocalSegmentAabbWithin(const Vector3& la, const Vector3& lb, const Vector3& he, float reach) {
    const float reach2 = reach * reach;
    const Vector3 d = lb - la;
    // Shapes gone non-finite: the search alone says what it says.
    if (!std::isfinite(la.x + la.y + la.z + d.x + d.y + d.z)) return SqDistLocalSegmentAabb(la, lb, he) <= reach2;
    if (SegmentHitsLocalAabb(la, lb, he)) return 0 <= reach2;
    const Vector3 end = la + d * 1.0f;  // the sample at t = 1, as the search forms it
    if (SqDistLocalPointAabb(la, he) <= reach2 || SqDistLocalPointAabb(end, he) <= reach2) return true;
    // Every sample lies within the segment's bounds (up to rounding, which the slack covers), so
    // its distance on each axis is at least the gap between those bounds and the box.
    float bound = 0;
    for (int i = 0; i < 3; ++i) {
        const float lo = std::min(la[i], lb[i]), hi = std::max(la[i], lb[i]);
        const float slack = 1e-5f * (std::abs(la[i]) + std::abs(lb[i]) + he[i]);
        const float gap = std::max({lo - he[i], -he[i] - hi, 0.0f}) - slack;
        if (gap > 0) bound += gap * gap;
    }
    if (bound * (1.0f - 1e-5f) > reach2) return false;
    // The true distance, and the same slack: beyond reach, every sample is too.
    float spread = 0;
    for (int i = 0; i < 3; ++i) spread += std::abs(la[i]) + std::abs(lb[i]) + he[i];
    const double near = std::sqrt(MinSqDistLocalSegmentAabb(la, lb, he) * (1 - 1e-9)) - 1e-5 * spread;
    if (near > 0 && near * near * (1 - 1e-5) > reach2) return false;
    return SqDistLocalSegmentAabb(la, lb, he) <= reach2;
}

}  // namespace

float SqDistSegmentBox(const Vector3& a, const Vector3& b, const WorldShape& box) {
    return SqDistLocalSegmentAabb(ToLocal(box, a), ToLocal(box, b), box.halfExtents);
}

bool Overlap(const WorldShape& a, const WorldShape& b, float margin) {
    // Order the pair so that a.kind <= b.kind: sphere < box < capsule.
    if (static_cast<int>(a.kind) > static_cast<int>(b.kind)) return Overlap(b, a, margin);
    auto within = [](float sq, float reach) { return reach >= 0 && sq <= reach * reach; };
    switch (a.kind) {
        case ShapeKind::Sphere:
            switch (b.kind) {
                case ShapeKind::Sphere:
                    return within((a.center - b.center).sqrMagnitude(), a.radius + b.radius + margin);
                case ShapeKind::Box: return within(SqDistPointBox(a.center, b), a.radius + margin);
                case ShapeKind::Capsule:
                    return within(SqDistPointSegment(a.center, b.SegmentStart(), b.SegmentEnd()),
                                  a.radius + b.radius + margin);
            }
            break;
        case ShapeKind::Box:
            switch (b.kind) {
                case ShapeKind::Box: return BoxBox(a, b, margin);
                case ShapeKind::Capsule: {
                    const float reach = b.radius + margin;
                    return reach >= 0 && LocalSegmentAabbWithin(ToLocal(a, b.SegmentStart()),
                                                                 ToLocal(a, b.SegmentEnd()), a.halfExtents, reach);
                }
                case ShapeKind::Sphere: break;
            }
            break;
        case ShapeKind::Capsule:
            return within(SqDistSegmentSegment(a.SegmentStart(), a.SegmentEnd(), b.SegmentStart(), b.SegmentEnd()),
                          a.radius + b.radius + margin);
    }
    return false;
}

// The comparisons are strict, so a point on the surface is outside and a ray may start there.
bool Contains(const WorldShape& s, const Vector3& p) {
    switch (s.kind) {
        case ShapeKind::Sphere: return (p - s.center).sqrMagnitude() < s.radius * s.radius;
        case ShapeKind::Capsule:
            return SqDistPointSegment(p, s.SegmentStart(), s.SegmentEnd()) < s.radius * s.radius;
        case ShapeKind::Box: {
            Vector3 l = ToLocal(s, p);
            return std::abs(l.x) < s.halfExtents.x && std::abs(l.y) < s.halfExtents.y &&
                   std::abs(l.z) < s.halfExtents.z;
        }
    }
    return false;
}

bool Raycast(const WorldShape& s, const Vector3& o, const Vector3& d, float maxDistance, float& distance,
             Vector3& normal) {
    // From here on, distance and normal are written only when the result is true.
    if (Contains(s, o)) return false;
    switch (s.kind) {
        case ShapeKind::Sphere: {
            float t;
            if (!RaySphere(s.center, s.radius, o, d, t) || t > maxDistance) return false;
            distance = t;
            normal = (o + d * t - s.center).normalized();
            return true;
        }
        case ShapeKind::Box: {
            Vector3 lo = ToLocal(s, o);
            Vector3 ld(Dot(d, s.axes[0]), Dot(d, s.axes[1]), Dot(d, s.axes[2]));
            // [tmin, tmax] is the stretch of the ray inside the slabs so far, and the last slab to
            // raise tmin is the face that was hit. From local x = -3 along +x with half extent 1,
            // the x slab gives [2, 4] and a normal along -x.
            float tmin = 0, tmax = maxDistance;
            int hitAxis = -1;
            float hitSign = 0;
            for (int i = 0; i < 3; ++i) {
                float he = s.halfExtents[i];
                if (std::abs(ld[i]) < 1e-12f) {
                    if (lo[i] < -he || lo[i] > he) return false;
                    continue;
                }
                float inv = 1.0f / ld[i];
                float t1 = (-he - lo[i]) * inv, t2 = (he - lo[i]) * inv;
                float sign = -1;  // entering through the -he face
                // The ray runs towards the negative side, so it enters through the +he face.
                if (t1 > t2) {
                    std::swap(t1, t2);
                    sign = 1;
                }
                // Strictly greater, so a ray that enters two slabs at the same t keeps the lower
                // axis for its normal.
                if (t1 > tmin) {
                    tmin = t1;
                    hitAxis = i;
                    hitSign = sign;
                }
                tmax = std::min(tmax, t2);
                if (tmin > tmax) return false;
            }
            if (hitAxis < 0) return false;  // only when the origin is on the surface
            distance = tmin;
            normal = s.axes[hitAxis] * hitSign;
            return true;
        }
        case ShapeKind::Capsule: {
            Vector3 pa = s.SegmentStart(), pb = s.SegmentEnd();
            // The side and both caps compete for the smallest t, starting from the allowed
            // maximum.
            float best = maxDistance;
            bool hit = false;
            float t;
            Vector3 ba = pb - pa, oa = o - pa;
            float baba = Dot(ba, ba), bard = Dot(ba, d), baoa = Dot(ba, oa);
            float a = baba - bard * bard;
            // a falls to zero when the ray runs along the axis; only the caps can then be entered
            // first. A capsule without length skips the side too and is tested as a sphere.
            if (baba > 1e-12f && a > 1e-9f * baba) {
                // The side: points at distance r from the axis line, between the caps.
                float rdoa = Dot(d, oa), oaoa = Dot(oa, oa);
                float b = baba * rdoa - baoa * bard;
                float c = baba * oaoa - baoa * baoa - s.radius * s.radius * baba;
                float h = b * b - a * c;
                if (h >= 0) {
                    t = (-b - std::sqrt(h)) / a;
                    // Position along the axis, scaled by baba: 0 is at pa and baba at pb.
                    float y = baoa + t * bard;
                    if (t >= 0 && y > 0 && y < baba && t <= best) {
                        best = t;
                        hit = true;
                    }
                }
            }
            // The caps are tested as whole spheres. Their inner halves do no harm: they lie within
            // the capsule, so a ray cannot reach them before its true entry point.
            for (const Vector3& cap : {pa, pb}) {
                if (RaySphere(cap, s.radius, o, d, t) && t <= best) {
                    best = t;
                    hit = true;
                }
            }
            if (!hit) return false;
            distance = best;
            Vector3 p = o + d * best;
            // The normal points away from the nearest point of the core segment, which is right
            // for the side and the caps alike.
            float tt = baba > 1e-12f ? Clamp01(Dot(p - pa, ba) / baba) : 0.0f;
            normal = (p - (pa + ba * tt)).normalized();
            return true;
        }
    }
    return false;
}

}  // namespace engine::physics
