// People and cars as food: who may start eating them, how fast they go, what an eater that
// leaves early leaves behind, a stronger slime taking over, and eaten units leaving play; and,
// end to end, slimes built from their template swallowing the traffic that walks and drives
// into them.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/core/Core.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "game/avatar/Slime.h"
#include "game/city/FoodCar.h"
#include "game/city/FoodCourt.h"
#include "game/city/FoodHuman.h"
#include "game/city/Nanny.h"
#include "game/city/road/Road.h"
#include "game/city/traffic/Car.h"
#include "game/city/traffic/Pedestrian.h"
#include "game/city/traffic/RoadTraffic.h"
#include "game/city/traffic/RoadUsers.h"
#include "game/city/traffic/SpawnPoint.h"
#include "tests/game/avatar/SlimeTestSupport.h"
#include "tests/support/Fixtures.h"

using engine::Vector3;
using Zelvo::Avatar::Slime;
using Zelvo::Traffic::Car;
using Zelvo::Traffic::Pedestrian;
using Zelvo::Traffic::RoadTraffic;
using Zelvo::Traffic::RoadUsers;
using Zelvo::Traffic::SpawnPoint;

namespace {

// Checks what happens to walking people and driving cars once a slime starts eating them, by
// stepping whole frames of a sixtieth of a second and reading food life, position and the slime's
// points. Most tests build their traffic with MakeTraffic, place slimes by hand and call SetEater
// themselves; the last one builds slimes from a template and lets the traffic run into them.
// Set-up order matters: traffic creates the units, their foods are initialised next, and the
// updater comes last so that the units exist when it looks for them.
constexpr double kDt = 1.0 / 60.0;

class MovingFood : public testsupport::EngineTest {
protected:
    // Null until MakeTraffic runs; the game object holds the component, and each further
    // MakeTraffic call points this at a new one.
    Nanny* nanny = nullptr;
    // Owned by the fixture. Person and TheCar dereference it, so MakeTraffic has to come first in
    // a test.
    std::unique_ptr<RoadTraffic> traffic;

    void SetUp() override {
        engine::LoadProjectSettings(GLOOPOLIS_SOURCE_DATA_DIR);  // layer names of the templates
        // A fixed seed makes whatever draws from engine::Random repeat the same sequence on every
        // run.
        engine::Random::InitState(3);
    }

