/*
 * Turns centre lines and junctions into a directed car graph, a sidewalk graph and a list of
 * crossings. The polyline helpers do the geometry: a road is trimmed at its junctions, shifted
 * sideways and resampled into evenly spaced nodes. BuildGraphs first lays a chain per lane or
 * sidewalk and remembers its end nodes, then joins those ends junction by junction, so the chains
 * must exist before the joining passes run. Sides are kept relative to a road's a -> b direction
 * and converted when seen from a junction.
 */
#include "tools/citygen/Roads.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace citygen {

double PathLength(const std::vector<P2>& path) {
    double l = 0;
    for (size_t i = 1; i < path.size(); ++i) l += Dist(path[i - 1], path[i]);
    return l;
}

// Walks the segments until one reaches s. On (0,0), (10,0), (10,10) with s = 12, the first segment
// uses up 10 and the second gives t = 0.2, so the result is (10,2). Values outside the path clamp
// to its ends, and an s exactly on an inner vertex reports the direction of the segment arriving
// there.
P2 PathPoint(const std::vector<P2>& path, double s, P2* dir) {
    double acc = 0;
    for (size_t i = 1; i < path.size(); ++i) {
        double seg = Dist(path[i - 1], path[i]);
        if (acc + seg >= s || i + 1 == path.size()) {
            double t = seg > 1e-12 ? std::clamp((s - acc) / seg, 0.0, 1.0) : 0.0;
            if (dir) *dir = (path[i] - path[i - 1]).Normalized();
            return Lerp(path[i - 1], path[i], t);
        }
        acc += seg;
    }
    // Reached only with fewer than two points, where no segment can supply a direction.
    if (dir) *dir = P2(0, 1);
    return path.empty() ? P2() : path.front();
}

std::vector<P2> SubPath(const std::vector<P2>& path, double s0, double s1) {
    std::vector<P2> out;
    out.push_back(PathPoint(path, s0));
    double acc = 0;
    for (size_t i = 1; i + 1 < path.size(); ++i) {
        acc += Dist(path[i - 1], path[i]);
        // The margin keeps a vertex lying on a cut point from appearing twice. With vertices at
        // lengths 0, 10 and 20, cutting from 2 to 15 gives points at 2, 10 and 15.
        if (acc > s0 + 1e-6 && acc < s1 - 1e-6) out.push_back(path[i]);
    }
    out.push_back(PathPoint(path, s1));
    return out;
}

std::vector<P2> OffsetPath(const std::vector<P2>& path, double d) {
    std::vector<P2> out;
    for (size_t i = 0; i < path.size(); ++i) {
        P2 dirIn = i > 0 ? (path[i] - path[i - 1]).Normalized() : P2();
        P2 dirOut = i + 1 < path.size() ? (path[i + 1] - path[i]).Normalized() : P2();
        if (i == 0) dirIn = dirOut;
        if (i + 1 == path.size()) dirOut = dirIn;
        // The shift follows the bisector of the two normals, and c is the cosine of half the bend.
        // Dividing by c keeps both neighbouring segments d away: a 90 degree bend has c = 0.707
        // and moves the vertex 1.41 d. The floor of 0.5 limits the move to 2 d, reached at 120
        // degrees, so sharper bends do not shoot far out.
        P2 n = (dirIn.Right() + dirOut.Right()).Normalized();
        double c = Dot(n, dirIn.Right());
        out.push_back(path[i] + n * (d / std::max(c, 0.5)));
    }
    return out;
}

std::vector<P2> Resample(const std::vector<P2>& path, double step) {
    std::vector<P2> out;
    const double l = PathLength(path);
    // Rounds up to whole pieces, so a length of 50 with step 9.5 gives 6 pieces of about 8.33. The
    // small subtraction stops rounding noise from adding a piece when the length is an exact
    // multiple. At least one piece means at least two points, which the chain code relies on.
    // Inner vertices are not kept, so bends may be cut slightly.
    const int n = std::max(1, static_cast<int>(std::ceil(l / step - 1e-9)));
    for (int i = 0; i <= n; ++i) out.push_back(PathPoint(path, l * i / n));
    return out;
}

