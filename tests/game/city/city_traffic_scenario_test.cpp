// The battle cities' traffic from the real generated scenes, headless, with nothing eating: 90 s
// of it keep every unit on its graph's area, no car stands still longer than the break-free rule
// allows and nothing throws; the food counts agree with the scene. The run's checks themselves
// catch a car that stops, a unit off its graph and a unit whose logic throws. The command line
// form (--stats) prints the same figures and fails with its exit status.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "harness/stats/CityStats.h"
#include "engine/core/Core.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "engine/navigation/NavMesh.h"
#include "game/battle/EntryPointGame.h"
#include "game/city/Food.h"
#include "game/city/FoodCourt.h"
#include "game/city/Nanny.h"
#include "game/city/road/Road.h"
#include "game/city/traffic/Car.h"
#include "game/city/traffic/Pedestrian.h"
#include "game/city/traffic/RoadTraffic.h"
#include "game/city/traffic/SpawnPoint.h"
#include "tests/support/Fixtures.h"

using harness::stats::CityFigures;
using harness::stats::CityTrafficRun;
using harness::stats::FormatCityFigures;
using engine::Vector3;
using Zelvo::Traffic::Car;
using Zelvo::Traffic::Pedestrian;
using Zelvo::Traffic::TrafficUnit;

namespace {

constexpr double kDt = 1.0 / 60.0;

class CityTraffic : public testsupport::EngineTest {
protected:
    void SetUp() override {
        engine::LoadProjectSettings(GLOOPOLIS_SOURCE_DATA_DIR);
        engine::DataLoader::InstallSceneResolver(engine);
        engine.Service<engine::NavMeshModule>();
        engine::Random::InitState(11);
    }

    static int Count(const CityFigures& f, FoodType t) { return f.foods[static_cast<size_t>(t)]; }

