// Road graphs: the search records, the traffic's random walk, nearest node and edge, the route
// search (first-lowered-cost stop, optimised mode), editing, scene data and the developer tool.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "engine/data/DataError.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "game/GameSettings.h"
#include "game/city/road/Road.h"
#include "tests/support/Fixtures.h"

using engine::Vector3;

namespace {

// A found route, or {-99} for none.
std::vector<int> Path(const std::vector<int>* p) { return p ? *p : std::vector<int>{-99}; }

// Most tests here take their graph from MakeRoad(); those that need a bare road, a radius or an
// uninitialised state create the component themselves.
class RoadTest : public testsupport::EngineTest {
protected:
    // Builds a graph whose node indices are the positions in `points`, so each pair in `links`
    // refers to that order. Initialize() comes last because it derives the search records from the
    // nodes and edges, and adding a node afterwards makes them invalid again. Every call creates
    // another object, so a test can hold several roads at once, with Road::instance on the newest.
    Road* MakeRoad(const std::vector<Vector3>& points, const std::vector<std::pair<int, int>>& links,
                   bool optimized = true) {
        auto* road = engine::GameObject::Create("Road")->AddComponent<Road>();
        road->optimized = optimized;
        for (const Vector3& p : points) road->AddNode(p);
        for (auto [a, b] : links) road->AddEdge(a, b);
        road->Initialize();
        return road;
    }

};

// Initialize() fills two lists per node. Each edge counts for both of its ends in allLinks, but
// only for node1 in dirLinks. Node 0 is filled with 1, 2, 3 at distances 3, 1, 1; the stable sort
// by distance turns that into 2, 3, 1. The edge 2-0 is missing from its directed list because it
// starts at 2.
TEST_F(RoadTest, InitializeListsNeighboursNearestFirstAndDirectedLinksInEdgeOrder) {
    //      1 (dist 3)
    //  0 --+-- 2 (dist 1)      edges: 0-1, 2-0, 0-3, 3-2
    //      3 (dist 1, tie with 2)
    Road* road = MakeRoad({Vector3(0, 0, 0), Vector3(0, 0, 3), Vector3(1, 0, 0), Vector3(0, 1, 0)},
                          {{0, 1}, {2, 0}, {0, 3}, {3, 2}});
    ASSERT_EQ(road->findNodes.size(), 4u);
    const FindNode& n0 = road->findNodes[0];
    EXPECT_EQ(n0.nNode, 0);
    EXPECT_EQ(n0.allLinksNum, 3);
    EXPECT_EQ(n0.allLinks, (std::vector<int>{2, 3, 1})) << "sorted by distance; equal ones keep fill order";
    EXPECT_EQ(n0.allDistances, (std::vector<float>{1, 1, 3}));
    EXPECT_EQ(n0.dirLinks, (std::vector<int>{1, 3})) << "edges whose node1 is 0, in edge order";
    EXPECT_EQ(n0.dirDistances, (std::vector<float>{3, 1}));
    EXPECT_EQ(road->GetDirConectios(2), (std::vector<int>{0}));
    EXPECT_EQ(road->GetAllConections(2), (std::vector<int>{0, 3}));
    // Node 2 lists 0 at distance 1, then 3. From (1, 0, 0) to (0, 1, 0) is sqrt(2), so height
    // counts in edge lengths.
    EXPECT_FLOAT_EQ(road->findNodes[2].allDistances[1], std::sqrt(2.0f)) << "3D distance";
    // Node 1 appears only as the second end of 0-1, so it has a neighbour but no lane leading out.
    EXPECT_EQ(road->findNodes[1].dirLinksNum, 0);
    EXPECT_EQ(Road::instance.get(), road);
    EXPECT_EQ(road->GetPointPosition(1), Vector3(0, 0, 3));
    EXPECT_EQ((*road)[3], Vector3(0, 1, 0));
    EXPECT_THROW(road->GetPointPosition(4), std::out_of_range);
    EXPECT_THROW(road->GetAllConections(-1), std::out_of_range);

    Road* other = MakeRoad({Vector3::zero()}, {});
    EXPECT_EQ(Road::instance.get(), other) << "the last initialised road";
}

TEST_F(RoadTest, BadEdgesAndUninitialisedRoadsAreClearErrors) {
    auto* road = engine::GameObject::Create("Broken")->AddComponent<Road>();
    road->AddNode(Vector3::zero());
    EXPECT_THROW(road->GetAllConections(0), std::logic_error) << "not initialised";
    // AddEdge() takes index 3 although only node 0 exists. The check belongs to Initialize(),
    // which can then see the finished graph, whatever order it was put together in.
    road->AddEdge(0, 3);
    try {
        road->Initialize();
        ADD_FAILURE() << "an edge to a missing node was accepted";
    } catch (const std::out_of_range& e) {
        // The message has to carry both the object's name and the bad index, so that a faulty
        // graph can be found among several.
        EXPECT_NE(std::string(e.what()).find("Broken"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("3"), std::string::npos) << e.what();
    }
}

TEST_F(RoadTest, RouteSearchStopsTheFirstTimeTheTargetIsReached) {
    // S-A 1, A-T 2, S-T 10: S's links are visited A then T, so T is reached from S at once.
    const std::vector<Vector3> points{Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(10, 0, 0)};
    // Both modes must agree here. A has exactly two links and is passed over in optimised mode,
    // but T is the target and may be touched, so the direct edge gives the route either way.
    for (bool optimized : {false, true}) {
        Road* road = MakeRoad(points, {{0, 1}, {1, 2}, {0, 2}}, optimized);
        EXPECT_EQ(Path(road->FindPath(0, 2)), (std::vector<int>{0, 2})) << "optimized " << optimized;
        EXPECT_TRUE(road->isFind);
        EXPECT_EQ(road->target, 2);
        // The cost is the length of the direct edge S-T, the one that first lowered T from its
        // starting value.
        EXPECT_FLOAT_EQ(road->findNodes[2].cost, 10);
    }
}

// In optimised mode a node with exactly two links is not entered unless it is the target. Nodes
// with one link or with three stay reachable, so a plain chain is closed beyond its first inner
// node while crossings stay open.
TEST_F(RoadTest, OptimisedSearchSkipsNodesWithExactlyTwoLinks) {
    const std::vector<Vector3> chain{Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0)};
    Road* plain = MakeRoad(chain, {{0, 1}, {1, 2}}, false);
    EXPECT_EQ(Path(plain->FindPath(0, 2)), (std::vector<int>{0, 1, 2}));
    Road* optimized = MakeRoad(chain, {{0, 1}, {1, 2}}, true);
    EXPECT_EQ(optimized->FindPath(0, 2), nullptr) << "B has two links and is not the target";
    EXPECT_EQ(Path(optimized->FindPath(0, 1)), (std::vector<int>{0, 1})) << "the target itself may have two";

    // A star crossing: the branch node (3 links) is passed, the two-link node beside it is not.
    //   0 - 1 - 2        1 has links 0, 2, 3; 3 has links 1, 4 (two); 4 is a dead end.
    //       |
    //       3 - 4
    Road* star = MakeRoad({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(1, 0, 1), Vector3(2, 0, 1)},
                          {{0, 1}, {1, 2}, {1, 3}, {3, 4}}, true);
    // Node 1 may be passed because it has three links, and 2 is the target, so the route is the
    // same as in plain mode.
    EXPECT_EQ(Path(star->FindPath(0, 2)), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(star->FindPath(0, 4), nullptr);
    // The flag is read when a search runs. Switching it needs no new Initialize(), and the same
    // records now lead through node 3 to node 4.
    star->optimized = false;
    EXPECT_EQ(Path(star->FindPath(0, 4)), (std::vector<int>{0, 1, 3, 4}));
}

TEST_F(RoadTest, StartsStayingOrOnAnEdge) {
    // 0 - 1 - 2 - 3 along x, with a branch 1 - 4 so that 1 has three links.
    Road* road = MakeRoad({Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(4, 0, 0), Vector3(6, 0, 0), Vector3(2, 0, 2)},
                          {{0, 1}, {1, 2}, {2, 3}, {1, 4}}, false);
    // An empty route is a found one. Path() turns a null result into {-99}, so this comparison
    // fails if staying were reported as no route.
    EXPECT_EQ(Path(road->FindPath(2, PathPosition(2))), (std::vector<int>{})) << "staying at the target";
    EXPECT_TRUE(road->isFind);
    // A start on an edge is a position between two nodes, not a node, so the route holds only the
    // nodes still to be visited.
    EXPECT_EQ(Path(road->FindPath(2, PathPosition(1, 2, Vector3(3, 0, 0)))), (std::vector<int>{2}))
        << "an end of the start edge is the target";
    EXPECT_EQ(Path(road->FindPath(1, PathPosition(1, 2, Vector3(3, 0, 0)))), (std::vector<int>{1}));
    // From the middle of 1-2: both ends are reached at once, the search goes on from both.
    EXPECT_EQ(Path(road->FindPath(3, PathPosition(1, 2, Vector3(3.5f, 0, 0)))), (std::vector<int>{2, 3}));
    EXPECT_EQ(Path(road->FindPath(0, PathPosition(1, 2, Vector3(3.5f, 0, 0)))), (std::vector<int>{1, 0}));
    // From x = 3.5 back to node 1 at x = 2 is 1.5, and from there to node 0 is 2. The partial
    // length along the start edge is thus part of the cost.
    EXPECT_FLOAT_EQ(road->findNodes[0].cost, 1.5f + 2.0f);
    // The start edge is given as 2-1 instead of 1-2. The order of its ends does not matter: node 1
    // is 0.5 away, and its branch leads to 4.
    EXPECT_EQ(Path(road->FindPath(4, PathPosition(2, 1, Vector3(2.5f, 0, 0)))), (std::vector<int>{1, 4}));
}

TEST_F(RoadTest, MissingTargetsAndUnreachableNodesGiveNone) {
    Road* road = MakeRoad({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(5, 0, 5)}, {{0, 1}}, false);
    EXPECT_EQ(road->FindPath(0, 2), nullptr) << "an island";
    // The search gives up by running out of candidates, so nothing is left over in the heap for
    // the next one.
    EXPECT_TRUE(road->heap.empty());
    // Node 3 is one past the end. A target that does not exist gives no route, while a start that
    // does not exist throws, as the check with 7 shows.
    EXPECT_EQ(road->FindPath(0, 3), nullptr);
    EXPECT_EQ(road->FindPath(0, -1), nullptr);
    EXPECT_FALSE(road->FindPathV3(0, 2).has_value());
    EXPECT_THROW(road->FindPath(7, 1), std::out_of_range) << "a start that does not exist";
    auto v3 = road->FindPathV3(0, 1);
    ASSERT_TRUE(v3.has_value());
    EXPECT_EQ(*v3, (std::vector<Vector3>{Vector3(0, 0, 0), Vector3(1, 0, 0)}));
    // This only looks up positions. Nodes 2 and 0 are not joined by an edge, and the list is
    // converted all the same, in the order given.
    EXPECT_EQ(road->PathIdToV3({2, 0}), (std::vector<Vector3>{Vector3(5, 0, 5), Vector3(0, 0, 0)}));
    // Each search starts afresh: a found route after a failed one.
    EXPECT_EQ(Path(road->FindPath(1, 0)), (std::vector<int>{1, 0}));
}

// Node 4 waits in the heap at cost 5 while the chain is expanded at 1 and 2. Node 2 therefore
// touches the target first, at cost 3, and the search ends before 4 gets its turn.
TEST_F(RoadTest, SearchRelaxesThroughCheaperDetoursBeforeTheTargetIsTouched) {
    // 0 - 1 (1), 1 - 2 (1), 2 - 3 (1), 0 - 4 (5), 4 - 3 (5): the target is first lowered from 2.
    Road* road = MakeRoad({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(3, 0, 0), Vector3(0, 0, 5)},
                          {{0, 1}, {1, 2}, {2, 3}, {0, 4}, {4, 3}}, false);
    EXPECT_EQ(Path(road->FindPath(0, 3)), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(road->findNodes[3].parent, 2);
    // The start has no parent. The -1 is what ends the walk back from the target.
    EXPECT_EQ(road->findNodes[0].parent, -1);
}

TEST_F(RoadTest, OfEqualCostsTheEarliestListedIsExpandedFirst) {
    // S reaches A and B at cost 1 (A listed first); both lead on to T at 2.
    //      A
    //  S <   > T      edges S-A, S-B, A-T, B-T; plain mode (A and B have two links)
    //      B
    const std::vector<Vector3> points{Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 2)};
    Road* road = MakeRoad(points, {{0, 1}, {0, 2}, {1, 3}, {2, 3}}, false);
    // A-T is 2, B-T is sqrt(2): the way through B is cheaper, but A is expanded first and reaches T.
    EXPECT_EQ(Path(road->FindPath(0, 3)), (std::vector<int>{0, 1, 3}));
    // Only the first two edges change places. A and B are equally far from S and ties keep the
    // fill order, so B is now listed and expanded first. The order of edges in the data can
    // therefore decide a route.
    Road* swapped = MakeRoad(points, {{0, 2}, {0, 1}, {1, 3}, {2, 3}}, false);
    EXPECT_EQ(Path(swapped->FindPath(0, 3)), (std::vector<int>{0, 2, 3}));
}

// A route is read back from the target through the parents, and that walk stops at the thousandth
// parent. The three searches sit just below, on and just past this limit.
TEST_F(RoadTest, AVeryLongRouteIsCutAtAThousandParentsWithAnError) {
    std::vector<Vector3> points;
    std::vector<std::pair<int, int>> links;
    for (int i = 0; i < 1002; ++i) {
        points.emplace_back(static_cast<float>(i), 0.0f, 0.0f);
        if (i > 0) links.emplace_back(i - 1, i);
    }
    // Plain mode is needed, since every inner node of the chain has exactly two links and
    // optimised mode would not pass them.
    Road* road = MakeRoad(points, links, false);
    engine::LogCapture log;
    EXPECT_EQ(road->FindPath(0, 999)->size(), 1000u);
    EXPECT_EQ(log.Count("Infinity cycle"), 0u) << "999 parents";
    // Node 1000 has exactly a thousand parents before it. The error is logged, yet the route is
    // complete with 1001 nodes.
    EXPECT_EQ(road->FindPath(0, 1000)->size(), 1001u);
    EXPECT_EQ(log.Count("Infinity cycle"), 1u) << "the thousandth parent ends tracing";
    // Without clearing, the message from the search before would be counted again below.
    log.Clear();
    // This route would need 1001 parents. The walk starts at 1001 and takes a thousand steps down
    // to 1, so node 0 is lost and the result is still not null.
    const std::vector<int>* cut = road->FindPath(0, 1001);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->size(), 1001u);
    EXPECT_EQ(cut->front(), 1) << "truncated at the start end";
    EXPECT_EQ(cut->back(), 1001);
    EXPECT_EQ(log.Count("Infinity cycle"), 1u);
}

TEST_F(RoadTest, GetRandomConectionAvoidsTheLastNodeButTurnsBackAtDeadEnds) {
    engine::Random::InitState(11);
    // Node 0 with links {3, 7}; node 3 a dead end; node 5 alone; node 6 joined to 7 twice.
    Road* road = MakeRoad({Vector3(0, 0, 0), Vector3(9, 9, 9), Vector3(8, 8, 8), Vector3(1, 0, 0), Vector3(7, 7, 7),
                           Vector3(20, 0, 0), Vector3(3, 0, 3), Vector3(0, 0, 2)},
                          {{0, 3}, {0, 7}, {6, 7}, {7, 6}});
    // The choice is random, so one call could be right by luck. Fifty rounds make a wrong pick
    // show up.
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(road->FindNextPoint(0, 3), 7);
        EXPECT_EQ(road->FindNextPoint(3, 0), 0) << "the single link, even when it is the last node";
        EXPECT_EQ(road->FindNextPoint(5, -1), 5) << "no links: stay";
        EXPECT_EQ(road->FindNextPoint(6, 7), 7) << "every link is the last node: turn back";
    }
    std::map<int, int> seen;
    // A last node of -1 excludes nothing, so both links of node 0 are open. An even draw gives
    // about 200 each in 400 rounds, and the bound of 150 leaves room for chance.
    for (int i = 0; i < 400; ++i) ++seen[road->FindNextPoint(0, -1)];
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_GT(seen[3], 150);
    EXPECT_GT(seen[7], 150);
    // 7 has links 0, 6, 6: coming from 6 it can only go to 0; from 0 it goes to 6.
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(road->FindNextPoint(7, 6), 0);
        EXPECT_EQ(road->FindNextPoint(7, 0), 6);
    }
    // Directed: node 0 has lanes to 3 and 7; node 3 has none and stays.
    std::set<int> dir;
    for (int i = 0; i < 100; ++i) dir.insert(road->FindNextPointWithDir(0));
    EXPECT_EQ(dir, (std::set<int>{3, 7}));
    // The edge 0-3 has node 3 as its second end, so no lane leaves it and the directed walk stays
    // where it is.
    EXPECT_EQ(road->FindNextPointWithDir(3), 3);
    EXPECT_EQ(road->findNodes[3].GetRandomDirection(), 3);
}