// Returns indices in ascending order, and a road with both ends at j appears once.
std::vector<int> RoadNet::RoadsAt(int j) const {
    std::vector<int> out;
    for (size_t i = 0; i < roads.size(); ++i)
        if (roads[i].a == j || roads[i].b == j) out.push_back(static_cast<int>(i));
    return out;
}

double RoadNet::JunctionRadius(int j) const {
    auto at = RoadsAt(j);
    double widest = 0;
    for (int r : at) widest = std::max(widest, roads[static_cast<size_t>(r)].width);
    if (at.size() == 1) return 2.5;
    if (at.size() == 2) return 0.5;
    // Three roads with a widest of 10 give 6. Roads closed to cars count towards both the number
    // and the width.
    return widest / 2 + 1.0;
}

namespace {

struct End {
    int road;
    bool atA;  // the junction is the road's start
    P2 dir;    // leaving the junction along the road
};

std::vector<P2> Directed(const RoadNet::Road& r, bool ab) {
    std::vector<P2> p = r.path;
    if (!ab) std::reverse(p.begin(), p.end());
    return p;
}

// Which side of a -> b (+1 right, -1 left) lies on the left of a road leaving junction J.
int LeftSideAt(const End& e) { return e.atA ? -1 : +1; }
int RightSideAt(const End& e) { return e.atA ? +1 : -1; }

// Treats both lines as endless, so the crossing may lie behind p or q. For unit directions den is
// the sine of the angle between them, and anything below 0.1, about 6 degrees, counts as parallel;
// out is then left untouched.
bool Intersect(const P2& p, const P2& u, const P2& q, const P2& v, P2& out) {
    double den = u.x * v.z - u.z * v.x;
    if (std::fabs(den) < 0.1) return false;
    P2 w = q - p;
    double t = (w.x * v.z - w.z * v.x) / den;
    out = p + u * t;
    return true;
}

}  // namespace

