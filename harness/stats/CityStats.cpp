/*
 * Runs a city's traffic with no round being played and measures whether units stay near their road
 * graph and whether cars stand still too long. The constructor loads the scene, builds the field
 * and traffic, and indexes each road's edges in a grid; each Step then advances the engine and
 * lets Check update the shared figures. Findings go through Problem, which feeds the verdict.
 * RunCityStats drives this until its frame or time limit, prints the figures and turns the verdict
 * into an exit status.
 */
#include "harness/stats/CityStats.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "harness/Session.h"
#include "engine/core/Core.h"
#include "engine/data/DataError.h"
#include "game/battle/Cheats.h"
#include "game/battle/EntryPointGame.h"
#include "game/city/Food.h"
#include "game/city/FoodCourt.h"
#include "game/city/FoodType.h"
#include "game/city/Nanny.h"
#include "game/city/road/Road.h"
#include "game/city/traffic/Car.h"
#include "game/city/traffic/TrafficUnit.h"

namespace harness::stats {

using engine::Vector3;
using Zelvo::Traffic::Car;
using Zelvo::Traffic::TrafficUnit;

namespace {

// Problem lines kept in full; the rest are only counted.
constexpr size_t kProblemLines = 20;
// A car that moved less than this in a frame stood still.
constexpr float kStillDistance = 1e-5f;

std::string Where(const Vector3& p) {
    char text[64];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", static_cast<double>(p.x), static_cast<double>(p.y),
                  static_cast<double>(p.z));
    return text;
}

// Ground-plane distance from p to the segment ab, with the parameter of the nearest point.
float SegmentDistance(const Vector3& p, const Vector3& a, const Vector3& b, float& t) {
    // Projects p onto the line and clamps to the segment's ends. For a = (0, 0), b = (10, 0) in x
    // and z, p = (4, 3) gives t = 0.4 and distance 3, while p = (14, 3) clamps to t = 1 and gives
    // 5. A segment of zero length uses t = 0, which avoids dividing by zero.
    const float ex = b.x - a.x, ez = b.z - a.z;
    const float len2 = ex * ex + ez * ez;
    t = len2 > 0 ? std::clamp(((p.x - a.x) * ex + (p.z - a.z) * ez) / len2, 0.0f, 1.0f) : 0.0f;
    const float dx = p.x - (a.x + t * ex), dz = p.z - (a.z + t * ez);
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

CityTrafficRun::CityTrafficRun(engine::Engine& e, const std::string& scene) : engine(e) {
    engine.LoadSceneNow(scene);
    figures.scene = engine.ActiveScene().name;
    auto* entry = engine::FindObjectOfType<EntryPointGame>();
    if (!entry)
        throw std::logic_error("scene '" + scene + "' is not a battle city: it has no EntryPointGame");
    // No round and no slimes: the entry's own set-up never runs; the city part of it is done
    // here, in the battle's order, and then the updater takes over the traffic.
    entry->SetEnabled(false);
    // The battle's debug keys act on the player, and with none it would look for one every frame.
    for (auto* cheats : engine::FindObjectsOfType<Zelvo::Core::Cheats>()) cheats->SetEnabled(false);
    // This must come before the food court is read and the nanny is initialized, because both
    // belong to the field being set up.
    entry->CreateBattleField();
    court = entry->foodCourt;
    nanny = entry->GetComponent<Nanny>();
    if (!nanny) throw std::logic_error("EntryPointGame '" + entry->gameObject().Path() + "': no Nanny on its object");
    nanny->Initialize();

    for (const engine::Ref<Food>& ref : court->foods()) {
        const int kind = static_cast<int>(ref->type());
        // A food whose type lies outside the known kinds still counts in foodCount, so the total
        // can exceed the sum of the kinds.
        if (kind >= 0 && kind < kFoodKinds) ++figures.foods[static_cast<size_t>(kind)];
        ++figures.foodCount;
    }
    figures.allPoint = court->AllPoint();

    if (entry->humenRoad) BuildArea(*entry->humenRoad, false);
    // When both kinds share one road, it is indexed once, with the pedestrian slack, and cars on
    // it are judged by that slack too.
    if (entry->carRoad && entry->carRoad != entry->humenRoad) BuildArea(*entry->carRoad, true);
    unitList = engine::FindObjectsOfType<TrafficUnit>();
    watches.reserve(unitList.size());
    int carCount = 0, peopleCount = 0;
    for (TrafficUnit* u : unitList) {
        Watch w;
        // Watches keep plain pointers to the units, so the units must outlive the run's checks.
        w.unit = u;
        w.car = dynamic_cast<Car*>(u) != nullptr;
        w.label = std::string(w.car ? "car " : "pedestrian ") + std::to_string(w.car ? carCount++ : peopleCount++) +
                  " '" + u->gameObject().Path() + "'";
        w.last = u->transform().position();
        // Units are matched to a graph by the identity of their road, not by its name or path.
        auto it = std::find_if(areas.begin(), areas.end(), [&](const GraphArea& a) { return a.road == u->road; });
        if (it == areas.end()) {
            // A unit without a road is reported and gets no watch, so the later checks skip it.
            if (!u->road) {
                Problem("unit '" + u->gameObject().Path() + "' is on no road after the traffic was created");
                continue;
            }
            BuildArea(*u->road, w.car);
            // BuildArea appends to areas, which may move its storage, so the iterator is taken
            // afresh. This relies on BuildArea adding exactly one area on each path.
            it = areas.end() - 1;
        }
        // An index stays valid when a later unit makes the vector grow; a pointer might not.
        w.area = static_cast<size_t>(it - areas.begin());
        ++figures.graphs[it->figure].units;
        watches.push_back(w);
    }
    // Where the units start counts as well.
    Check(0);
}

CityTrafficRun::~CityTrafficRun() = default;

void CityTrafficRun::BuildArea(const Road& road, bool cars) {
    GraphArea area;
    area.road = &road;
    // Taken before the push below, so it is the index this graph's figures are about to get.
    area.figure = figures.graphs.size();
    GraphFigures g;
    g.road = road.gameObject().Path();
    g.cars = cars;
    g.nodes = static_cast<int>(road.nodes.size());
    g.edges = static_cast<int>(road.edges.size());
    figures.graphs.push_back(g);

    const int n = static_cast<int>(road.nodes.size());
    float maxReach = 0;
    for (const Edge& e : road.edges) {
        // Edges that name a node outside the list are left out of the index, though g.edges still
        // counts them.
        if (e.node1 < 0 || e.node2 < 0 || e.node1 >= n || e.node2 >= n) continue;
        const Node& a = road.nodes[static_cast<size_t>(e.node1)];
        const Node& b = road.nodes[static_cast<size_t>(e.node2)];
        // The reach of an edge is the slack for its kind of traffic plus the larger radius of its
        // two end nodes, applied along its whole length.
        area.segments.push_back({a.position, b.position, (cars ? kCarSlack : kPeopleSlack) + std::max(a.radius, b.radius)});
        maxReach = std::max(maxReach, area.segments.back().allowed);
    }
    figures.graphs.back().allowed = maxReach;
    // The area is stored even with no usable edge, since the constructor looks it up right after
    // this call.
    if (area.segments.empty()) {
        areas.push_back(std::move(area));
        return;
    }
    float minX = std::numeric_limits<float>::infinity(), minZ = minX, maxX = -minX, maxZ = -minX;
    for (const Segment& s : area.segments) {
        minX = std::min({minX, s.a.x, s.b.x}), maxX = std::max({maxX, s.a.x, s.b.x});
        minZ = std::min({minZ, s.a.z, s.b.z}), maxZ = std::max({maxZ, s.a.z, s.b.z});
    }
    // The grid is widened on each side by the largest reach, so a spot within reach of an outer
    // edge still falls into a cell.
    area.minX = minX - maxReach, area.minZ = minZ - maxReach;
    // The cast drops the fraction and the extra one covers the remainder: a width of 25 with cells
    // of 10 would need 2 + 1 = 3 columns.
    area.columns = static_cast<int>((maxX + maxReach - area.minX) / area.cell) + 1;
    area.rows = static_cast<int>((maxZ + maxReach - area.minZ) / area.cell) + 1;
    area.cells.assign(static_cast<size_t>(area.columns) * static_cast<size_t>(area.rows), {});
    for (uint32_t i = 0; i < area.segments.size(); ++i) {
        const Segment& s = area.segments[i];
        // Each edge is entered in every cell touched by its bounding box after widening by its own
        // reach. A lookup can then read a single cell and still find the edges that could accept
        // the point. A slanted edge also lands in cells it does not cross, which costs extra tests
        // but does not alter the answer.
        const float r = s.allowed;
        const int x0 = static_cast<int>((std::min(s.a.x, s.b.x) - r - area.minX) / area.cell);
        const int x1 = static_cast<int>((std::max(s.a.x, s.b.x) + r - area.minX) / area.cell);
        const int z0 = static_cast<int>((std::min(s.a.z, s.b.z) - r - area.minZ) / area.cell);
        const int z1 = static_cast<int>((std::max(s.a.z, s.b.z) + r - area.minZ) / area.cell);
        // The clamps keep indices within the grid if float rounding pushes a box edge just past
        // it.
        for (int x = std::max(x0, 0); x <= std::min(x1, area.columns - 1); ++x)
            for (int z = std::max(z0, 0); z <= std::min(z1, area.rows - 1); ++z)
                area.cells[static_cast<size_t>(x) * static_cast<size_t>(area.rows) + static_cast<size_t>(z)].push_back(i);
    }
    areas.push_back(std::move(area));
}

float CityTrafficRun::Nearest(const GraphArea& area, const Vector3& p, bool& inside) const {
    inside = false;
    float best = std::numeric_limits<float>::infinity();
    // The result and the flag are judged separately. An edge passing below at another height can
    // supply the shortest ground distance without making the point inside; that takes both the
    // reach and the height limit on the same edge.
    auto test = [&](const Segment& s) {
        float t = 0;
        const float d = SegmentDistance(p, s.a, s.b, t);
        const float height = s.a.y + t * (s.b.y - s.a.y);
        if (d <= s.allowed && std::abs(p.y - height) <= kAreaHeight) inside = true;
        best = std::min(best, d);
    };
    // Floor matters left of the grid: -0.5 becomes -1 and is rejected, where a plain cast would
    // give 0 and read the first cell.
    const int x = static_cast<int>(std::floor((p.x - area.minX) / area.cell));
    const int z = static_cast<int>(std::floor((p.z - area.minZ) / area.cell));
    if (x >= 0 && z >= 0 && x < area.columns && z < area.rows) {
        for (uint32_t i : area.cells[static_cast<size_t>(x) * static_cast<size_t>(area.rows) + static_cast<size_t>(z)])
            test(area.segments[i]);
    }
    // Off every edge's reach: the exact distance, from all of them (only for units at fault).
    if (!inside) {
        // The minimum from the cell is dropped and rebuilt over all edges, because a nearer edge
        // may not be entered in that cell.
        best = std::numeric_limits<float>::infinity();
        for (const Segment& s : area.segments) test(s);
    }
    return best;
}

// Measures from the unit's current position, not from the last check. A unit that is not watched
// yields infinity.
float CityTrafficRun::DistanceFromGraph(const TrafficUnit& unit) const {
    for (const Watch& w : watches)
        if (w.unit == &unit) {
            bool inside = false;
            return Nearest(areas[w.area], unit.transform().position(), inside);
        }
    return std::numeric_limits<float>::infinity();
}

void CityTrafficRun::Problem(const std::string& line) {
    // The full count rises even when the line is not kept: 23 problems leave 20 lines, and the
    // report adds that there are 3 more.
    ++figures.problemCount;
    if (figures.problems.size() < kProblemLines) {
        char at[48];
        std::snprintf(at, sizeof at, "at %.2f s: ", figures.seconds);
        figures.problems.push_back(at + line);
    }
}

void CityTrafficRun::Step(double dt) {
    if (stopped) return;
    try {
        engine.Step(dt);
        ++figures.frames;
        figures.seconds += dt;
        Check(dt);
    } catch (const std::exception& e) {
        // Time is advanced before the problem is recorded, so its time stamp includes the failing
        // frame. Once stopped is set, further Step calls do nothing, and the caller's loop ends on
        // it.
        ++figures.frames;
        figures.seconds += dt;
        Problem(std::string("exception: ") + e.what());
        stopped = true;
    }
}

void CityTrafficRun::Check(double dt) {
    // Held up kMaxHold in a row: one frame more for each timed wait (six held probes and the
    // break-free wait start on the frame a wait ends) and one for the frame it moves on in.
    const double waits = Car::kMaxHold / Car::kHeldProbeInterval + 1;
    // With the six probes named above, waits is 7 and the allowance is 8 frames, about 0.13 s at
    // 60 frames a second. It scales with dt, so it is worked out again on each check; the starting
    // check with dt = 0 adds nothing.
    figures.carStopLimit = Car::kMaxHold + (waits + 1) * dt;
    figures.eatenPoint = court->EatenPoint();
    for (Watch& w : watches) {
        TrafficUnit& u = *w.unit;
        if (!u.Active()) continue;  // eaten (nothing eats here, so it does not happen)
        const Vector3 p = u.transform().position();
        const GraphArea& area = areas[w.area];
        GraphFigures& g = figures.graphs[area.figure];
        bool inside = false;
        const float d = Nearest(area, p, inside);
        if (inside) {
            // Updated only while inside, so this figure describes accepted positions; a unit that
            // strays shows up in leftArea and in its problem line instead.
            g.farthest = std::max(g.farthest, d);
        } else if (!w.left) {
            // This flag is not cleared, so a unit that leaves, returns and leaves again is counted
            // and reported once.
            w.left = true;
            ++g.leftArea;
            ++figures.unitsLeftArea;
            char detail[96];
            std::snprintf(detail, sizeof detail, "%.2f from its nearest edge on the ground", static_cast<double>(d));
            Problem(w.label + " at " + Where(p) + " left the area of graph '" + g.road + "': " + detail);
        }
        // Standing still is judged for cars alone; pedestrians may stop for any length of time.
        if (!w.car) continue;
        // The distance is per frame, since last is renewed on every check, so a car creeping less
        // than the threshold each frame counts as standing. The starting check has dt = 0 and
        // takes the other branch, leaving the timer at zero.
        if (dt > 0 && (p - w.last).magnitude() < kStillDistance) {
            w.stoppedFor += dt;
            if (w.stoppedFor > figures.longestCarStop) {
                figures.longestCarStop = w.stoppedFor;
                figures.longestCarStopBy = w.label;
            }
            // One report per stop: the flag holds while the car stands and is cleared once it
            // moves, so a second long stop is reported again.
            if (w.stoppedFor > figures.carStopLimit && !w.overLimit) {
                w.overLimit = true;
                char detail[128];
                std::snprintf(detail, sizeof detail,
                              " stood still for more than %.2f s (the break-free rule lets it stand %.1f s)",
                              figures.carStopLimit, static_cast<double>(Car::kMaxHold));
                Problem(w.label + " at " + Where(p) + detail);
            }
        } else {
            w.stoppedFor = 0;
            w.overLimit = false;
        }
        w.last = p;
    }
}

std::string FormatCityFigures(const CityFigures& f) {
    std::string out;
    char line[512];
    std::snprintf(line, sizeof line, "city '%s': %.2f s simulated in %llu frames, nothing eating\n", f.scene.c_str(),
                  f.seconds, static_cast<unsigned long long>(f.frames));
    out += line;
    out += "food:";
    for (int k = 0; k < kFoodKinds; ++k) {
        // The comma goes before every kind but the first, which gives a list such as "food: a 3, b
        // 5" once the names are filled in.
        std::snprintf(line, sizeof line, "%s %s %d", k ? "," : "", FoodTypeName(static_cast<FoodType>(k)),
                      f.foods[static_cast<size_t>(k)]);
        out += line;
    }
    std::snprintf(line, sizeof line, "; %d in all\n", f.foodCount);
    out += line;
    std::snprintf(line, sizeof line, "AllPoint: %g (eaten %g)\n", static_cast<double>(f.allPoint),
                  static_cast<double>(f.eatenPoint));
    out += line;
    for (const GraphFigures& g : f.graphs) {
        std::snprintf(line, sizeof line,
                      "graph '%s' (%s): %d nodes, %d edges, %d units, %d left its area (farthest %.2f from an edge, "
                      "allowed %.2f)\n",
                      g.road.c_str(), g.cars ? "cars" : "people", g.nodes, g.edges, g.units, g.leftArea,
                      static_cast<double>(g.farthest), static_cast<double>(g.allowed));
        out += line;
    }
    // The name part vanishes as a whole when no car has stopped, because both the " by " and the
    // label are then empty.
    std::snprintf(line, sizeof line, "cars: longest stop %.2f s%s%s (allowed %.2f s)\n", f.longestCarStop,
                  f.longestCarStopBy.empty() ? "" : " by ", f.longestCarStopBy.c_str(), f.carStopLimit);
    out += line;
    std::snprintf(line, sizeof line, "units off their graph's area: %d\n", f.unitsLeftArea);
    out += line;
    if (f.Ok()) {
        out += "result: ok\n";
    } else {
        std::snprintf(line, sizeof line, "result: FAILED, %d problem(s)\n", f.problemCount);
        out += line;
        for (const std::string& p : f.problems) out += "  " + p + "\n";
        // Problems beyond the stored lines appear as a number, so a long failure is not mistaken
        // for a short one.
        if (static_cast<size_t>(f.problemCount) > f.problems.size())
            out += "  (" + std::to_string(f.problemCount - static_cast<int>(f.problems.size())) + " more)\n";
    }
    return out;
}

int RunCityStats(Session& app) {
    const SessionOptions& o = app.Options();
    // Without a stop condition the run lasts 90 simulated seconds. Other kinds than frames and
    // seconds are refused with status 2 before any scene is loaded.
    const StopCondition until = o.until.value_or(StopCondition{StopCondition::Kind::Seconds, 90.0, "seconds:90"});
    if (until.kind != StopCondition::Kind::Frames && until.kind != StopCondition::Kind::Seconds) {
        std::fprintf(stderr, "gloopolis: --stats runs until frames:N or seconds:S, not '%s'\n", until.text.c_str());
        return 2;
    }
    try {
        // The clock starts before the scene load, so the wall time printed at the end includes it.
        const auto start = std::chrono::steady_clock::now();
        CityTrafficRun run(app.Engine(), app.StartScene());
        // The limit is tested before each step, so frames:0 takes no step and reports just the
        // starting check.
        while (!run.Stopped()) {
            const CityFigures& f = run.Figures();
            if (until.kind == StopCondition::Kind::Frames && static_cast<double>(f.frames) >= until.value) break;
            // The tolerance absorbs summed rounding: ten steps of 0.1 add up to slightly under 1,
            // and without it seconds:1 would run an eleventh.
            if (until.kind == StopCondition::Kind::Seconds && f.seconds + 1e-9 >= until.value) break;
            run.Step(o.dt);
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s", FormatCityFigures(run.Figures()).c_str());
        std::printf("seed %u, frame time %.4f s, %.2f wall seconds\n", o.seed, o.dt, wall);
        std::fflush(stdout);
        // A run with recorded problems still prints its full report, then exits with 1, the same
        // status as a failure to load.
        return run.Figures().Ok() ? 0 : 1;
    } catch (const engine::DataError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gloopolis: --stats: %s\n", e.what());
        return 1;
    }
}

}  // namespace harness::stats
