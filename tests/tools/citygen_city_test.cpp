// The generated battle cities as the game sees them: loaded from data/scenes, their traffic
// created and their food registered by the real food court, then checked against the player's
// level table (what a level may eat, the size ladder) and the eating-time model.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Core.h"
#include "engine/data/Fields.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "engine/navigation/NavMesh.h"
#include "engine/physics/Collider.h"
#include "game/battle/EntryPointGame.h"
#include "game/battle/SlimeKeeper.h"
#include "game/city/FoodCourt.h"
#include "game/city/FoodStuff.h"
#include "game/city/road/Road.h"
#include "game/city/traffic/Car.h"
#include "game/city/traffic/RoadTraffic.h"
#include "tests/support/Fixtures.h"
#include "tools/citygen/EatSim.h"

namespace sim = citygen::sim;

namespace {

std::vector<sim::Level> PlayerLevels() {
    std::ifstream in(std::string(GLOOPOLIS_SOURCE_DATA_DIR) + "/tables/SlimeProgressPlayer.json");
    std::stringstream s;
    s << in.rdbuf();
    const nlohmann::json table = nlohmann::json::parse(s.str());
    std::vector<sim::Level> levels;
    for (const auto& row : table["sizeAndPoints"])
        levels.push_back({row["size"].get<double>(), row["neededPoint"].get<double>()});
    return levels;
}

// The smallest level a slime may start eating a food of this size at, 0 for none.
int LevelToEat(const std::vector<sim::Level>& t, double eatenSize) {
    for (int l = 1; l <= static_cast<int>(t.size()); ++l)
        if (static_cast<float>(sim::SizeOfLevel(t, l)) >= static_cast<float>(eatenSize)) return l;
    return 0;
}

struct CityFood {
    sim::Food model;
    FoodType type = FoodType::Other;
    bool building = false;
};

class CitygenCity : public testsupport::EngineTest {
protected:
    std::vector<sim::Level> levels = PlayerLevels();
    std::vector<CityFood> foods;
    std::vector<engine::Vector3> starts;
    sim::Traffic traffic;
    float allPoint = 0;
    FoodCourt* court = nullptr;

    // Loads the city, creates its traffic and sets up its food court, as the battle entry does.
    void LoadCity(const std::string& name) {
        engine::LoadProjectSettings(GLOOPOLIS_SOURCE_DATA_DIR);
        engine::DataLoader::InstallSceneResolver(engine);
        engine.Service<engine::NavMeshModule>();
        engine::Random::InitState(3);
        engine.LoadSceneNow(name);
        auto* entry = engine::FindObjectOfType<EntryPointGame>();
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(entry->carRoad, nullptr);
        ASSERT_NE(entry->humenRoad, nullptr);
        Zelvo::Traffic::RoadTraffic roadTraffic(entry->humenRoad, entry->carRoad, entry->roadUsers);
        roadTraffic.Create();
        entry->SetEnabled(false);  // its set-up is done here by hand, without a round
        court = entry->gameObject().AddComponent<FoodCourt>();
        court->Setup();
        allPoint = court->AllPoint();
        for (engine::Transform* t : engine::FindObjectOfType<SlimeKeeper>()->spawnPoint)
            starts.push_back(t->position());

        auto graph = [](const Road& r, sim::WalkGraph& g, bool directed) {
            for (const Node& n : r.nodes) g.x.push_back(n.position.x), g.z.push_back(n.position.z);
            g.next.assign(r.nodes.size(), {});
            for (const Edge& e : r.edges) {
                g.next[static_cast<size_t>(e.node1)].push_back(e.node2);
                if (!directed) g.next[static_cast<size_t>(e.node2)].push_back(e.node1);
            }
        };
        graph(*entry->humenRoad, traffic.people, false);
        graph(*entry->carRoad, traffic.cars, true);

        for (const engine::Ref<Food>& ref : court->foods()) {
            Food& f = *ref;
            CityFood c;
            const engine::Vector3 p = f.transform().position();
            c.model.x = p.x, c.model.z = p.z;
            c.model.eatenSize = f.GetEatenSize();
            c.model.points = f.EatPoint();
            c.type = f.type();
            if (auto* stuff = dynamic_cast<FoodStuff*>(&f)) {
                const engine::Vector3 box = stuff->box()->size();
                c.model.halfX = box.x / 2, c.model.halfZ = box.z / 2, c.model.height = box.y;
                c.model.yaw = f.transform().eulerAngles().y;
                c.model.digest = 0.6 * (1 + stuff->point() / 7.0);
                c.building = c.type == FoodType::Building;
            } else if (auto* car = f.GetComponent<Zelvo::Traffic::Car>()) {
                c.model.halfX = 0.65, c.model.halfZ = 1.3, c.model.height = 1.2, c.model.digest = 0.4;
                c.model.graph = 1;
                c.model.from = entry->carRoad->NearestNode(p);
                c.model.to = car->currentPoint;
            } else {
                c.model.halfX = c.model.halfZ = 0.25, c.model.height = 1.2, c.model.digest = 0.2;
                c.model.graph = 0;
                c.model.from = entry->humenRoad->NearestNode(p);
                const auto& next = entry->humenRoad->GetAllConections(c.model.from);
                c.model.to = next.empty() ? -1 : next.front();
            }
            foods.push_back(c);
        }
    }