Graphs BuildGraphs(const RoadNet& net) {
    Graphs g;
    const size_t nr = net.roads.size();
    // ---- cars: lane chains
    std::vector<int> carFirst(nr * 2, -1), carLast(nr * 2, -1);  // [road * 2 + (ab ? 0 : 1)]
    for (size_t ri = 0; ri < nr; ++ri) {
        const RoadNet::Road& r = net.roads[ri];
        // Skipped roads keep -1 in both tables, so the turn pass has to filter on the same flag
        // before using them as node indices.
        if (!r.cars) continue;
        for (int dirIndex = 0; dirIndex < 2; ++dirIndex) {
            const bool ab = dirIndex == 0;
            std::vector<P2> p = Directed(r, ab);
            const int from = ab ? r.a : r.b, to = ab ? r.b : r.a;
            const double l = PathLength(p);
            const double t0 = net.JunctionRadius(from), t1 = net.JunctionRadius(to);
            // With a radius of 6 at both ends, a road needs a length of at least 14.
            if (l - t0 - t1 < 2.0)
                throw std::runtime_error("citygen: road " + std::to_string(ri) + " is too short for its junctions");
            // A quarter of the width is the middle of one half of the road. Because the path is
            // reversed for b -> a, the same positive offset puts that lane on the opposite side.
            std::vector<P2> lane = OffsetPath(SubPath(p, t0, l - t1), r.width / 4);
            std::vector<P2> pts = Resample(lane, 9.5);
            const bool wantCar = ab ? r.carLaneAB : r.carLaneBA;
            if (wantCar) {
                // One long first link (a car starts there); the rest short.
                size_t k = 1;
                while (k + 1 < pts.size() && Dist(pts[0], pts[k]) < 20.5) ++k;
                // Distances are straight lines from the first point. On a straight lane with 9.5
                // spacing they run 9.5, 19, 28.5, so k stops at 3 and points 1 and 2 are erased,
                // leaving one 28.5 link. The search aims for 20.5 but may end on the last point,
                // which still passes from 20.0 upward.
                if (Dist(pts[0], pts[k]) < 20.0)
                    throw std::runtime_error("citygen: road " + std::to_string(ri) +
                                             " has no room for a car's 20-unit start");
                pts.erase(pts.begin() + 1, pts.begin() + static_cast<long>(k));
            }
            int prev = -1;
            for (size_t i = 0; i < pts.size(); ++i) {
                int n = g.cars.Add(pts[i]);
                if (prev >= 0)
                    g.cars.Link(prev, n);
                else
                    carFirst[ri * 2 + static_cast<size_t>(dirIndex)] = n;
                prev = n;
            }
            carLast[ri * 2 + static_cast<size_t>(dirIndex)] = prev;
        }
    }
    // ---- cars: turns at junctions
    for (size_t j = 0; j < net.junctions.size(); ++j) {
        std::vector<int> at;
        for (int r : net.RoadsAt(static_cast<int>(j)))
            if (net.roads[static_cast<size_t>(r)].cars) at.push_back(r);
        for (int rin : at) {
            const RoadNet::Road& in = net.roads[static_cast<size_t>(rin)];
            // The lane arriving here: a -> b when this is b.
            int inNode = carLast[static_cast<size_t>(rin) * 2 + (in.b == static_cast<int>(j) ? 0 : 1)];
            for (int rout : at) {
                // Turning back into the same road is allowed only when no other car road meets
                // here, so that the arriving lane still has a way out.
                if (rout == rin && at.size() > 1) continue;
                const RoadNet::Road& out = net.roads[static_cast<size_t>(rout)];
                int outNode = carFirst[static_cast<size_t>(rout) * 2 + (out.a == static_cast<int>(j) ? 0 : 1)];
                g.cars.Link(inNode, outNode);
            }
        }
    }
    // Runs after the turns are added, so long links across a junction count too.
    for (const auto& [a, b] : g.cars.edges)
        if (Dist(g.cars.nodes[static_cast<size_t>(a)].p, g.cars.nodes[static_cast<size_t>(b)].p) >= 20.0) ++g.carStarts;

    // ---- people: sidewalk chains on both sides of every road
    std::vector<int> walkStart(nr * 2, -1), walkEnd(nr * 2, -1);  // [road * 2 + (side > 0 ? 0 : 1)], along a -> b
    auto leaving = [&](int r, int j) {
        P2 d;
        // Sampling slightly past the start skips a zero-length first segment, which has no usable
        // direction.
        PathPoint(Directed(net.roads[static_cast<size_t>(r)], net.roads[static_cast<size_t>(r)].a == j), 0.01, &d);
        return d;
    };
    auto walkTrim = [&](int j) {
        auto at = net.RoadsAt(j);
        double widest = 0;
        for (int r : at) widest = std::max(widest, net.roads[static_cast<size_t>(r)].width);
        const double off = widest / 2 + net.sidewalkOffset;
        if (at.size() == 1) return 0.5;
        if (at.size() == 2) {
            // A bend: the inner sidewalks meet where their lines cross.
            P2 u0 = leaving(at[0], j), u1 = leaving(at[1], j);
            // A straight continuation has opposite leaving directions and gives 0; a right angle
            // gives 90 degrees. The clamp keeps rounding from pushing the value outside what acos
            // accepts.
            double bend = std::acos(std::clamp(-Dot(u0, u1), -1.0, 1.0));
            // For width 10 and sidewalk offset 1.5, off is 6.5, and a 90 degree bend trims 6.5 *
            // tan(45) = 6.5. The cap at 120 degrees stops the tangent from growing without limit.
            return off * std::tan(std::min(bend, Rad(120)) / 2);
        }
        return off + 1.0;
    };
    for (size_t ri = 0; ri < nr; ++ri) {
        const RoadNet::Road& r = net.roads[ri];
        const double l = PathLength(r.path);
        const double t0 = walkTrim(r.a), t1 = walkTrim(r.b);
        for (int si = 0; si < 2; ++si) {
            const int side = si == 0 ? +1 : -1;
            // Both sidewalks run a -> b, unlike the lanes; only the sign of the offset differs.
            // Roads without cars get sidewalks as well.
            std::vector<P2> walk = OffsetPath(SubPath(r.path, t0, l - t1), side * (r.width / 2 + net.sidewalkOffset));
            std::vector<P2> pts = Resample(walk, 12.0);
            int prev = -1;
            for (const P2& p : pts) {
                int n = g.people.Add(p, net.walkRadius);
                if (prev >= 0)
                    g.people.Link(prev, n);
                else
                    walkStart[ri * 2 + static_cast<size_t>(si)] = n;
                prev = n;
            }
            walkEnd[ri * 2 + static_cast<size_t>(si)] = prev;
        }
    }
    // Chains run a -> b, so the node nearest the junction is the chain's start when the road
    // begins there and its end otherwise.
    auto walkNode = [&](const End& e, int side) {
        size_t k = static_cast<size_t>(e.road) * 2 + (side > 0 ? 0 : 1);
        return e.atA ? walkStart[k] : walkEnd[k];
    };
    for (size_t j = 0; j < net.junctions.size(); ++j) {
        const P2 J = net.junctions[j];
        std::vector<End> ends;
        for (int r : net.RoadsAt(static_cast<int>(j))) {
            const RoadNet::Road& road = net.roads[static_cast<size_t>(r)];
            End e;
            e.road = r;
            e.atA = road.a == static_cast<int>(j);
            std::vector<P2> p = Directed(road, e.atA);
            PathPoint(p, 0.01, &e.dir);
            ends.push_back(e);
        }
        // Sorting by angle puts the next road round on the left of the current one, so the left
        // sidewalk of one faces the right sidewalk of the next. The corner loop below depends on
        // this order.
        std::sort(ends.begin(), ends.end(), [](const End& x, const End& y) {
            return std::atan2(x.dir.z, x.dir.x) < std::atan2(y.dir.z, y.dir.x);
        });
        // At a dead end the two sidewalks are joined across the road, but no crossing is recorded.
        if (ends.size() == 1) {
            g.people.Link(walkNode(ends[0], LeftSideAt(ends[0])), walkNode(ends[0], RightSideAt(ends[0])));
            continue;
        }
        for (size_t i = 0; i < ends.size(); ++i) {
            const End& e0 = ends[i];
            // The index wraps, so the last road pairs with the first. With two roads this handles
            // both sides of the bend.
            const End& e1 = ends[(i + 1) % ends.size()];
            const double off0 = net.roads[static_cast<size_t>(e0.road)].width / 2 + net.sidewalkOffset;
            const double off1 = net.roads[static_cast<size_t>(e1.road)].width / 2 + net.sidewalkOffset;
            const int a = walkNode(e0, LeftSideAt(e0)), b = walkNode(e1, RightSideAt(e1));
            P2 left0(-e0.dir.z, e0.dir.x);
            P2 corner;
            // For roads of width 10 leaving along +x and +z, the sidewalk lines z = 6.5 and x =
            // 6.5 meet at (6.5, 6.5), about 9.2 from the centre and within the limit of 19.5.
            // Near-parallel lines have no usable meeting point, and very sharp angles put it far
            // away, so those sidewalk ends are linked directly.
            if (Intersect(J + left0 * off0, e0.dir, J + e1.dir.Right() * off1, e1.dir, corner) &&
                Dist(corner, J) < 3 * std::max(off0, off1)) {
                int c = g.people.Add(corner, net.walkRadius);
                g.people.Link(a, c);
                g.people.Link(c, b);
            } else {
                g.people.Link(a, b);
            }
        }
        // Joins the two sidewalk ends of the same road across its mouth, whereas the loop above
        // joined different roads. The crossing copies the node positions, so it holds no link back
        // to the graph.
        if (ends.size() >= 3) {
            for (const End& e : ends) {
                int a = walkNode(e, LeftSideAt(e)), b = walkNode(e, RightSideAt(e));
                g.people.Link(a, b);
                g.crossings.push_back({g.people.nodes[static_cast<size_t>(a)].p,
                                       g.people.nodes[static_cast<size_t>(b)].p,
                                       net.roads[static_cast<size_t>(e.road)].width});
            }
        }
    }
    return g;
}

}  // namespace citygen
