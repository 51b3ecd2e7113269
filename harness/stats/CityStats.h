#pragma once
// A battle city's traffic on its own, headless: the scene is loaded and its city built the way
// the battle entry builds it (grid, road traffic, food court, chunks, updater), but with no round
// and no slimes, so nothing eats. After every frame the run checks the traffic:
//   - every unit stays on its graph's area: on the ground plane within the larger radius of an
//     edge's two nodes plus a slack (kPeopleSlack, kCarSlack) of that edge of the graph it moves
//     on, and within kAreaHeight of the edge's height;
//   - no car stands still longer than the break-free rule allows: held up Car::kMaxHold in a
//     row, plus one frame for each of its timed waits (they end on a frame) and one for the
//     frame in which it moves on;
//   - nothing throws.
// What it counts: the food of the city per kind and the food court's AllPoint (what the city is
// worth), units per graph, the longest time any car stood still, the units that ever left their
// graph's area.
//
//   gloopolis --headless --scene NewYork --until seconds:90 --stats
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Vector3.h"

namespace engine {
class Engine;
}
class Road;
class FoodCourt;
class Nanny;
namespace Zelvo::Traffic {
class TrafficUnit;
}

namespace harness {
class Session;

namespace stats {

// How far beyond a node's circle a unit may be from its graph's edges. People walk straight from
// where they arrived (within sqrt(0.2) of a point on a node's circle) to a point on the next
// one's, and turn smoothly while on screen. Cars steer after a point that runs 8 units ahead of
// them and so cut corners; two units is half the narrowest lane of the cities.
constexpr float kPeopleSlack = 0.75f;
constexpr float kCarSlack = 2.0f;
// How far above or below its graph a unit may be.
constexpr float kAreaHeight = 1.0f;
// The food kinds counted (FoodType Building .. none).
constexpr int kFoodKinds = 7;

struct GraphFigures {
    std::string road;     // the road's object path
    bool cars = false;    // the car graph (else the people's)
    int nodes = 0;
    int edges = 0;
    int units = 0;        // units moving on it
    int leftArea = 0;     // of them, the ones that were off its area at least once
    float farthest = 0;   // the largest distance of any of its units from its edges (ground plane)
    float allowed = 0;    // the most any edge allows (its nodes' radius plus the slack)
};

struct CityFigures {
    std::string scene;
    uint64_t frames = 0;
    double seconds = 0;   // simulated
    std::array<int, kFoodKinds> foods{};  // food present at set-up, by FoodType
    int foodCount = 0;
    float allPoint = 0;
    float eatenPoint = 0;
    std::vector<GraphFigures> graphs;
    int unitsLeftArea = 0;
    double longestCarStop = 0;  // seconds a car stood still in a row, the longest of the run
    std::string longestCarStopBy;
    double carStopLimit = 0;    // what the break-free rule allows at the run's frame time
    int problemCount = 0;                // every invariant break and exception
    std::vector<std::string> problems;  // the first ones, one line each

    bool Ok() const { return problemCount == 0; }
};

class CityTrafficRun {
public:
    // Loads `scene` (a build-list name or a scene file path) into `engine`, which must have its
    // scene resolver and navigation installed, and builds its city. Throws std::logic_error for
    // a scene that is not a battle city (no EntryPointGame) or a city that cannot be built, and
    // DataError for broken scene data.
    CityTrafficRun(engine::Engine& engine, const std::string& scene);
    ~CityTrafficRun();
    CityTrafficRun(const CityTrafficRun&) = delete;
    CityTrafficRun& operator=(const CityTrafficRun&) = delete;

    // One frame of `dt`, then the checks. An exception thrown inside the frame is recorded as a
    // problem and stops the run (Step then does nothing).
    void Step(double dt);
    bool Stopped() const { return stopped; }

    const CityFigures& Figures() const { return figures; }
    FoodCourt* Court() const { return court; }
    Nanny* Updater() const { return nanny; }
    const std::vector<Zelvo::Traffic::TrafficUnit*>& Units() const { return unitList; }
    // The unit's ground-plane distance from the nearest edge of its graph.
    float DistanceFromGraph(const Zelvo::Traffic::TrafficUnit& unit) const;

private:
    struct Segment {
        engine::Vector3 a, b;
        float allowed;  // the slack + the larger radius of its two nodes
    };
    // A graph's edges, bucketed in ground-plane cells so a unit looks at the few near it.
    struct GraphArea {
        const Road* road = nullptr;
        size_t figure = 0;  // its entry in figures.graphs
        std::vector<Segment> segments;
        float minX = 0, minZ = 0, cell = 8;
        int columns = 0, rows = 0;
        std::vector<std::vector<uint32_t>> cells;  // segment indices whose reach touches the cell
    };
    struct Watch {
        Zelvo::Traffic::TrafficUnit* unit = nullptr;
        std::string label;  // "car 3 'Car_Cab'" (the fourth car): units share their templates' names
        size_t area = 0;
        bool car = false;
        bool left = false;      // was off the area once (reported once)
        bool overLimit = false; // the current stop was reported
        engine::Vector3 last;
        double stoppedFor = 0;
    };

    void BuildArea(const Road& road, bool cars);
    // Distance of p from the area's nearest edge on the ground plane, and whether p lies within
    // that edge's allowance (in height too).
    float Nearest(const GraphArea& area, const engine::Vector3& p, bool& inside) const;
    void Check(double dt);
    void Problem(const std::string& line);

    engine::Engine& engine;
    CityFigures figures;
    FoodCourt* court = nullptr;
    Nanny* nanny = nullptr;
    std::vector<GraphArea> areas;
    std::vector<Watch> watches;
    std::vector<Zelvo::Traffic::TrafficUnit*> unitList;
    bool stopped = false;
};

// The figures as text, one line per item, ending with "result: ok" or "result: FAILED ...".
std::string FormatCityFigures(const CityFigures& figures);

// The --stats command: runs the app's start scene until the stop condition of the options
// (default 90 s), prints the figures on standard output and returns the exit status: 0 when every
// check held, 1 when one failed or the city could not be run.
int RunCityStats(Session& app);

}  // namespace stats
}  // namespace harness