    double SupplyAt(int level) const {
        double s = 0;
        for (const CityFood& f : foods)
            if (static_cast<float>(f.model.eatenSize) <= static_cast<float>(sim::SizeOfLevel(levels, level)))
                s += f.model.points;
        return s;
    }

    void CheckCity() {
        ASSERT_FALSE(foods.empty());
        const int rows = static_cast<int>(levels.size());
        // Every food can be eaten by feeding, and stays edible at every later level (the table's
        // last level is smaller than the one before it).
        int biggestNeed = 0, people = 0, cars = 0;
        for (const CityFood& f : foods) {
            const int need = LevelToEat(levels, f.model.eatenSize);
            ASSERT_GE(need, 1) << "a food of eaten size " << f.model.eatenSize << " at (" << f.model.x << ", "
                               << f.model.z << ") is too big for every level";
            for (int l = need; l <= rows; ++l) {
                ASSERT_LE(static_cast<float>(f.model.eatenSize), static_cast<float>(sim::SizeOfLevel(levels, l)))
                    << "a food of eaten size " << f.model.eatenSize << " becomes too big again at level " << l;
            }
            if (f.building) biggestNeed = std::max(biggestNeed, need);
            people += f.type == FoodType::Human;
            cars += f.type == FoodType::Car;
            if (f.type == FoodType::Human || f.type == FoodType::Car) {
                EXPECT_FLOAT_EQ(static_cast<float>(f.model.eatenSize), 1.5f);
            }
        }
        // Few people and cars, started near the middle: the last movers must not take the round.
        EXPECT_GE(people, 3);
        EXPECT_GE(cars, 1);
        // People and cars need the level of size 1.5; the largest buildings one of the last levels.
        EXPECT_EQ(LevelToEat(levels, 1.5), 3);
        EXPECT_GE(biggestNeed, rows - 2);
        // A size-1 slime starts on plants and props: round every start, enough of them to grow
        // to level 5 (all worth 1 point each).
        ASSERT_GE(starts.size(), 8u);
        for (const engine::Vector3& s : starts) {
            double near = 0;
            for (const CityFood& f : foods)
                if (f.model.eatenSize <= sim::SizeOfLevel(levels, 1) &&
                    std::hypot(f.model.x - s.x, f.model.z - s.z) < 10 &&
                    (f.type == FoodType::Plant || f.type == FoodType::Other))
                    near += f.model.points;
            EXPECT_GE(near, sim::PointsToLevel(levels, 5)) << "start at (" << s.x << ", " << s.z << ")";
        }
        // The size ladder: at every level up to the one the largest buildings need, what the slime
        // may eat is worth the points of the next level.
        for (int l = 1; l < biggestNeed; ++l)
            EXPECT_GE(SupplyAt(l), sim::PointsToLevel(levels, l + 1)) << "level " << l;
        double total = 0;
        for (const CityFood& f : foods) total += f.model.points;
        EXPECT_FLOAT_EQ(static_cast<float>(total), allPoint);
        EXPECT_GE(total, sim::PointsToLevel(levels, biggestNeed));

        // Eat All: 120 s, plus 60 s for an ad. Good play eats the whole city at about the end of
        // the round, not in its first half (a city that small is no contest).
        for (size_t i = 0; i < starts.size(); i += 4) {
            sim::Result r = Play(i);
            EXPECT_TRUE(r.finished) << "start " << i << ": " << r.eatenShare * 100 << " % eaten, level " << r.level;
            EXPECT_GE(r.ceilFullAt, 60.0) << "start " << i << ": the city is eaten too fast";
            EXPECT_LE(r.time, 135.0) << "start " << i << ": the last scraps take until " << r.time << " s";
        }
    }

