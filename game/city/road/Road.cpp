/*
 * Keeps a graph of nodes and edges, answers questions about it and searches it for routes. Loaded
 * or edited data counts only as raw material: Initialize() turns it into per-node records in
 * findNodes, and the neighbour lookups and FindPath() refuse to run until it has. Position and
 * nearest-item queries read the raw nodes and edges directly. A search works in shared members
 * (findNodes, heap, way, target, isFind), so one Road holds one search at a time. The edits clear
 * ready, which closes the record-based calls until Initialize() runs again. The developer tool and
 * the debug lines sit on top of the same search state.
 */
#include "game/city/road/Road.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/DataError.h"
#include "engine/data/SceneLoader.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "game/GameSettings.h"

GLOOPOLIS_COMPONENT(Road, "Road");

// Gives, for example, "beg=2, end=5, pos=(1.00, 0.00, 3.50)". Very large coordinates could outgrow
// the buffer; snprintf then cuts the text short instead of writing past the end.
std::string PathPosition::ToString() const {
    char pos[96];
    std::snprintf(pos, sizeof pos, "(%.2f, %.2f, %.2f)", static_cast<double>(position.x),
                  static_cast<double>(position.y), static_cast<double>(position.z));
    return "beg=" + std::to_string(previous) + ", end=" + std::to_string(next) + ", pos=" + pos;
}

void Road::Describe(engine::FieldSet<Road>& f) {
    f.Field("optimized", &Road::optimized);
    f.Field("drawInPlayMode", &Road::drawInPlayMode);
    f.Field("nodes", &Road::nodes);
    f.Custom("edges", [](Road& self, const engine::Json& j, const engine::ReadContext& c) {
        engine::FieldIO<std::vector<Edge>>::Read(j, self.edges, c);
        // The node count is known only once every field is read: checked in OnDataLoaded.
        self.edgesFile = c.file;
        self.edgesPath = c.path;
    });
}

// A bad index stops the load with the place in the data: for the second end of the fourth edge the
// path is edgesPath plus "/3/node2".
void Road::OnDataLoaded() {
    const int count = static_cast<int>(nodes.size());
    const auto check = [&](size_t edge, const char* key, int node) {
        if (node >= 0 && node < count) return;
        throw engine::DataError(edgesFile, edgesPath + "/" + std::to_string(edge) + "/" + key,
                                "node " + std::to_string(node) + " does not exist (the road has " +
                                    std::to_string(count) + " nodes)");
    };
    for (size_t i = 0; i < edges.size(); ++i) {
        check(i, "node1", edges[i].node1);
        check(i, "node2", edges[i].node2);
    }
}

std::string Road::Where() const { return "Road '" + gameObject().Path() + "'"; }

// `what` opens the message, so "route start" with node 7 reads "route start 7 does not exist (the
// road has 5 nodes)" after the road's name.
void Road::CheckNode(int node, const char* what) const {
    if (node < 0 || static_cast<size_t>(node) >= nodes.size())
        throw std::out_of_range(Where() + ": " + what + " " + std::to_string(node) + " does not exist (the road has " +
                                std::to_string(nodes.size()) + " nodes)");
}

void Road::Initialize() {
    // Edges are checked again because AddEdge() accepts any indices. This runs before anything is
    // changed, so a throw leaves `instance` and the existing records as they were.
    for (size_t i = 0; i < edges.size(); ++i) {
        const std::string what = "edge " + std::to_string(i) + " joins node";
        CheckNode(edges[i].node1, what.c_str());
        CheckNode(edges[i].node2, what.c_str());
    }
    instance = this;

    findNodes.clear();
    findNodes.reserve(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) findNodes.emplace_back(static_cast<int>(i));

    // First pass: count only, so that Allocate() can size the arrays before they are filled. An
    // edge 0 -> 1 adds one to allLinksNum of both nodes but to dirLinksNum of node 0 alone.
    for (const Edge& e : edges) {
        ++findNodes[static_cast<size_t>(e.node1)].allLinksNum;
        ++findNodes[static_cast<size_t>(e.node2)].allLinksNum;
        ++findNodes[static_cast<size_t>(e.node1)].dirLinksNum;
    }
    for (FindNode& f : findNodes) f.Allocate();

    // Second pass: fill in the same edges that were counted. Distances are straight lines measured
    // now; a node moved afterwards keeps its old distances until the next Initialize().
    for (const Edge& e : edges) {
        const size_t a = static_cast<size_t>(e.node1), b = static_cast<size_t>(e.node2);
        const float d = engine::Vector3::Distance(nodes[a].position, nodes[b].position);
        findNodes[a].AddLink(e.node2, d);
        findNodes[b].AddLink(e.node1, d);
        findNodes[a].AddDirLink(e.node2, d);
    }
    for (FindNode& f : findNodes) f.Sort();

    // The search lists never outgrow these in practice; growing past them is still correct.
    heap.clear();
    heap.reserve(nodes.size() * 2);
    way.clear();
    way.reserve(nodes.size());
    ready = true;
}