TEST_F(RoadTest, RandomPointsLieOnTheNodeCircleAtWholeDegrees) {
    engine::Random::InitState(5);
    auto* road = engine::GameObject::Create("People")->AddComponent<Road>();
    // The node is pushed directly because AddNode() gives a radius of 1, and this test needs 2.5
    // to tell the circle from the default.
    road->nodes.push_back(Node{Vector3(10, 2, -4), 2.5f});
    road->Initialize();
    std::set<int> degrees;
    for (int i = 0; i < 2000; ++i) {
        const Vector3 p = road->RandomV3InPointRadius(0);
        const Vector3 d = p - Vector3(10, 2, -4);
        EXPECT_FLOAT_EQ(d.y, 0);
        EXPECT_NEAR(d.magnitude(), 2.5f, 1e-4f);
        float a = std::atan2(d.z, d.x) * engine::Mathf::Rad2Deg;
        // atan2 gives -180 to 180, so -90 becomes 270. The small margin keeps a rounding error
        // just below zero from turning into nearly 360, and the modulo further down folds 360 onto
        // 0.
        if (a < -0.01f) a += 360;
        const int whole = static_cast<int>(std::lround(a));
        EXPECT_NEAR(a, static_cast<float>(whole), 1e-3f);
        degrees.insert(whole % 360);
    }
    EXPECT_GT(degrees.size(), 300u) << "spread over the circle";
}

