#pragma once
// One walkable graph of the city (people: sidewalks and crossings; cars: lanes), authored in
// scene data:
//
//   { "type": "Road", "optimized": true, "drawInPlayMode": false,
//     "nodes": [ { "position": [x, y, z], "radius": 1 }, ... ],
//     "edges": [ { "node1": 0, "node2": 1 }, ... ] }
//
// Initialize() builds one search record per node (FindNode): every neighbour with its distance,
// nearest first, and the directed neighbours along the edges' node1 -> node2 lanes. The traffic
// walks the graph a hop at a time through those lists. The route search is a cost-ordered search
// that stops the first time the target's cost is lowered, so its route is not always the
// shortest; in optimised mode it only passes through nodes with one link or three and more.
//
// Developer tool: pressing L casts a ray from the main camera through the pointer onto the
// "Ground" layer and picks the node nearest to the hit; the first pick is the source, the next
// runs the route search towards it 500 times in a row (a load test). With drawInPlayMode the
// edges (black) and the last route (green) are listed every frame in DebugLines() for a debug
// renderer.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "game/city/road/FindNode.h"
#include "game/city/road/RoadGraph.h"

class Road : public engine::Component {
public:
    // Search mode: skip nodes with exactly two links (other than the target).
    bool optimized = true;
    // List the graph and the last route as debug lines every frame.
    bool drawInPlayMode = false;
    std::vector<Node> nodes;
    std::vector<Edge> edges;

    // The road that was initialised last (reads null once it is gone).
    inline static engine::Ref<Road> instance;

    // Built by Initialize(), index-aligned with `nodes`.
    std::vector<FindNode> findNodes;
    // The route found by the last search, start node first.
    std::vector<int> way;
    // Open list of the search (a plain list; a node may be listed several times).
    std::vector<int> heap;
    int target = -1;
    bool isFind = false;
    // Source node of the developer tool; -1 when none is chosen.
    int testFrom = 0;

    // Builds the search records; becomes `instance`. Throws std::out_of_range naming the road
    // when an edge joins a node that does not exist.
    void Initialize();
    // True once Initialize() ran and the graph was not edited since.
    bool IsInitialized() const { return ready; }

    // The node's position (std::out_of_range for a node that does not exist).
    engine::Vector3 GetPointPosition(int wayPoint) const;
    engine::Vector3 operator[](int id) const { return GetPointPosition(id); }
    const std::vector<int>& GetAllConections(int point) const;
    const std::vector<int>& GetDirConectios(int point) const;
    // A random neighbour of the current node other than the last one (see FindNode).
    int FindNextPoint(int currentWayPoint, int lastWayPoint) const;
    // A uniformly random directed neighbour (the node itself when it has none).
    int FindNextPointWithDir(int point) const;
    // A random point on the node's circle: a whole number of degrees, then (cos, 0, sin) x radius.
    engine::Vector3 RandomV3InPointRadius(int wayPoint) const;
    // The node nearest to `source` (the first of equal distances), -1 for an empty graph.
    int NearestNode(const engine::Vector3& source) const;
    // The edge whose midpoint is nearest to `source` (the first of equal distances), -1 without edges.
    int NearestEdge(const engine::Vector3& source) const;

    // Route search from `pathPos` towards `target`: the node list in `way` (start first), or null
    // when the target does not exist or cannot be reached. The list is the road's own and is
    // replaced by the next search. Staying at the target gives an empty route; starting on an
    // edge one of whose ends is the target gives that one node.
    const std::vector<int>* FindPath(int target, const PathPosition& pathPos);
    // The search from a position staying at `source`.
    const std::vector<int>* FindPath(int source, int target);
    // The route as node positions (a new list), or none.
    std::optional<std::vector<engine::Vector3>> FindPathV3(int source, int target);
    std::vector<engine::Vector3> PathIdToV3(const std::vector<int>& pathId) const;

    // ---- graph editing (authoring; call Initialize() again before searching)
    // Appends a node of radius 1; returns its index.
    int AddNode(const engine::Vector3& position);
    // Removes the node and every edge touching it; later node indices move down by one.
    void DeleteNode(int node);
    // Appends an edge (no check for an existing one).
    void AddEdge(int node1, int node2);
    // An edge joins the two nodes in either direction.
    bool HaveEdge(int node1, int node2) const;
    // Removes the first edge joining the two nodes in either direction.
    void DeleteEdge(int node1, int node2);

    // ---- developer tool
    static constexpr float kToolRayLength = 999.0f;
    static constexpr int kLoadTestSearches = 500;

    struct DebugLine {
        engine::Vector3 from;
        engine::Vector3 to;
        engine::Color color;
    };
    // What the graph view draws this frame: every edge black, then the last route green; empty
    // unless drawInPlayMode.
    const std::vector<DebugLine>& DebugLines() const { return debugLines; }

    struct LoadTest {
        int from = -1;
        int to = -1;
        int searches = 0;
        bool found = false;   // the last search found a route
        double seconds = 0;   // wall time of all searches
    };
    // The last load test the tool ran (searches 0 before the first).
    const LoadTest& LastLoadTest() const { return lastLoadTest; }

    // The tool's pick at a ground point: the nearest node becomes the source, or, when a source
    // is chosen, the load test runs towards it and the source is cleared.
    void ToolPick(const engine::Vector3& groundPoint);
    // Refills DebugLines() from the graph and the last route.
    void RebuildDebugLines();

    void Update() override;
    void OnDataLoaded() override;

    static void Describe(engine::FieldSet<Road>& f);

private:
    const FindNode& Search(int point) const;
    void CheckNode(int node, const char* what) const;
    std::string Where() const;
    void Trace(int from);
    void Expand(int m);

    bool ready = false;
    std::vector<DebugLine> debugLines;
    LoadTest lastLoadTest;
    // Where the edges were read from, for an error naming the file and JSON path.
    std::string edgesFile, edgesPath;
};