// The common gate of the neighbour lookups. `ready` is tested first because the index is checked
// against `nodes`, and findNodes matches that size only while the graph has not been edited since
// Initialize().
const FindNode& Road::Search(int point) const {
    if (!ready) throw std::logic_error(Where() + ": Initialize() must run before the graph is walked");
    CheckNode(point, "node");
    return findNodes[static_cast<size_t>(point)];
}

engine::Vector3 Road::GetPointPosition(int wayPoint) const {
    CheckNode(wayPoint, "node");
    return nodes[static_cast<size_t>(wayPoint)].position;
}

// The reference points into findNodes, so it must not be kept across an Initialize() call, which
// destroys the records. The same holds for GetDirConectios().
const std::vector<int>& Road::GetAllConections(int point) const { return Search(point).allLinks; }

const std::vector<int>& Road::GetDirConectios(int point) const { return Search(point).dirLinks; }

int Road::FindNextPoint(int currentWayPoint, int lastWayPoint) const {
    return Search(currentWayPoint).GetRandomConection(lastWayPoint);
}

int Road::FindNextPointWithDir(int point) const { return Search(point).GetRandomDirection(); }

// The point lies on the rim, not inside the circle, at the node's own height: 90 degrees with
// radius 2 gives an offset of about (0, 0, 2).
engine::Vector3 Road::RandomV3InPointRadius(int wayPoint) const {
    CheckNode(wayPoint, "node");
    const Node& n = nodes[static_cast<size_t>(wayPoint)];
    const float a = static_cast<float>(engine::Random::Range(0, 360)) * engine::Mathf::Deg2Rad;
    return n.position + engine::Vector3(engine::Mathf::Cos(a) * n.radius, 0, engine::Mathf::Sin(a) * n.radius);
}