TEST_F(RoadTest, NearestNodeAndEdgeTakeTheFirstOfEqualDistances) {
    Road* road = MakeRoad({Vector3(0, 0, 0), Vector3(5, 0, 5), Vector3(-2, 0, 0), Vector3(9, 9, 9), Vector3(8, 0, 8),
                           Vector3(2, 0, 0)},
                          {{0, 1}, {2, 5}, {3, 4}});
    EXPECT_EQ(road->NearestNode(Vector3(0, 0, 0)), 0) << "exactly between 2 and 5, but 0 is on it";
    EXPECT_EQ(road->NearestNode(Vector3(0, 3, 0)), 0);
    EXPECT_EQ(road->NearestNode(Vector3(0, 0, 0.1f)), 0);
    // The node is moved without a new Initialize(). The nearest-node and nearest-edge lookups read
    // the current positions, not the search records.
    road->nodes[0].position = Vector3(0, 0, 50);
    EXPECT_EQ(road->NearestNode(Vector3(0, 0, 0)), 2) << "exactly between 2 and 5: the first";
    EXPECT_EQ(road->NearestNode(Vector3(1.5f, 0, 0)), 5);
    // Edge midpoints: (0,0,25) for 0-1 after the move, (0,0,0) for 2-5, (8.5,4.5,8.5) for 3-4.
    EXPECT_EQ(road->NearestEdge(Vector3(0.1f, 0, 0)), 1);
    // Edges are compared by their midpoints, not by the closest point along them. From (8, 4, 8)
    // the midpoint of 3-4 is under 1 away.
    EXPECT_EQ(road->NearestEdge(Vector3(8, 4, 8)), 2);

    auto* empty = engine::GameObject::Create("Empty")->AddComponent<Road>();
    // The lookups also work on a road that was never initialised, and -1 stands for nothing to
    // choose from.
    EXPECT_EQ(empty->NearestNode(Vector3::zero()), -1);
    EXPECT_EQ(empty->NearestEdge(Vector3::zero()), -1);
    empty->AddNode(Vector3::zero());
    EXPECT_EQ(empty->NearestEdge(Vector3::zero()), -1) << "no edges";
}

