// Cars of the road traffic: where they start, how they pick their lanes, how they keep their
// distance and break free, headless on small car graphs built in code with the real templates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/Core.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "engine/physics/Collider.h"
#include "game/city/FoodCar.h"
#include "game/city/Nanny.h"
#include "game/city/road/Road.h"
#include "game/city/traffic/Car.h"
#include "game/city/traffic/RoadTraffic.h"
#include "game/city/traffic/RoadUsers.h"
#include "tests/support/Fixtures.h"

using engine::Vector3;
using Zelvo::Traffic::Car;
using Zelvo::Traffic::RoadTraffic;
using Zelvo::Traffic::RoadUsers;

namespace {

class CarTraffic : public testsupport::EngineTest {
protected:
    static constexpr double kDt = 1.0 / 50.0;
    Nanny* nanny = nullptr;

    void SetUp() override {
        engine::LoadProjectSettings(GLOOPOLIS_SOURCE_DATA_DIR);  // layer names of the templates
        engine::Random::InitState(11);
    }

    Road* MakeRoad(const std::vector<Vector3>& nodes, const std::vector<std::pair<int, int>>& edges) {
        auto* road = engine::GameObject::Create("CarRoad")->AddComponent<Road>();
        for (const Vector3& p : nodes) road->nodes.push_back(Node{p, 1.0f});
        for (auto [a, b] : edges) road->edges.emplace_back(a, b);
        return road;
    }
    RoadUsers* Users() {
        return engine::DataLoader::BuildTemplate(engine, "templates/traffic/RoadUsers", nullptr)->GetComponent<RoadUsers>();
    }
    void StartNanny() {
        nanny = engine::GameObject::Create("Entry")->AddComponent<Nanny>();
        nanny->Initialize();
    }
    // A car from a real template on `road` (initialised), heading for `to`.
    Car* PlaceCar(Road* road, const Vector3& at, int to, const char* model = "templates/traffic/car_blue") {
        Car* car = engine::Template(model).Instantiate()->GetComponent<Car>();
        car->transform().SetPosition(at);
        car->SetCurrentPoint(to);
        car->Initialize(road);
        return car;
    }
    // Something in the way that carries a Car but does not drive: made after the updater
    // collected its units, it is never driven.
    engine::GameObject* StandingCar(const Vector3& at) {
        engine::GameObject* o = engine::GameObject::Create("Parked");
        o->layer = 10;
        o->transform().SetPosition(at);
        o->AddComponent<engine::BoxCollider>()->SetSize(Vector3(1.3f, 1.1f, 2.6f));
        o->AddComponent<Car>();
        return o;
    }
};

float GroundDistanceToSegment(const Vector3& p, const Vector3& a, const Vector3& b) {
    const float abx = b.x - a.x, abz = b.z - a.z;
    const float len2 = abx * abx + abz * abz;
    float t = len2 > 0 ? ((p.x - a.x) * abx + (p.z - a.z) * abz) / len2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    const float dx = p.x - (a.x + abx * t), dz = p.z - (a.z + abz * t);
    return std::sqrt(dx * dx + dz * dz);
}

TEST_F(CarTraffic, CarsStartAtTheStartOfEveryLaneOfTwentyUnitsOrMore) {
    // Lanes from node 0: 19.9 (none), exactly 20 (a car), 20 in 3D but 16 on the ground (a car);
    // from node 2: 35 (a car); from node 4: 30 (a car). Nodes 1, 3 and 5 have no lanes out.
    Road* road = MakeRoad({{0, 0, 0}, {19.9f, 0, 0}, {0, 0, 20}, {0, 0, 55}, {-30, 0, 0}, {16, 12, 0}},
                          {{0, 1}, {0, 2}, {2, 3}, {4, 0}, {0, 5}});
    RoadTraffic traffic(nullptr, road, Users());
    traffic.Create();
    StartNanny();

    struct Expect {
        int from, to;
    };
    const std::vector<Expect> expected = {{0, 2}, {0, 5}, {2, 3}, {4, 0}};
    ASSERT_EQ(traffic.Cars().size(), expected.size());
    EXPECT_EQ(nanny->UnitCount(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        Car* car = traffic.Cars()[i];
        const Vector3 from = road->GetPointPosition(expected[i].from), to = road->GetPointPosition(expected[i].to);
        const Vector3 d = (to - from).normalized();
        EXPECT_EQ(car->currentPoint, expected[i].to);
        EXPECT_EQ(car->pointsPassed, std::vector<int>{expected[i].to});
        EXPECT_TRUE(Vector3::Approximately(car->transform().position(), from, 1e-4f));
        EXPECT_TRUE(Vector3::Approximately(car->transform().forward(), d, 1e-4f));
        EXPECT_TRUE(Vector3::Approximately(car->frontPoint, from + 8.0f * d, 1e-4f));
        EXPECT_GE(car->turnCounter, 3);
        EXPECT_LE(car->turnCounter, 19);
        EXPECT_NE(car->foodCar, nullptr);
        EXPECT_EQ(car->rayPointsFront.size(), 3u);
    }
}

TEST_F(CarTraffic, TheFirstProbesOfTheCarsSpreadOverOneSecond) {
    // A triangle of three 40-unit lanes: three cars, 40 units apart, never in each other's way.
    Road* road = MakeRoad({{0, 0, 0}, {40, 0, 0}, {20, 0, 34.64f}}, {{0, 1}, {1, 2}, {2, 0}});
    RoadTraffic traffic(nullptr, road, Users());
    traffic.Create();
    StartNanny();
    ASSERT_EQ(traffic.Cars().size(), 3u);

    std::vector<double> firstProbe(3, -1);
    for (int f = 0; f < 100; ++f) {  // 2 s
        Frames(1, kDt);
        for (size_t i = 0; i < 3; ++i)
            if (firstProbe[i] < 0 && traffic.Cars()[i]->ProbeCount() > 0) firstProbe[i] = engine::Time::timeAsDouble();
    }
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const double due = static_cast<double>(i) / 3.0;
        EXPECT_GE(firstProbe[i], due - 1e-6);
        EXPECT_LE(firstProbe[i], due + 1.5 * kDt);
        // Free road: one probe every 0.1 s after the first.
        const int expectedProbes = 1 + static_cast<int>((2.0 - firstProbe[i]) / 0.1);
        EXPECT_NEAR(traffic.Cars()[i]->ProbeCount(), expectedProbes, 2);
        EXPECT_FLOAT_EQ(traffic.Cars()[i]->speedMultipler, 1.0f);
    }
}

// Cars that do not move (speed 0) probe a fixed gap to what stands in front of their probes.
TEST_F(CarTraffic, AProbeSeesFourUnitsWhileDrivingAndTwoWhileHeldUp) {
    // A lane straight ahead (+z) of each car.
    Road* road = MakeRoad({{0, 0, 0}, {0, 0, 60}, {10, 0, 0}, {10, 0, 60}, {20, 0, 0}, {20, 0, 60}, {30, 0, 0}, {30, 0, 60}},
                          {{0, 1}, {2, 3}, {4, 5}, {6, 7}});
    road->Initialize();
    enum class Held { Always, Alternately, Never };
    struct Case {
        const char* what;
        float gap;        // from the probe points to the near face of the obstacle
        bool carriesCar;  // the obstacle is a car
        Held held;
    };
    const std::vector<Case> cases = {
        {"car 1.5 ahead: held on every probe", 1.5f, true, Held::Always},
        {"car 3 ahead: seen while driving, not while held", 3.0f, true, Held::Alternately},
        {"car 5 ahead: never seen", 5.0f, true, Held::Never},
        {"wall 1.5 ahead: not a car", 1.5f, false, Held::Never},
    };
    std::vector<Car*> cars;
    for (size_t i = 0; i < cases.size(); ++i) {
        cars.push_back(PlaceCar(road, Vector3(10.0f * static_cast<float>(i), 0, 0), static_cast<int>(2 * i + 1)));
        cars.back()->speed = 0;
    }
    StartNanny();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const float x = 10.0f * static_cast<float>(i);
        // The car's probe points are 1.2 ahead of its centre; the obstacle is 2.6 long.
        const Vector3 obstacle(x, 0.6f, 1.2f + c.gap + 1.3f);
        if (c.carriesCar) {
            StandingCar(obstacle);
        } else {
            engine::GameObject* wall = engine::GameObject::Create("Wall");
            wall->transform().SetPosition(obstacle);
            wall->AddComponent<engine::BoxCollider>()->SetSize(Vector3(1.3f, 1.1f, 2.6f));
        }
        cars[i]->StartKeepDistance(0);
    }
    Frames(1, kDt);  // everyone's first probe
    std::vector<std::vector<float>> timeline(cases.size());
    for (int f = 0; f < 140; ++f) {  // 2.8 s, short of the break-free rule
        Frames(1, kDt);
        for (size_t i = 0; i < cars.size(); ++i) timeline[i].push_back(cars[i]->speedMultipler);
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const auto& t = timeline[i];
        const long held = std::count(t.begin(), t.end(), 0.0f);
        switch (cases[i].held) {
            case Held::Always: EXPECT_EQ(held, static_cast<long>(t.size())); break;
            case Held::Never: EXPECT_EQ(held, 0); break;
            case Held::Alternately: {
                // 0.5 s held, then a free probe of 2 units, 0.1 s later a probe of 4 that sees
                // the car again: held five sixths of the time.
                EXPECT_NEAR(static_cast<double>(held) / static_cast<double>(t.size()), 5.0 / 6.0, 0.06);
                int stops = 0;
                for (size_t f = 1; f < t.size(); ++f) stops += (t[f - 1] == 1.0f && t[f] == 0.0f) ? 1 : 0;
                EXPECT_GE(stops, 3);
                break;
            }
        }
    }
    // Between probes the probe points look where the car is going.
    for (Car* car : cars)
        for (engine::Transform* p : car->rayPointsFront)
            EXPECT_TRUE(Vector3::Approximately(p->forward(), Vector3::forward(), 1e-4f));
}

