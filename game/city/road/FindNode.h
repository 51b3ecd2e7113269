#pragma once
// The search record of one road node: its neighbours with the distances to them (every edge,
// both ways, nearest first) and its directed neighbours (edges leaving it, in edge-list order),
// plus the state of the current route search. Built by Road::Initialize().
#include <vector>

class FindNode {
public:
    // The node's own index.
    int nNode = 0;

    // Every neighbour through an edge in either direction, sorted by distance (ties keep fill order).
    std::vector<int> allLinks;
    std::vector<float> allDistances;
    int allLinksNum = 0;

    // Neighbours reached by edges whose node1 is this node, in edge-list order.
    std::vector<int> dirLinks;
    std::vector<float> dirDistances;
    int dirLinksNum = 0;

    // Search state.
    float cost = 0;
    int parent = -1;
    bool closed = false;

    // Fill cursors while the arrays are built.
    int ilink = 0;
    int dLink = 0;

    FindNode() = default;
    explicit FindNode(int node) : nNode(node) {}

    // A random neighbour other than `except`: the node itself when it has no links, the only
    // link even when it is `except` (turn back at a dead end), and `except` when every link is
    // `except` (duplicate edges to one neighbour).
    int GetRandomConection(int except) const;
    // A uniformly random directed neighbour; the node itself when it has none.
    int GetRandomDirection() const;
    const std::vector<int>& GetAllLink() const { return allLinks; }

    // Sizes the four arrays from the counts and rewinds the fill cursors.
    void Allocate();
    // Appends a neighbour (either direction) / a directed neighbour.
    void AddLink(int node, float distance);
    void AddDirLink(int node, float distance);

    // Resets the search state: not reached (+infinity), no parent, open.
    void Prepare();
    // Bubble-sorts the all-links by distance, swapping only on strictly greater.
    void Sort();
};