TEST_F(RoadTest, EditingKeepsEdgeIndicesConsistent) {
    auto* road = engine::GameObject::Create("Draft")->AddComponent<Road>();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(road->AddNode(Vector3(static_cast<float>(i), 0, 0)), i);
    EXPECT_EQ(road->nodes[4].radius, 1);
    road->AddEdge(0, 1);
    road->AddEdge(1, 2);
    road->AddEdge(3, 4);
    road->AddEdge(4, 1);
    road->AddEdge(0, 1);  // no duplicate check
    EXPECT_EQ(road->edges.size(), 5u);
    EXPECT_TRUE(road->HaveEdge(1, 4));
    EXPECT_TRUE(road->HaveEdge(4, 1));
    EXPECT_FALSE(road->HaveEdge(0, 4));

    // The edge is stored as 0-1 and still found as 1-0. Only the first match goes; the copy added
    // last stays at the end of the list.
    road->DeleteEdge(1, 0);  // either direction, the first one
    EXPECT_EQ(road->edges.size(), 4u);
    EXPECT_TRUE(road->HaveEdge(0, 1)) << "the duplicate is still there";
    road->DeleteEdge(2, 4);  // none: nothing happens
    EXPECT_EQ(road->edges.size(), 4u);

    // Edges store node indices, so removing a node must also renumber them: 3-4 becomes 2-3 and
    // 4-1 becomes 3-1, while 0-1 lies below the removed index and stays.
    road->DeleteNode(2);  // drops 1-2; 3 and 4 move down to 2 and 3
    ASSERT_EQ(road->nodes.size(), 4u);
    EXPECT_EQ(road->nodes[2].position, Vector3(3, 0, 0));
    std::vector<std::pair<int, int>> left;
    for (const Edge& e : road->edges) left.emplace_back(e.node1, e.node2);
    EXPECT_EQ(left, (std::vector<std::pair<int, int>>{{2, 3}, {3, 1}, {0, 1}}));
    EXPECT_THROW(road->DeleteNode(4), std::out_of_range);

    Edge e(2, 7);
    e.Swap();
    EXPECT_EQ(e.node1, 7);
    EXPECT_EQ(e.node2, 2);

    // Searching needs a fresh Initialize() after editing.
    road->Initialize();
    // Nodes 1 and 3 now have two links each, so optimised mode would not find the route checked
    // next.
    road->optimized = false;
    EXPECT_EQ(Path(road->FindPath(0, 2)), (std::vector<int>{0, 1, 3, 2}));
    // Adding a node makes the search records out of date. The road drops its initialised state,
    // and searching throws instead of using them.
    road->AddNode(Vector3::zero());
    EXPECT_FALSE(road->IsInitialized());
    EXPECT_THROW(road->FindPath(0, 1), std::logic_error);
}