TEST_F(CarTraffic, ACarHeldUpForSixProbesDrivesOnForOneSecondWithoutProbing) {
    Road* road = MakeRoad({{0, 0, 0}, {0, 0, 60}}, {{0, 1}});
    road->Initialize();
    Car* car = PlaceCar(road, Vector3::zero(), 1);
    car->speed = 0;  // the gap stays 1.5 whatever happens
    StartNanny();
    StandingCar(Vector3(0, 0.6f, 1.2f + 1.5f + 1.3f));
    car->StartKeepDistance(0);

    // Runs of frames with the same speedMultipler, in order.
    struct Run {
        float multiplier;
        double from, to;  // times of the run's first and last frames
        int probesFirst, probesLast;
    };
    std::vector<Run> runs;
    for (int f = 0; f < 500; ++f) {  // 10 s
        Frames(1, kDt);
        const double now = engine::Time::timeAsDouble();
        const int probes = car->ProbeCount();
        if (runs.empty() || runs.back().multiplier != car->speedMultipler)
            runs.push_back({car->speedMultipler, now, now, probes, probes});
        runs.back().to = now;
        runs.back().probesLast = probes;
    }
    // Held 3 s, free 1 s, held 3 s, free 1 s, held again.
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0].probesLast, 6) << "six probes held it up";
    for (size_t i = 0; i + 1 < runs.size(); ++i) {
        SCOPED_TRACE(i);
        const Run& r = runs[i];
        const double length = r.to - r.from + kDt;
        if (i % 2 == 0) {
            EXPECT_EQ(r.multiplier, 0.0f);
            EXPECT_NEAR(length, 3.0, 6 * kDt);
            EXPECT_LE(length, 3.0 + 6 * kDt);
        } else {
            EXPECT_EQ(r.multiplier, 1.0f);
            EXPECT_NEAR(length, 1.0, 2 * kDt);
            EXPECT_EQ(r.probesFirst, r.probesLast) << "probed during the free second";
        }
    }
}