    sim::Result Play(size_t start) const {
        std::vector<sim::Food> model;
        for (const CityFood& f : foods) model.push_back(f.model);
        return sim::Simulate(model, levels, starts[start].x, starts[start].z, {}, &traffic);
    }

    // The round is won only when every food is eaten: good play must do that within 180 s.
    void CheckWholeCityInTime() {
        for (size_t i = 0; i < starts.size(); i += 4) {
            sim::Result r = Play(i);
            EXPECT_TRUE(r.finished) << "start " << i;
            EXPECT_LE(r.time, 175.0) << "start " << i << ": the last scraps take until " << r.time << " s";
        }
    }
};

}  // namespace

TEST_F(CitygenCity, NewYorkFitsTheLevelTableAndIsEatenInTime) {
    LoadCity("NewYork");
    CheckCity();
}

TEST_F(CitygenCity, VillageFitsTheLevelTableAndIsEatenInTime) {
    LoadCity("Village");
    CheckCity();
}

TEST_F(CitygenCity, GoodPlayEatsTheWholeCityWithinTheExtendedRound) {
    for (const std::string city : {"NewYork", "Village"}) {
        LoadCity(city);
        CheckWholeCityInTime();
        foods.clear(), starts.clear(), traffic = {};
    }
}

// Every food is a falling body once the food court made it food: it must stand where it was put.
TEST_F(CitygenCity, EveryFoodRestsOnTheFloor) {
    for (const std::string city : {"NewYork", "Village"}) {
        LoadCity(city);
        Frames(90, 1.0 / 30.0);
        int moved = 0;
        std::string first;
        for (const engine::Ref<FoodStuff>& ref : court->foodsStuff()) {
            const FoodStuff& f = *ref;
            const engine::Vector3 now = f.transform().position(), then = f.startPosition();
            if ((now - then).magnitude() > 0.25f) {
                if (!moved++)
                    first = f.gameObject().Path() + " went from y " + std::to_string(then.y) + " to " +
                            std::to_string(now.y);
            }
        }
        EXPECT_EQ(moved, 0) << city << ": " << first;
        foods.clear(), starts.clear(), traffic = {};
    }
}

// The model itself, on a city small enough to work out by hand.
TEST(CitygenEatSim, GrowsThroughTheTableAndStopsOnceEverythingIsEaten) {
    const std::vector<sim::Level> levels = {{1.0, 2}, {2.0, 4}, {4.0, 10}};
    std::vector<sim::Food> foods;
    for (int i = 0; i < 2; ++i) foods.push_back({1.0 + i, 0, 0.2, 0.2, 0, 1, 0.5, 1, 0.7});  // two props at x 1, 2
    foods.push_back({4, 0, 0.5, 0.5, 0, 2, 1.9, 4, 0.6 * (1 + 1 / 7.0)});                    // needs level 2
    sim::Result r = sim::Simulate(foods, levels, 0, 0);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.level, 3);  // 6 points: level 2 at 2, level 3 at 6
    // Speed 2 at size 1: the props are reached within a second, the big one after level 2.
    EXPECT_GT(r.levelReachedAt[2], 0.5);
    EXPECT_LT(r.time, 5.0);
    EXPECT_GT(r.ceilFullAt, 0.0);
    EXPECT_LE(r.ceilFullAt, r.time);
    // A food that no level may eat leaves the slime stuck short of the whole city.
    foods.push_back({6, 0, 0.5, 0.5, 0, 10, 9.0, 100, 1});
    sim::Result stuck = sim::Simulate(foods, levels, 0, 0);
    EXPECT_FALSE(stuck.finished);
    EXPECT_TRUE(stuck.stuck);
    EXPECT_NEAR(stuck.eatenShare, 6.0 / 106.0, 1e-9);
}