TEST(PathPositionTest, StayingAndTextForm) {
    PathPosition stay(4);
    EXPECT_TRUE(stay.Staying());
    EXPECT_EQ(stay.StayingPos(), 4);
    PathPosition on(1, 2, Vector3(1.5f, 0, -2));
    EXPECT_FALSE(on.Staying());
    // Between two nodes there is no node to stay at, which is reported as -1.
    EXPECT_EQ(on.StayingPos(), -1);
    EXPECT_EQ(on.ToString(), "beg=1, end=2, pos=(1.50, 0.00, -2.00)");
}

// ---------------------------------------------------------------- scene data

class RoadData : public testsupport::EngineTest {
protected:
    testsupport::TempDir dir;
    // Numbers the files, so that a test writing two scenes into the same directory does not
    // overwrite the first.
    int files = 0;
    void SetUp() override { engine::DataLoader::InstallSceneResolver(engine); }
    // Wraps the given objects in a scene document, writes it and returns its path. The text lands
    // inside the "objects" array, so error paths in the tests count from /objects/0.
    std::string Scene(const std::string& objects) {
        return dir.Write("RoadScene" + std::to_string(++files) + ".json",
                         R"({"name": "RoadScene", "objects": [)" + objects + "]}")
            .string();
    }
};

TEST_F(RoadData, PeopleAndCarGraphsComeFromTheScene) {
    engine.LoadSceneNow(Scene(R"(
        {"name": "Roads", "children": [
          {"name": "People", "components": [{"type": "Road", "optimized": false, "nodes": [
              {"position": [0, 0, 0], "radius": 2}, {"position": [3, 0, 4]}, {"position": [3, 0, 10]}],
            "edges": [{"node1": 0, "node2": 1}, {"node1": 1, "node2": 2}]}]},
          {"name": "Cars", "components": [{"type": "Road", "drawInPlayMode": true, "nodes": [
              {"position": [0, 0, 0]}, {"position": [0, 0, 30]}],
            "edges": [{"node1": 1, "node2": 0}]}]}]})"));
    auto roads = engine::FindObjectsOfType<Road>();
    ASSERT_EQ(roads.size(), 2u);
    Road* people = roads[0];
    Road* cars = roads[1];
    EXPECT_FALSE(people->optimized);
    EXPECT_TRUE(cars->optimized) << "default";
    EXPECT_FALSE(people->drawInPlayMode);
    ASSERT_EQ(people->nodes.size(), 3u);
    EXPECT_EQ(people->nodes[0].radius, 2);
    EXPECT_EQ(people->nodes[1].radius, 1) << "default radius";
    people->Initialize();
    cars->Initialize();
    // Node 1 has two links; the scene's "optimized": false is what lets this route pass through
    // it.
    EXPECT_EQ(Path(people->FindPath(0, 2)), (std::vector<int>{0, 1, 2}));
    // From (3, 0, 4) to node 0 is 5 and to node 2 is 6, so the first entry is the link back to 0.
    EXPECT_FLOAT_EQ(people->findNodes[1].allDistances[0], 5);
    EXPECT_EQ(cars->GetDirConectios(1), (std::vector<int>{0}));
    EXPECT_TRUE(cars->GetDirConectios(0).empty()) << "the lane runs 1 -> 0 only";
    EXPECT_EQ(cars->GetAllConections(0), (std::vector<int>{1}));
}

TEST_F(RoadData, AnEdgeToAMissingNodeNamesTheFileAndPlace) {
    const std::string file = Scene(R"({"name": "Cars", "components": [{"type": "Road",
        "nodes": [{"position": [0, 0, 0]}, {"position": [1, 0, 0]}],
        "edges": [{"node1": 0, "node2": 1}, {"node1": 1, "node2": 2}]}]})");
    try {
        engine.LoadSceneNow(file);
        ADD_FAILURE() << "accepted";
    } catch (const engine::DataError& e) {
        // Two nodes make 1 the highest valid index. The path leads to the exact field: the second
        // edge, its node2.
        EXPECT_EQ(e.jsonPath, "/objects/0/components/0/edges/1/node2");
        EXPECT_NE(e.file.find("RoadScene"), std::string::npos);
        EXPECT_NE(e.message.find("node 2 does not exist"), std::string::npos) << e.message;
    }
    try {
        engine.LoadSceneNow(Scene(R"({"name": "Cars", "components": [{"type": "Road",
            "nodes": [], "edges": [{"node1": -1, "node2": 0}]}]})"));
        ADD_FAILURE() << "accepted";
    } catch (const engine::DataError& e) {
        // With no nodes both ends are invalid, and node1 is the one reported.
        EXPECT_EQ(e.jsonPath, "/objects/0/components/0/edges/0/node1");
    }
}