TEST_F(CarTraffic, TwoCarsHeadOnBreakFreeAndDriveOn) {
    // One two-way road: the cars start at its ends and meet in the middle.
    Road* road = MakeRoad({{0, 0, 0}, {40, 0, 0}}, {{0, 1}, {1, 0}});
    RoadTraffic traffic(nullptr, road, Users());
    traffic.Create();
    StartNanny();
    ASSERT_EQ(traffic.Cars().size(), 2u);

    std::vector<double> heldSince(2, -1), longest(2, 0);
    bool bothHeld = false;
    for (int f = 0; f < 25 * 50; ++f) {
        Frames(1, kDt);
        const double now = engine::Time::timeAsDouble();
        for (size_t i = 0; i < 2; ++i) {
            Car* car = traffic.Cars()[i];
            if (car->speedMultipler == 0) {
                if (heldSince[i] < 0) heldSince[i] = now;
                longest[i] = std::max(longest[i], now - heldSince[i] + kDt);
            } else {
                heldSince[i] = -1;
            }
        }
        bothHeld = bothHeld || (traffic.Cars()[0]->speedMultipler == 0 && traffic.Cars()[1]->speedMultipler == 0);
    }
    EXPECT_TRUE(bothHeld) << "the cars never saw each other";
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(longest[i], 3.0 + 7 * kDt);
        // They got past each other and on to the far end, and turned there.
        EXPECT_GE(traffic.Cars()[i]->pointsPassed.size(), 2u);
    }
}

