/*
 * Fills, orders and picks from the links of one road node. The counts must be final before
 * Allocate sizes the arrays; AddLink and AddDirLink then fill that many slots, and Sort runs once
 * they are full. Prepare touches only the route search state, so the links survive from one search
 * to the next.
 */
#include "game/city/road/FindNode.h"

#include <limits>
#include <utility>

#include "engine/core/Random.h"

int FindNode::GetRandomConection(int except) const {
    if (allLinksNum <= 0) return nNode;
    if (allLinksNum == 1) return allLinks[0];
    int candidates = 0;
    for (int i = 0; i < allLinksNum; ++i)
        if (allLinks[static_cast<size_t>(i)] != except) ++candidates;
    if (candidates == 0) return except;
    // Counts down over the allowed links: with links 4, 7, 9 and except 7 there are two
    // candidates, and a pick of 1 passes 4, skips 7 and returns 9.
    int pick = engine::Random::Range(0, candidates);
    for (int i = 0; i < allLinksNum; ++i) {
        const int link = allLinks[static_cast<size_t>(i)];
        if (link == except) continue;
        if (pick-- == 0) return link;
    }
    return except;  // not reached
}

int FindNode::GetRandomDirection() const {
    if (dirLinksNum <= 0) return nNode;
    return dirLinks[static_cast<size_t>(engine::Random::Range(0, dirLinksNum))];
}

void FindNode::Allocate() {
    allLinks.assign(static_cast<size_t>(allLinksNum), -1);
    allDistances.assign(static_cast<size_t>(allLinksNum), 0.0f);
    dirLinks.assign(static_cast<size_t>(dirLinksNum), -1);
    dirDistances.assign(static_cast<size_t>(dirLinksNum), 0.0f);
    ilink = 0;
    dLink = 0;
}

void FindNode::AddLink(int node, float distance) {
    allLinks[static_cast<size_t>(ilink)] = node;
    allDistances[static_cast<size_t>(ilink)] = distance;
    ++ilink;
}

void FindNode::AddDirLink(int node, float distance) {
    dirLinks[static_cast<size_t>(dLink)] = node;
    dirDistances[static_cast<size_t>(dLink)] = distance;
    ++dLink;
}

void FindNode::Prepare() {
    // Infinity lets the first route that arrives win the plain cost comparison in Road::Expand.
    cost = std::numeric_limits<float>::infinity();
    parent = -1;
    closed = false;
}

void FindNode::Sort() {
    for (int pass = 0; pass + 1 < allLinksNum; ++pass)
        for (int i = 0; i + 1 < allLinksNum - pass; ++i) {
            const size_t a = static_cast<size_t>(i), b = a + 1;
            if (allDistances[a] > allDistances[b]) {
                // The two arrays are matched by index, so both must swap together.
                std::swap(allDistances[a], allDistances[b]);
                std::swap(allLinks[a], allLinks[b]);
            }
        }
}