    template <class T>
    std::vector<T*> Units(const CityTrafficRun& run) {
        std::vector<T*> out;
        for (TrafficUnit* u : run.Units())
            if (auto* t = dynamic_cast<T*>(u)) out.push_back(t);
        return out;
    }
};

class CityTrafficScenario : public CityTraffic, public ::testing::WithParamInterface<const char*> {};

TEST_P(CityTrafficScenario, NinetySecondsOfTrafficStayOnTheGraphsAndNeverJam) {
    CityTrafficRun run(engine, GetParam());
    auto* entry = engine::FindObjectOfType<EntryPointGame>();
    ASSERT_NE(entry, nullptr);
    std::vector<Vector3> starts;
    for (TrafficUnit* u : run.Units()) starts.push_back(u->transform().position());

    for (int i = 0; i < 90 * 60; ++i) run.Step(kDt);
    const CityFigures& f = run.Figures();
    SCOPED_TRACE(FormatCityFigures(f));
    EXPECT_TRUE(f.Ok());
    EXPECT_EQ(f.frames, 5400u);
    EXPECT_NEAR(f.seconds, 90.0, 1e-6);
    EXPECT_EQ(f.unitsLeftArea, 0);
    EXPECT_LE(f.longestCarStop, f.carStopLimit);
    EXPECT_NEAR(f.carStopLimit, Car::kMaxHold + 8 * kDt, 1e-9);

    // Units: a pedestrian per enabled people start, a car per lane of at least 20 units.
    int humanStarts = 0;
    for (auto* s : engine::FindObjectsOfType<Zelvo::Traffic::SpawnPoint>())
        humanStarts += s->enabled() && s->type == Zelvo::Traffic::SpawnPoint::SpawnType::Human;
    int lanes = 0;
    const Road& cars = *entry->carRoad;
    for (const Edge& e : cars.edges)
        lanes += Vector3::Distance(cars.nodes[static_cast<size_t>(e.node1)].position,
                                   cars.nodes[static_cast<size_t>(e.node2)].position) >= 20.0f;
    ASSERT_EQ(f.graphs.size(), 2u);
    EXPECT_FALSE(f.graphs[0].cars);
    EXPECT_EQ(f.graphs[0].road, entry->humenRoad->gameObject().Path());
    EXPECT_EQ(f.graphs[0].units, humanStarts);
    EXPECT_TRUE(f.graphs[1].cars);
    EXPECT_EQ(f.graphs[1].units, lanes);
    EXPECT_EQ(f.graphs[1].nodes, static_cast<int>(cars.nodes.size()));
    // A few people and cars, started near the middle: an Eat All round must catch the last ones.
    EXPECT_GE(humanStarts, 3);
    EXPECT_GE(lanes, 1);

    // Food: every kind counted once; the traffic is food too; slimes are not in the city.
    int sum = 0;
    for (int n : f.foods) sum += n;
    EXPECT_EQ(sum, f.foodCount);
    EXPECT_EQ(f.foodCount, static_cast<int>(run.Court()->foods().size()));
    EXPECT_EQ(Count(f, FoodType::Human), humanStarts);
    EXPECT_EQ(Count(f, FoodType::Car), lanes);
    EXPECT_GT(Count(f, FoodType::Building), 20);
    EXPECT_GT(Count(f, FoodType::Plant), 50);
    EXPECT_EQ(Count(f, FoodType::Slime), 0);
    EXPECT_EQ(Count(f, FoodType::none), 0);
    float points = 0;
    for (const engine::Ref<Food>& food : run.Court()->foods()) {
        points += food->EatPoint();
        EXPECT_TRUE(food->gameObject().activeInHierarchy()) << food->gameObject().Path() << " left play";
    }
    EXPECT_FLOAT_EQ(f.allPoint, points);
    // Sized by the generator for the level table: a strong player eats it within the round.
    EXPECT_GT(f.allPoint, 3000.0f);
    EXPECT_EQ(f.eatenPoint, 0.0f);

    // Everyone went somewhere: every car passed nodes, every pedestrian left its start.
    size_t i = 0;
    for (TrafficUnit* u : run.Units()) {
        EXPECT_TRUE(u->Active());
        if (auto* car = dynamic_cast<Car*>(u)) {
            EXPECT_GT(car->pointsPassed.size(), 3u) << "car " << i;
        }
        EXPECT_GT(Vector3::Distance(u->transform().position(), starts[i]), 1.0f) << "unit " << i << " stayed";
        ++i;
    }
    EXPECT_EQ(run.Updater()->UnitCount(), run.Units().size());
}

INSTANTIATE_TEST_SUITE_P(Cities, CityTrafficScenario, ::testing::Values("NewYork", "Village"),
                         [](const auto& info) { return std::string(info.param); });

// The checks find what they are there for: a car that stops for good, a pedestrian carried off
// its graph, and logic that throws (which ends the run).
TEST_F(CityTraffic, TheRunCatchesAStoppedCarAUnitOffItsGraphAndAThrow) {
    CityTrafficRun run(engine, "Village");
    std::vector<Car*> cars = Units<Car>(run);
    std::vector<Pedestrian*> people = Units<Pedestrian>(run);
    ASSERT_GE(cars.size(), 1u);
    ASSERT_GE(people.size(), 1u);
    for (int i = 0; i < 60; ++i) run.Step(kDt);
    ASSERT_TRUE(run.Figures().Ok()) << FormatCityFigures(run.Figures());

    cars[0]->speed = 0;  // stands still from now on
    for (int i = 0; i < 3 * 60; ++i) run.Step(kDt);
    EXPECT_TRUE(run.Figures().Ok()) << "3 s still is within the rule: " << FormatCityFigures(run.Figures());
    for (int i = 0; i < 30; ++i) run.Step(kDt);
    ASSERT_EQ(run.Figures().problemCount, 1) << FormatCityFigures(run.Figures());
    EXPECT_NE(run.Figures().problems[0].find("car 0 "), std::string::npos) << run.Figures().problems[0];
    EXPECT_NE(run.Figures().problems[0].find("stood still for more than 3.13 s"), std::string::npos)
        << run.Figures().problems[0];
    EXPECT_GT(run.Figures().longestCarStop, 3.2);

    Pedestrian* walker = people.front();
    EXPECT_LT(run.DistanceFromGraph(*walker), 1.0f);
    walker->transform().SetPosition(Vector3(500, 0, 500));
    run.Step(kDt);
    ASSERT_EQ(run.Figures().problemCount, 2) << FormatCityFigures(run.Figures());
    EXPECT_EQ(run.Figures().unitsLeftArea, 1);
    EXPECT_EQ(run.Figures().graphs[0].leftArea, 1);
    EXPECT_NE(run.Figures().problems[1].find("left the area of graph 'City/Roads/HumanRoad'"), std::string::npos)
        << run.Figures().problems[1];
    EXPECT_GT(run.DistanceFromGraph(*walker), 400.0f);
    run.Step(kDt);
    EXPECT_EQ(run.Figures().problemCount, 2) << "a unit off its graph is reported once";

    cars.back()->road = nullptr;  // its next frame of logic throws (the stopped car's too)
    run.Step(kDt);
    EXPECT_TRUE(run.Stopped());
    ASSERT_EQ(run.Figures().problemCount, 3);
    EXPECT_NE(run.Figures().problems[2].find("exception: Car '"), std::string::npos) << run.Figures().problems[2];
    const uint64_t frames = run.Figures().frames;
    run.Step(kDt);
    EXPECT_EQ(run.Figures().frames, frames) << "a stopped run steps no more";
    EXPECT_NE(FormatCityFigures(run.Figures()).find("result: FAILED, 3 problem(s)"), std::string::npos);
}

TEST_F(CityTraffic, AScenePlainlyNotACityIsRefused) {
    EXPECT_THROW(CityTrafficRun(engine, "Demo"), std::logic_error);
}

// The command line: figures on standard output, the exit status tells whether the checks held.
TEST(CityStatsCommand, PrintsTheFiguresAndFailsOnlyForBadRunsOrOptions) {
    testsupport::TempDir store;
    const std::vector<std::string> base = {"--headless", "--data-dir", store.path().string(), "--seed", "5"};
    auto run = [&](std::vector<std::string> more) {
        std::vector<std::string> args = base;
        args.insert(args.end(), more.begin(), more.end());
        return testsupport::RunProgram("gloopolis", args);
    };
    auto ok = run({"--scene", "Village", "--until", "seconds:3", "--stats"});
    EXPECT_EQ(ok.status, 0) << ok.out << ok.err;
    for (const char* text : {"city 'Village': 3.00 s simulated in 180 frames", "food: Building ", ", Car ",
                             ", Human ", "AllPoint: 3", "graph 'City/Roads/HumanRoad' (people)",
                             "graph 'City/Roads/CarRoad' (cars)", "cars: longest stop ", "units off their graph's area: 0",
                             "result: ok"})
        EXPECT_NE(ok.out.find(text), std::string::npos) << text << " missing from:\n" << ok.out;

    // The game's data given relative to where the program runs.
    const std::string data = std::filesystem::relative(GLOOPOLIS_SOURCE_DATA_DIR, std::filesystem::current_path()).string();
    ASSERT_FALSE(std::filesystem::path(data).is_absolute());
    auto relative = run({"--data", data, "--scene", "Village", "--until", "frames:30", "--stats"});
    EXPECT_EQ(relative.status, 0) << relative.out << relative.err;
    EXPECT_NE(relative.out.find("result: ok"), std::string::npos) << relative.out << relative.err;

    auto notCity = run({"--scene", "Demo", "--until", "frames:5", "--stats"});
    EXPECT_EQ(notCity.status, 1);
    EXPECT_NE(notCity.err.find("is not a battle city"), std::string::npos) << notCity.err;

    auto withMode = run({"--scene", "Village", "--mode", "classic", "--stats"});
    EXPECT_EQ(withMode.status, 2);
    EXPECT_NE(withMode.err.find("--stats"), std::string::npos) << withMode.err;
}

}  // namespace
