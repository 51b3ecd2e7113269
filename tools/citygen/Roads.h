#pragma once
// A city's streets as junctions joined by roads (centre polylines), turned into the two graphs
// the traffic walks:
//
// - cars: every road has one lane each way, right-hand traffic. A lane is a chain of nodes from
//   just after one junction to just before the next; at a junction each incoming lane links to
//   the outgoing lane of every other road there (a dead end links back into its own road), so
//   every node has an outgoing link and the graph is strongly connected when the streets are
//   connected. Cars start on links of at least 20 units, so a road asks for a car per lane or
//   gets its long links split.
// - people: a sidewalk along each side of every road, joined at the corners between
//   neighbouring roads and by a crossing over each road's mouth at junctions of three roads or
//   more (and at dead ends).
#include <string>
#include <vector>

#include "tools/citygen/Geometry.h"

namespace citygen {

struct Graph {
    struct Node {
        P2 p;
        double radius = 1;
    };
    std::vector<Node> nodes;
    std::vector<std::pair<int, int>> edges;  // node1 -> node2

    int Add(const P2& p, double radius = 1) {
        nodes.push_back({p, radius});
        return static_cast<int>(nodes.size()) - 1;
    }
    void Link(int a, int b) { edges.emplace_back(a, b); }
};

struct RoadNet {
    struct Road {
        int a = 0, b = 0;        // junction indices; path runs from a to b
        std::vector<P2> path;    // centre line, first point at junction a, last at junction b
        double width = 10;       // carriageway (two lanes)
        bool carLaneAB = false;  // start a car on the a -> b lane
        bool carLaneBA = false;  // start a car on the b -> a lane
        bool cars = true;        // part of the car graph
    };
    std::vector<P2> junctions;
    std::vector<Road> roads;
    double sidewalkOffset = 1.5;  // from the carriageway edge to the sidewalk line
    double walkRadius = 0.8;      // people pick a point on this circle around a sidewalk node

    int AddJunction(const P2& p) {
        junctions.push_back(p);
        return static_cast<int>(junctions.size()) - 1;
    }
    int AddRoad(int a, int b, std::vector<P2> inner, double width, bool carAB, bool carBA) {
        Road r;
        r.a = a, r.b = b, r.width = width, r.carLaneAB = carAB, r.carLaneBA = carBA;
        r.path.push_back(junctions[static_cast<size_t>(a)]);
        for (const P2& p : inner) r.path.push_back(p);
        r.path.push_back(junctions[static_cast<size_t>(b)]);
        roads.push_back(std::move(r));
        return static_cast<int>(roads.size()) - 1;
    }
    // Roads touching junction j.
    std::vector<int> RoadsAt(int j) const;
    // How far from a junction's centre its lanes stop (half the widest road there, plus room).
    double JunctionRadius(int j) const;
};

struct Crossing {
    P2 from, to;  // across a road's mouth, sidewalk to sidewalk
    double roadWidth;
};

struct Graphs {
    Graph cars;
    Graph people;
    std::vector<Crossing> crossings;
    int carStarts = 0;  // links of at least 20 units (a car starts on each)
};

Graphs BuildGraphs(const RoadNet& net);

// Polyline helpers.
double PathLength(const std::vector<P2>& path);
// Point and unit direction at arc length s.
P2 PathPoint(const std::vector<P2>& path, double s, P2* dir = nullptr);
// The part between arc lengths s0 and s1, sampled at its own vertices plus both ends.
std::vector<P2> SubPath(const std::vector<P2>& path, double s0, double s1);
// Offset to the right of the direction of travel by `d` (negative: left), vertex by vertex.
std::vector<P2> OffsetPath(const std::vector<P2>& path, double d);
// Points along the path no farther than `step` apart, both ends included.
std::vector<P2> Resample(const std::vector<P2>& path, double step);

}  // namespace citygen