// ---------------------------------------------------------------- developer tool

class RoadTool : public RoadTest {
protected:
    engine::Camera* camera = nullptr;

    void SetUp() override {
        // The settings come first because the layer name "Ground" is looked up right below.
        engine::LoadProjectSettings(GLOOPOLIS_SOURCE_DATA_DIR);
        engine::GameObject* ground = engine::GameObject::Create("Ground");
        ground->layer = engine::LayerMask::NameToLayer("Ground");
        // The box is 1 high and centred at -0.5, so its top lies at height 0, level with the nodes
        // of the test graphs.
        ground->transform().SetPosition(Vector3(0, -0.5f, 0));
        ground->AddComponent<engine::BoxCollider>()->SetSize(Vector3(100, 1, 100));
        // Looking straight down on the origin from 50 up.
        engine::GameObject* cam = engine::GameObject::Create("Main Camera");
        cam->tag = "MainCamera";
        cam->transform().SetPosition(Vector3(0, 50, 0));
        cam->transform().SetRotation(engine::Quaternion::Euler(90, 0, 0));
        camera = cam->AddComponent<engine::Camera>();
    }

    // Presses L for one frame with the pointer over the ground point.
    void PressLAt(const Vector3& ground) {
        // Projecting the ground point to the screen puts the pointer where the tool's ray, cast
        // back through the camera, meets that point again.
        const Vector3 screen = camera->WorldToScreenPoint(ground);
        engine.input.MovePointer(engine::Vector2(screen.x, screen.y));
        Zelvo::Game::CheatsEnabled = true;  // the tool's key is a debug key
        engine.input.SetKey(engine::KeyCode::L, true);
        Frames(1);
        // The key is released and another frame runs, so that the next call counts as a new press.
        engine.input.SetKey(engine::KeyCode::L, false);
        Frames(1);
        // The flag is global and would otherwise stay on for whatever runs next.
        Zelvo::Game::CheatsEnabled = false;
    }
};