    // Fills the node and edge lists directly and does not call Initialize. An edge keeps the order
    // given, so {0, 1} is a lane from node 0 to node 1.
    Road* MakeRoad(const char* name, const std::vector<Vector3>& nodes, const std::vector<std::pair<int, int>>& edges) {
        auto* road = engine::GameObject::Create(name)->AddComponent<Road>();
        for (const Vector3& p : nodes) road->nodes.push_back(Node{p, 0.5f});
        for (auto [a, b] : edges) road->edges.emplace_back(a, b);
        return road;
    }
    // One pedestrian walking a long street and one car driving another, their foods set up as
    // the food court does it, all driven by the updater.
    void MakeTraffic(bool withPedestrian, bool withCar) {
        // A kind that is not wanted gets a null road. The street runs along z = 0 and the lane
        // along z = 20, which keeps the two kinds apart.
        Road* people = withPedestrian ? MakeRoad("People", {{0, 0, 0}, {40, 0, 0}}, {{0, 1}}) : nullptr;
        Road* lanes = withCar ? MakeRoad("Lanes", {{0, 0, 20}, {200, 0, 20}}, {{0, 1}}) : nullptr;
        // One spawn point stands for one pedestrian, which is why Person can simply take the
        // first.
        if (withPedestrian) {
            engine::GameObject* spawn = engine::GameObject::Create("Spawn");
            spawn->transform().SetPosition(Vector3(-1, 0, 0));
            spawn->AddComponent<SpawnPoint>();
        }
        RoadUsers* users =
            engine::DataLoader::BuildTemplate(engine, "templates/traffic/RoadUsers", nullptr)->GetComponent<RoadUsers>();
        traffic = std::make_unique<RoadTraffic>(people, lanes, users);
        traffic->Create();
        // Has to follow Create, because the search finds only foods that already exist. It takes
        // in every Food in the scene, so leftovers of an earlier set-up would be initialised
        // again.
        for (Food* f : engine::FindObjectsOfType<Food>()) f->Initialize();
        nanny = engine::GameObject::Create("Entry")->AddComponent<Nanny>();
        nanny->Initialize();
    }
    Pedestrian* Person() { return traffic->Pedestrians().at(0); }
    Car* TheCar() { return traffic->Cars().at(0); }
    // Frames until the object is out of play; -1 when it is still in play after `max` frames.
    int FramesUntilGone(const engine::GameObject& o, int max) {
        // Steps before it looks, so the result counts the frame in which the object went; an
        // object already inactive at the call gives 1, not 0.
        for (int f = 1; f <= max; ++f) {
            Frames(1, kDt);
            if (!o.activeSelf()) return f;
        }
        return -1;
    }
};

// Life starts at 1 and the person goes out of play at about 0.2. Losing 0.8 in a fifth of a second
// is 4 per second, or about 12 frames.
TEST_F(MovingFood, APersonIsEatenInAFifthOfASecondBySlimesOfSizeOneAndAHalf) {
    struct Case {
        float size;
        bool eats;
    };
    // Just under the limit and exactly on it, which pins the size check as inclusive.
    for (const Case c : {Case{1.4f, false}, Case{1.5f, true}}) {
        SCOPED_TRACE(c.size);
        MakeTraffic(true, false);
        Pedestrian* p = Person();
        FoodHuman& food = *p->foodHuman;
        EXPECT_EQ(food.type(), FoodType::Human);
        Frames(5, kDt);
        // The slime stands two units to the side of a street that runs along x, so movement toward
        // it cannot be mistaken for walking on.
        Slime* s = slimetest::BuildSlime("Eater", 1, slimetest::Table({{c.size, 100, 5}}), p->transform().position() + Vector3(0, 0, 2));
        food.SetEater(*s);
        // Being listed and being the eater are separate: a slime that is too small enters
        // eaterList, but the food gets no eater and is not handed to the updater.
        EXPECT_EQ(food.eaterList.size(), 1u) << "listed either way";
        EXPECT_EQ(food.HasEater(), c.eats);
        EXPECT_EQ(nanny->CountOf(food), c.eats ? 1 : 0);
        const Vector3 before = p->transform().position();
        // The dot product of the heading with the direction away from the slime: 1 means the back
        // is fully turned. It starts near 0, since the person walks across that direction.
        const float awayBefore = Vector3::Dot(p->transform().forward(), (before - s->position()).normalized());
        if (!c.eats) {
            Frames(30, kDt);
            EXPECT_GT(Vector3::Distance(p->transform().position(), before), 0.3f) << "it walks on";
            EXPECT_FLOAT_EQ(food.life, 1.0f);
            EXPECT_FLOAT_EQ(s->EatenPoint, 0.0f);
        } else {
            Frames(3, kDt);
            EXPECT_LT(Vector3::Distance(p->transform().position(), s->position()), Vector3::Distance(before, s->position()))
                << "pulled toward the eater";
            EXPECT_GT(Vector3::Dot(p->transform().forward(), (p->transform().position() - s->position()).normalized()), awayBefore)
                << "turning its back to the eater";
            // The three frames already run are added back. The tolerance of 0.025 s accepts 11 to
            // 13 frames; a person still in play gives 3 - 1 = 2 frames and fails as well.
            const int frames = 3 + FramesUntilGone(p->gameObject(), 60);
            EXPECT_NEAR(frames * kDt, 0.2, 1.5 * kDt);
            EXPECT_FLOAT_EQ(s->EatenPoint, 1.0f);
            // Still readable because an eaten unit is deactivated, not destroyed.
            EXPECT_LE(food.life, 0.2f);
            EXPECT_FALSE(food.HasEater());
            EXPECT_TRUE(food.eaterList.empty());
        }
        // The next case must start with an empty scene. Parentless objects are gathered into a
        // separate list first, so that destroying them cannot disturb the walk over AllObjects.
        std::vector<engine::GameObject*> roots;
        for (engine::GameObject* o : engine.AllObjects())
            if (!o->transform().parent()) roots.push_back(o);
        for (engine::GameObject* o : roots) engine.DestroyImmediate(o);
    }
}

// A car loses life at 2 per second, half the person's rate: 1 to 0.6 takes 0.2 s, and 0.6 to the
// end at 0.2 takes another 0.2 s.
TEST_F(MovingFood, ACarLeftAtSixTenthsDrivesOnAtThatSizeAndTheNextEaterFinishesItInAFifthOfASecond) {
    MakeTraffic(false, true);
    Car* car = TheCar();
    FoodCar& food = *car->foodCar;
    EXPECT_EQ(food.type(), FoodType::Car);
    Frames(30, kDt);
    const auto table = slimetest::Table({{2, 100, 5}});
    Slime* first = slimetest::BuildSlime("First", 1, table, car->transform().position() + Vector3(3, 0, 0));
    food.SetEater(*first);
    int frames = 0;
    // The small slack keeps rounding from costing an extra frame: twelve steps of 2/60 should land
    // on 0.6 but may stop a hair above it. The cap of 100 ends the loop if life never falls.
    while (food.life > 0.6f + 1e-4f && frames < 100) {
        Frames(1, kDt);
        ++frames;
    }
    EXPECT_NEAR(frames * kDt, 0.2, 1.5 * kDt);
    // While it is eaten the car only moves by the pull, toward the eater, nose first.
    EXPECT_GT(Vector3::Dot(car->transform().forward(), (first->position() - car->transform().position()).normalized()), 0.0f);
    food.LeaveAlone(*first);
    EXPECT_FALSE(food.HasEater());
    const float left = food.life;
    // The margin is a little more than one frame's loss, 2/60 or about 0.033.
    EXPECT_NEAR(left, 0.6f, 0.04f);
    EXPECT_TRUE(Vector3::Approximately(car->transform().localScale(), Vector3(left, left, left)));

    const Vector3 here = car->transform().position();
    Frames(60, kDt);
    EXPECT_TRUE(car->gameObject().activeSelf());
    EXPECT_GT(Vector3::Distance(car->transform().position(), here), 1.0f) << "the smaller car drives on";
    // Without an eater life stands still; it neither goes on falling nor grows back.
    EXPECT_FLOAT_EQ(food.life, left);
    EXPECT_EQ(car->transform().localScale().x, left);

    Slime* second = slimetest::BuildSlime("Second", 1, table, car->transform().position() + Vector3(0, 0, 3));
    food.SetEater(*second);
    const int rest = FramesUntilGone(car->gameObject(), 60);
    // Worked from the life really left, not from 0.6: with 0.6 left it is 0.4 / 2 = 0.2 s, about
    // 12 frames.
    EXPECT_NEAR(rest * kDt, (left - 0.2f) / 2.0f, 1.5 * kDt);
    // The whole point goes to the slime that finishes the food; a partial meal earns nothing.
    EXPECT_FLOAT_EQ(first->EatenPoint, 0.0f);
    EXPECT_FLOAT_EQ(second->EatenPoint, 1.0f);
}

TEST_F(MovingFood, AHigherLevelSlimeTakesOverTheMovingFoodAndIsFed) {
    MakeTraffic(true, true);
    const auto table = slimetest::FiveLevels();
    // Held as the base type, so the same takeover steps run for both kinds.
    Food* foods[] = {Person()->foodHuman, TheCar()->foodCar};
    for (Food* food : foods) {
        SCOPED_TRACE(food->gameObject().name);
        const Vector3 at = food->transform().position();
        // A and B stand on opposite sides of the food, so a change of eater shows as a change in
        // the direction of the pull.
        Slime* a = slimetest::BuildSlime("A", 3, table, at + Vector3(4, 0, 0));  // size 3
        Slime* b = slimetest::BuildSlime("B", 5, table, at + Vector3(-4, 0, 0));
        Slime* c = slimetest::BuildSlime("C", 4, table, at + Vector3(0, 0, 4));
        food->SetEater(*a);
        ASSERT_TRUE(food->IsThisEater(*a));
        Frames(2, kDt);
        // Measured after two frames of pull toward A, so the later drop can only be credited to B.
        const float toB = Vector3::Distance(food->transform().position(), b->position());
        food->SetEater(*b);
        EXPECT_TRUE(food->IsThisEater(*b)) << "the stronger toucher took over";
        food->SetEater(*c);
        EXPECT_TRUE(food->IsThisEater(*b)) << "a weaker one does not";
        Frames(2, kDt);
        EXPECT_LT(Vector3::Distance(food->transform().position(), b->position()), toB) << "now pulled toward B";
        ASSERT_GT(FramesUntilGone(food->gameObject(), 60), 0);
        EXPECT_FLOAT_EQ(a->EatenPoint, 0.0f);
        EXPECT_FLOAT_EQ(b->EatenPoint, 1.0f);
        EXPECT_FLOAT_EQ(c->EatenPoint, 0.0f);
        // Three slimes called SetEater, yet the food has a single entry.
        EXPECT_EQ(nanny->CountOf(*food), 1) << "consumed food stays listed, inert";
    }
}

TEST_F(MovingFood, EatenUnitsLeavePlayAndTheUpdaterNoLongerDrivesThem) {
    MakeTraffic(true, true);
    Frames(30, kDt);
    ASSERT_EQ(nanny->UnitCount(), 2u);
    Car* car = TheCar();
    Pedestrian* p = Person();
    ASSERT_TRUE(car->IsKeepingDistance());
    // The baseline for the check below: exactly one routine, the car's spacing, may be gone after
    // the meal.
    const size_t routines = engine.RunningRoutineCount();
    Slime* s = slimetest::BuildSlime("Eater", 5, slimetest::FiveLevels(), Vector3(0, 0, 10));
    car->foodCar->SetEater(*s);
    p->foodHuman->SetEater(*s);
    // The car needs about 24 frames and the person about 12, so once the car is gone the person
    // must be gone too.
    ASSERT_GT(FramesUntilGone(car->gameObject(), 60), 0);
    ASSERT_FALSE(p->gameObject().activeSelf());
    EXPECT_FALSE(car->Active());
    EXPECT_FALSE(p->Active());
    EXPECT_FALSE(car->IsKeepingDistance()) << "the spacing routine ends with the car";
    EXPECT_EQ(engine.RunningRoutineCount(), routines - 1);
    EXPECT_FLOAT_EQ(s->EatenPoint, 2.0f);

    const Vector3 carAt = car->transform().position(), personAt = p->transform().position();
    const int carProbes = car->ProbeCount();
    const float carLife = car->foodCar->life, personLife = p->foodHuman->life;
    // A full second of further frames, after which positions, probe count and life must be exactly
    // the values saved above.
    Frames(60, kDt);
    EXPECT_EQ(car->transform().position(), carAt);
    EXPECT_EQ(p->transform().position(), personAt);
    EXPECT_EQ(car->ProbeCount(), carProbes);
    EXPECT_EQ(car->foodCar->life, carLife);
    EXPECT_EQ(p->foodHuman->life, personLife);
    EXPECT_FLOAT_EQ(s->EatenPoint, 2.0f) << "fed once each";
}

TEST_F(MovingFood, SlimesSwallowThePeopleAndCarsThatRunIntoThem) {
    // The battle's order: traffic, food court, slimes, updater.
    Road* people = MakeRoad("People", {{0, 0, 0}, {30, 0, 0}}, {{0, 1}, {1, 0}});
    Road* lanes = MakeRoad("Lanes", {{0, 0, -10}, {60, 0, -10}}, {{0, 1}});
    for (float x : {1.0f, 2.0f}) {
        engine::GameObject* spawn = engine::GameObject::Create("Spawn");
        spawn->transform().SetPosition(Vector3(x, 0, 0));
        spawn->AddComponent<SpawnPoint>();
    }
    RoadUsers* users = engine::DataLoader::BuildTemplate(engine, "templates/traffic/RoadUsers", nullptr)->GetComponent<RoadUsers>();
    RoadTraffic city(people, lanes, users);
    city.Create();
    ASSERT_EQ(city.Pedestrians().size(), 2u);
    ASSERT_EQ(city.Cars().size(), 1u);
    FoodCourt* court = engine::GameObject::Create("Court")->AddComponent<FoodCourt>();
    // Runs after Create, so the foods of both people and the car are there to be counted.
    court->Setup();
    EXPECT_FLOAT_EQ(court->AllPoint(), 3.0f) << "a point per person and per car";

    const auto table = slimetest::Table({{1.5f, 100, 5}});
    // Builds the slime from the template, places it, gives it its table and only then enables it.
    auto spawnSlime = [&](const char* name, const Vector3& at) {
        engine::GameObject* o = engine::DataLoader::BuildTemplate(engine, "templates/test/slime_eater", nullptr);
        o->transform().SetPosition(at);
        auto* s = o->GetComponent<Slime>();
        s->Initialize(name, table);
        s->Enable();
        return s;
    };
    Slime* walker = spawnSlime("Walker", Vector3(15, 0.75f, 0));
    Slime* driver = spawnSlime("Driver", Vector3(30, 0.75f, -10));
    std::vector<FoodType> walkerAte, driverAte;
    walker->FoodEaten.Add([&](FoodType t) { walkerAte.push_back(t); });
    driver->FoodEaten.Add([&](FoodType t) { driverAte.push_back(t); });
    Nanny* updater = engine::GameObject::Create("Entry")->AddComponent<Nanny>();
    updater->Initialize();
    EXPECT_EQ(updater->UnitCount(), 3u);

    // Stops as soon as both slimes have had their fill, or after 2400 frames, 40 s of play, so a
    // miss fails below and does not hang.
    for (int f = 0; f < 40 * 60 && (walkerAte.size() < 2 || driverAte.empty()); ++f) Frames(1, kDt);
    EXPECT_EQ(walkerAte, (std::vector<FoodType>{FoodType::Human, FoodType::Human}));
    EXPECT_EQ(driverAte, (std::vector<FoodType>{FoodType::Car}));
    EXPECT_FLOAT_EQ(walker->EatenPoint, 2.0f);
    EXPECT_FLOAT_EQ(driver->EatenPoint, 1.0f);
    // The court's total has to match the two slimes' points together, 2 + 1.
    EXPECT_FLOAT_EQ(court->EatenPoint(), 3.0f);
    for (Pedestrian* p : city.Pedestrians()) EXPECT_FALSE(p->gameObject().activeSelf());
    EXPECT_FALSE(city.Cars()[0]->gameObject().activeSelf());
}

}  // namespace