int Road::NearestNode(const engine::Vector3& source) const {
    int best = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < nodes.size(); ++i) {
        const float d = engine::Vector3::Distance(nodes[i].position, source);
        // The first node is taken whatever its distance, so a graph with nodes does not return -1.
        if (best < 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

// Only midpoints are compared. Standing at one end of an edge 100 long gives it a distance of 50,
// so a short edge whose midpoint is 20 away wins.
int Road::NearestEdge(const engine::Vector3& source) const {
    int best = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < edges.size(); ++i) {
        const Edge& e = edges[i];
        // This query works without Initialize(), so an edge with a missing end can still be in the
        // list; it is passed over.
        if (e.node1 < 0 || e.node2 < 0 || static_cast<size_t>(e.node1) >= nodes.size() ||
            static_cast<size_t>(e.node2) >= nodes.size())
            continue;
        const engine::Vector3 mid =
            (nodes[static_cast<size_t>(e.node1)].position + nodes[static_cast<size_t>(e.node2)].position) * 0.5f;
        const float d = engine::Vector3::Distance(mid, source);
        if (best < 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

// A missing target is an ordinary "no route" and returns null even before Initialize(), while a
// missing start node throws.
const std::vector<int>* Road::FindPath(int targetNode, const PathPosition& pathPos) {
    if (targetNode < 0 || static_cast<size_t>(targetNode) >= nodes.size()) return nullptr;
    if (!ready) throw std::logic_error(Where() + ": Initialize() must run before a route search");
    CheckNode(pathPos.previous, "route start");
    CheckNode(pathPos.next, "route start");

    target = targetNode;
    isFind = false;
    way.clear();
    heap.clear();
    // Costs, parents and closed marks of the previous search would otherwise block or misdirect
    // this one.
    for (FindNode& f : findNodes) f.Prepare();

    if (pathPos.Staying()) {
        const int s = pathPos.previous;
        findNodes[static_cast<size_t>(s)].cost = 0;
        // The pointer is not null here, which lets a caller tell "already there" from "cannot be
        // reached".
        if (s == target) {
            isFind = true;
            return &way;
        }
        heap.push_back(s);
    } else {
        const int p = pathPos.previous, n = pathPos.next;
        FindNode& fp = findNodes[static_cast<size_t>(p)];
        FindNode& fn = findNodes[static_cast<size_t>(n)];
        // Both ends of the edge compete as starts, each charged with the distance already
        // separating it from the position. With 3 to p and 7 to n, a node 10 beyond p costs 13,
        // and 5 beyond n it costs 12.
        fp.cost = engine::Vector3::Distance(nodes[static_cast<size_t>(p)].position, pathPos.position);
        fn.cost = engine::Vector3::Distance(nodes[static_cast<size_t>(n)].position, pathPos.position);
        if (target == p || target == n) {
            isFind = true;
            way.push_back(target);
            return &way;
        }
        // Closing both ends keeps Expand() from giving either a parent, so Trace() stops at
        // whichever end the route leaves from. They are still expanded, because the loop does not
        // test `closed` on the nodes it takes out.
        fp.closed = true;
        fn.closed = true;
        heap.push_back(p);
        heap.push_back(n);
    }

    while (!isFind) {
        // `way` is still empty at this point, so a failed search leaves no route to draw.
        if (heap.empty()) return nullptr;
        // Lowest cost first; the earliest of equal costs wins.
        size_t at = 0;
        float lowest = findNodes[static_cast<size_t>(heap[0])].cost;
        for (size_t i = 1; i < heap.size(); ++i) {
            const float c = findNodes[static_cast<size_t>(heap[i])].cost;
            if (c < lowest) {
                lowest = c;
                at = i;
            }
        }
        const int m = heap[at];
        // Erasing in place keeps the remaining entries in insertion order, which the rule for
        // equal costs relies on.
        heap.erase(heap.begin() + static_cast<std::ptrdiff_t>(at));
        Expand(m);
        // A node can be listed twice if its cost was lowered while it waited. Its cost is fixed
        // once closed, so the second turn finds no neighbour to improve.
        findNodes[static_cast<size_t>(m)].closed = true;
    }
    return &way;
}

// Links are visited nearest first, and reaching the target ends the search at once. From m, with x
// at 2 and the target at 10, the route is m -> target even if x lies only 3 from the target.
void Road::Expand(int m) {
    const FindNode& fm = findNodes[static_cast<size_t>(m)];
    for (int i = 0; i < fm.allLinksNum; ++i) {
        const int b = fm.allLinks[static_cast<size_t>(i)];
        FindNode& fb = findNodes[static_cast<size_t>(b)];
        if (fb.closed) continue;
        // The test applies to nodes being entered, so a start node with two links is still
        // expanded. Links are counted per edge: two edges to the same neighbour also make two.
        if (optimized && b != target && fb.allLinksNum == 2) continue;
        const float c = fm.cost + fm.allDistances[static_cast<size_t>(i)];
        if (fb.cost > c) {
            fb.cost = c;
            fb.parent = m;
            if (b == target) {
                Trace(b);
                return;
            }
            heap.push_back(b);
        }
    }
}

// Follows the parents back from the target to a start, whose parent is -1, then reverses the list.
// `way` must be empty on entry, since the whole vector is reversed.
void Road::Trace(int from) {
    static constexpr int kMaxParents = 1000;
    isFind = true;
    way.push_back(from);
    int appended = 0;
    for (int p = findNodes[static_cast<size_t>(from)].parent; p != -1; p = findNodes[static_cast<size_t>(p)].parent) {
        way.push_back(p);
        // Bounds the walk should the parents form a loop: at the 1000th parent it logs and stops,
        // leaving 1001 nodes that end at the target.
        if (++appended == kMaxParents) {
            engine::Debug::LogError("Infinity cycle");
            break;
        }
    }
    std::reverse(way.begin(), way.end());
}

// Mind the argument order: the source comes first here, while the PathPosition overload takes the
// target first.
const std::vector<int>* Road::FindPath(int source, int targetNode) {
    return FindPath(targetNode, PathPosition(source));
}

// The positions are copied out, so the result survives later searches, unlike the list from
// FindPath(). Staying at the target gives an empty list, not nullopt.
std::optional<std::vector<engine::Vector3>> Road::FindPathV3(int source, int targetNode) {
    const std::vector<int>* path = FindPath(source, targetNode);
    if (!path) return std::nullopt;
    return PathIdToV3(*path);
}

std::vector<engine::Vector3> Road::PathIdToV3(const std::vector<int>& pathId) const {
    std::vector<engine::Vector3> out;
    out.reserve(pathId.size());
    for (int id : pathId) out.push_back(GetPointPosition(id));
    return out;
}

// ---------------------------------------------------------------- editing

int Road::AddNode(const engine::Vector3& position) {
    Node n;
    n.position = position;
    n.radius = 1;
    nodes.push_back(n);
    // The new node has no record in findNodes yet, so a lookup would index past its end.
    ready = false;
    return static_cast<int>(nodes.size()) - 1;
}

void Road::DeleteNode(int node) {
    CheckNode(node, "node");
    nodes.erase(nodes.begin() + node);
    // Edges must go before the indices shift. Deleting node 2 from 1-2, 2-3, 3-4 leaves 3-4,
    // renumbered 2-3; shifting first would make that edge look as if it touched node 2 and remove
    // it too.
    std::erase_if(edges, [node](const Edge& e) { return e.node1 == node || e.node2 == node; });
    for (Edge& e : edges) {
        if (e.node1 > node) --e.node1;
        if (e.node2 > node) --e.node2;
    }
    ready = false;
}

// The ends are not checked here; a wrong index surfaces as a throw from the next Initialize().
void Road::AddEdge(int node1, int node2) {
    edges.emplace_back(node1, node2);
    ready = false;
}

bool Road::HaveEdge(int node1, int node2) const {
    return std::any_of(edges.begin(), edges.end(), [&](const Edge& e) {
        return (e.node1 == node1 && e.node2 == node2) || (e.node1 == node2 && e.node2 == node1);
    });
}

void Road::DeleteEdge(int node1, int node2) {
    auto it = std::find_if(edges.begin(), edges.end(), [&](const Edge& e) {
        return (e.node1 == node1 && e.node2 == node2) || (e.node1 == node2 && e.node2 == node1);
    });
    // Nothing was removed, so the records still match and the road stays usable.
    if (it == edges.end()) return;
    edges.erase(it);
    ready = false;
}

// ---------------------------------------------------------------- developer tool

void Road::ToolPick(const engine::Vector3& groundPoint) {
    const int node = NearestNode(groundPoint);
    if (node < 0) return;
    if (testFrom == -1) {
        testFrom = node;
        return;
    }
    // FindPath() would throw on a road that is not ready, so the pick is dropped with a warning
    // and the source cleared.
    if (!ready) {
        engine::Debug::LogWarning(Where() + ": not initialised, no load test");
        testFrom = -1;
        return;
    }
    lastLoadTest = LoadTest{};
    lastLoadTest.from = testFrom;
    lastLoadTest.to = node;
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < kLoadTestSearches; ++i) {
        lastLoadTest.found = FindPath(node, PathPosition(testFrom)) != nullptr;
        ++lastLoadTest.searches;
    }
    // Covers all the searches together: 0.05 seconds over 500 searches is 0.1 ms each. The last
    // route stays in `way`, where the debug lines pick it up.
    lastLoadTest.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    testFrom = -1;
}

void Road::RebuildDebugLines() {
    debugLines.clear();
    // Drawing may happen after an edit and before Initialize(), when edges or the old route can
    // hold indices that no longer exist.
    const auto valid = [this](int n) { return n >= 0 && static_cast<size_t>(n) < nodes.size(); };
    for (const Edge& e : edges)
        if (valid(e.node1) && valid(e.node2))
            debugLines.push_back({nodes[static_cast<size_t>(e.node1)].position,
                                  nodes[static_cast<size_t>(e.node2)].position, engine::Color::black()});
    // Starts at 1 to join each node to the one before it; a route of one node or none adds no
    // line.
    for (size_t i = 1; i < way.size(); ++i)
        if (valid(way[i - 1]) && valid(way[i]))
            debugLines.push_back({nodes[static_cast<size_t>(way[i - 1])].position,
                                  nodes[static_cast<size_t>(way[i])].position, engine::Color::green()});
}

void Road::Update() {
    // The path tool's key is a debug key: only with cheats on.
    if (Zelvo::Game::CheatsEnabled && engine::Input::GetKeyDown(engine::KeyCode::L)) {
        if (engine::Camera* cam = engine::Camera::main()) {
            const engine::Ray ray = cam->ScreenPointToRay(engine::Input::mousePosition());
            engine::RaycastHit hit;
            // Only the "Ground" layer is tested, so things on other layers in front of the ground
            // do not block the pick.
            if (engine::Physics::Raycast(ray, kToolRayLength, engine::LayerMask::GetMask({"Ground"}), hit))
                ToolPick(hit.point);
        }
    }
    // Runs after the tool so that a route found this frame is listed in the same frame. Clearing
    // in the other case keeps old lines from lingering once drawing is switched off.
    if (drawInPlayMode) RebuildDebugLines();
    else debugLines.clear();
}