TEST_F(RoadTool, LPicksASourceThenRunsTheLoadTestTowardsTheNextPick) {
    // A square 0-1-2-3 with a diagonal 0-2.
    Road* road = MakeRoad({Vector3(-10, 0, -10), Vector3(10, 0, -10), Vector3(10, 0, 10), Vector3(-10, 0, 10)},
                          {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}}, false);
    EXPECT_EQ(road->testFrom, 0) << "starts at node 0";
    Frames(2);
    EXPECT_EQ(road->LastLoadTest().searches, 0) << "nothing without the key";

    // A pick is the target while testFrom holds a node, and the source while it is -1. The first
    // press therefore searches at once from node 0 and resets testFrom; the second only stores a
    // source.
    PressLAt(Vector3(9, 0, 8));  // nearest node 2: a search from 0
    EXPECT_EQ(road->testFrom, -1);
    Road::LoadTest t = road->LastLoadTest();
    EXPECT_EQ(t.from, 0);
    EXPECT_EQ(t.to, 2);
    EXPECT_EQ(t.searches, Road::kLoadTestSearches);
    EXPECT_TRUE(t.found);
    EXPECT_EQ(road->way, (std::vector<int>{0, 2}));

    PressLAt(Vector3(-9, 0, 9));  // picks the source 3
    EXPECT_EQ(road->testFrom, 3);
    EXPECT_EQ(road->LastLoadTest().to, 2) << "no search on the first pick";
    PressLAt(Vector3(11, 0, -12));  // towards 1
    EXPECT_EQ(road->testFrom, -1);
    EXPECT_EQ(road->LastLoadTest().from, 3);
    EXPECT_EQ(road->LastLoadTest().to, 1);
    // Only the ends are checked, as the way from 3 to 1 can go round either side of the square.
    EXPECT_EQ(road->way.front(), 3);
    EXPECT_EQ(road->way.back(), 1);

    // Off the ground (the ray misses): nothing changes.
    camera->transform().SetRotation(engine::Quaternion::Euler(-90, 0, 0));
    // The camera at height 50 now faces up, so this point is in view but the ray leads away from
    // the ground. A hit would have stored a source in testFrom.
    PressLAt(Vector3(0, 100, 0));
    EXPECT_EQ(road->testFrom, -1);
}