TEST_F(CarTraffic, OnAGridNoCarIsHeldLongerThanTheBreakFreeRuleAndAllStayOnTheRoad) {
    // A 4 x 4 grid of two-way streets, 25 units apart, both directions on one line: 48 cars, and
    // every pair of oncoming cars holds each other up head-on, the hardest case for breaking free.
    const int n = 4;
    std::vector<Vector3> nodes;
    std::vector<std::pair<int, int>> edges;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) nodes.emplace_back(25.0f * static_cast<float>(x), 0, 25.0f * static_cast<float>(z));
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const int i = z * n + x;
            if (x + 1 < n) {
                edges.emplace_back(i, i + 1);
                edges.emplace_back(i + 1, i);
            }
            if (z + 1 < n) {
                edges.emplace_back(i, i + n);
                edges.emplace_back(i + n, i);
            }
        }
    Road* road = MakeRoad(nodes, edges);
    RoadTraffic traffic(nullptr, road, Users());
    traffic.Create();
    StartNanny();
    ASSERT_EQ(traffic.Cars().size(), 48u);

    const size_t count = traffic.Cars().size();
    std::vector<double> heldSince(count, -1);
    double longest = 0, farthest = 0;
    for (int f = 0; f < 40 * 50; ++f) {
        Frames(1, kDt);
        const double now = engine::Time::timeAsDouble();
        for (size_t i = 0; i < count; ++i) {
            Car* car = traffic.Cars()[i];
            if (car->speedMultipler == 0) {
                if (heldSince[i] < 0) heldSince[i] = now;
                longest = std::max(longest, now - heldSince[i] + kDt);
            } else {
                heldSince[i] = -1;
            }
            if (f % 25 == 0) {
                float nearest = 1e9f;
                for (const Edge& e : road->edges)
                    nearest = std::min(nearest, GroundDistanceToSegment(car->transform().position(), road->nodes[e.node1].position,
                                                                        road->nodes[e.node2].position));
                farthest = std::max(farthest, static_cast<double>(nearest));
            }
        }
    }
    EXPECT_LE(longest, 3.0 + 7 * kDt);
    EXPECT_LT(farthest, 4.0) << "a car left the streets";
    // Dense traffic is stop-and-go, but nobody is stuck for good.
    size_t moved = 0;
    for (Car* car : traffic.Cars()) moved += car->pointsPassed.size() >= 3 ? 1 : 0;
    EXPECT_EQ(moved, count) << "every car got through a crossing or two in 40 s";
}

// At a crossing reached heading east, lanes leave north(-east), east and south, in that link order.
TEST_F(CarTraffic, AtACrossingTheCarTakesTheStraightestLaneUnlessTheCountdownRanOut) {
    struct Case {
        const char* what;
        int turnCounter;
        int expected;  // node index: 1 north, 2 east, 3 south
    };
    const std::vector<Case> cases = {
        {"countdown running: straight on", 5, 2},
        {"countdown out at the east lane: the next straightest", 1, 1},
        {"countdown out at the north lane: straight on", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Road* road = MakeRoad({{0, 0, 0}, {8, 0, 30}, {30, 0, 0}, {0, 0, -30}, {-30, 0, 0}}, {{0, 1}, {0, 2}, {0, 3}, {4, 0}});
        road->Initialize();
        Car* car = PlaceCar(road, Vector3(-2, 0, 0), 0);
        car->frontPoint = Vector3::zero();
        car->turnCounter = c.turnCounter;
        car->LogicUpdate();
        EXPECT_EQ(car->currentPoint, c.expected);
        EXPECT_EQ(car->pointsPassed, (std::vector<int>{0, c.expected}));
    }
}

TEST_F(CarTraffic, ALaneThatEndsTurnsTheCarBackInsteadOfLeavingTheRoad) {
    // Node 1 has a lane in but none out: the car turns back along the road it came on.
    Road* road = MakeRoad({{0, 0, 0}, {30, 0, 0}, {-30, 0, 0}}, {{0, 1}, {2, 0}, {0, 2}});
    road->Initialize();
    Car* car = PlaceCar(road, Vector3(0, 0, 0), 1);
    car->speed = 6;
    StartNanny();
    float farthestX = 0;
    for (int f = 0; f < 20 * 50; ++f) {
        Frames(1, kDt);
        farthestX = std::max(farthestX, car->transform().position().x);
    }
    ASSERT_GE(car->pointsPassed.size(), 3u);
    EXPECT_EQ(car->pointsPassed[0], 1);
    EXPECT_EQ(car->pointsPassed[1], 0);
    EXPECT_LT(farthestX, 40.0f) << "the car drove off the end of the road";
}

TEST_F(CarTraffic, BrokenCarDataIsReportedByName) {
    Road* road = MakeRoad({{0, 0, 0}, {30, 0, 0}}, {{0, 1}});
    road->Initialize();
    Car* bare = engine::GameObject::Create("BareCar")->AddComponent<Car>();
    bare->SetCurrentPoint(1);
    EXPECT_THROW(bare->Initialize(nullptr), std::logic_error);

    // Lanes for cars but no car templates: an error line, no cars, nothing thrown.
    auto* users = engine::GameObject::Create("EmptyUsers")->AddComponent<RoadUsers>();
    engine::LogCapture log;
    RoadTraffic traffic(nullptr, road, users);
    traffic.Create();
    EXPECT_TRUE(traffic.Cars().empty());
    EXPECT_TRUE(log.Contains("no car templates")) << "no error line";
}

}  // namespace
