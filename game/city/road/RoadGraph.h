#pragma once
// The authored parts of a road graph and a place on it.
//
// Scene data of a road (see Road.h):
//   "nodes": [ { "position": [x, y, z], "radius": 1 }, ... ]   a node's index is its place in the list
//   "edges": [ { "node1": 0, "node2": 1 }, ... ]              joins both ways; node1 -> node2 is the lane
#include <string>

#include "engine/data/FieldsFwd.h"
#include "engine/math/Vector3.h"

// A point of the graph with the circle around it on which people pick their target point.
struct Node {
    engine::Vector3 position = engine::Vector3::zero();
    float radius = 1;

    static void Describe(engine::FieldSet<Node>& f);
};

// Joins node1 and node2 in both directions for general movement, and stands for one directed
// link node1 -> node2 (the lane direction for cars).
struct Edge {
    int node1 = 0;
    int node2 = 0;

    Edge() = default;
    Edge(int n1, int n2) : node1(n1), node2(n2) {}
    void Swap() {
        const int t = node1;
        node1 = node2;
        node2 = t;
    }

    static void Describe(engine::FieldSet<Edge>& f);
};

// A place on the graph: on the edge from `previous` to `next` at `position`, or at node
// `previous` when both are the same.
struct PathPosition {
    int previous = -1;
    int next = -1;
    engine::Vector3 position = engine::Vector3::zero();

    PathPosition() = default;
    // Staying at `node`.
    explicit PathPosition(int node) : previous(node), next(node) {}
    PathPosition(int previous_, int next_, const engine::Vector3& position_)
        : previous(previous_), next(next_), position(position_) {}

    bool Staying() const { return previous == next; }
    // The node when staying, else -1.
    int StayingPos() const { return Staying() ? previous : -1; }
    // "beg=P, end=N, pos=(x, y, z)".
    std::string ToString() const;
};