TEST_F(RoadTool, DebugLinesListEdgesBlackAndTheLastRouteGreen) {
    Road* road = MakeRoad({Vector3(0, 0, 0), Vector3(4, 0, 0), Vector3(4, 0, 4)}, {{0, 1}, {1, 2}}, false);
    Frames(1);
    EXPECT_TRUE(road->DebugLines().empty()) << "only with drawInPlayMode";
    road->drawInPlayMode = true;
    // The lines are rebuilt during a frame, so each change of the flag or route needs one before
    // it shows.
    Frames(1);
    ASSERT_EQ(road->DebugLines().size(), 2u);
    EXPECT_EQ(road->DebugLines()[1].from, Vector3(4, 0, 0));
    EXPECT_EQ(road->DebugLines()[1].to, Vector3(4, 0, 4));
    EXPECT_EQ(road->DebugLines()[1].color, engine::Color::black());
    road->FindPath(0, 2);
    Frames(1);
    // Two edges come first, then the two legs of the route 0, 1, 2. The road keeps its last route
    // itself, so the result of FindPath() need not be handed on.
    ASSERT_EQ(road->DebugLines().size(), 4u);
    EXPECT_EQ(road->DebugLines()[2].color, engine::Color::green());
    EXPECT_EQ(road->DebugLines()[2].from, Vector3(0, 0, 0));
    EXPECT_EQ(road->DebugLines()[3].to, Vector3(4, 0, 4));
    road->drawInPlayMode = false;
    Frames(1);
    EXPECT_TRUE(road->DebugLines().empty());
}

}  // namespace
