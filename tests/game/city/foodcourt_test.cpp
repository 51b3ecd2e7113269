// The food registry: which scene objects become food, the city's worth and what has been eaten,
// the rounded progress and its events, the fall-out sweep, and a headless battle set-up where a
// slime eats a building out of its chunk.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "engine/navigation/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "game/city/Field.h"
#include "game/city/FoodCourt.h"
#include "game/city/FoodStuff.h"
#include "game/city/Nanny.h"
#include "tests/game/avatar/SlimeTestSupport.h"
#include "tests/support/Fixtures.h"

using engine::Vector3;
using Zelvo::Avatar::Slime;

namespace {

// A food worth a set number of points that leaves play like static food does.
class PointFood : public Food {
public:
    // Set after creation but before the court's Setup, which adds up the worth of the foods it
    // finds.
    float worth = 1;
    int initialized = 0;
    // Counts the calls on top of the base set-up, so a test can check that the court initialises a
    // food once.
    void Initialize() override {
        Food::Initialize();
        ++initialized;
    }
    void LogicUpdate() override {}
    void LogicFixedUpdate() override {}
    // Has no effect by itself, since LogicUpdate is empty and nothing gets digested. The tests
    // raise Eaten or call Die by hand, or let the fall-out sweep do it.
    bool FoodEaten() override { return true; }
    void Digestion() override {}
    float EatPoint() override { return worth; }
    void Die() override {
        // Goes out before the object is deactivated, in the same order as in static food.
        ChunkLeft.Raise(*this);
        gameObject().SetActive(false);
    }
    float GetEatenSize() override { return 1; }
};

class FoodCourtTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        // Layer names are looked up by Floor and by the assertion below, so the project's settings
        // have to be loaded first.
        engine::LoadProjectSettings(GLOOPOLIS_SOURCE_DATA_DIR);
        // Each test lays its own floors; a navigation mesh cached earlier must not answer for
        // them.
        engine::NavMeshModule::ClearCache();
        // The constant in the code and the layer name in the project data are kept separately. If
        // they disagree, the props below land on the wrong layer and the tests would mean nothing.
        ASSERT_EQ(engine::LayerMask::NameToLayer("Food"), FoodCourt::kFoodLayer);
    }

    // Points into the current scene. Tests that open a fresh engine per case call MakeCourt again
    // before using it, as the former court belongs to the former scene.
    FoodCourt* court = nullptr;

    // Leaves Setup to the caller, because Setup takes in what exists at that moment and the scene
    // has to be complete first.
    FoodCourt* MakeCourt() {
        court = engine::GameObject::Create("Entry")->AddComponent<FoodCourt>();
        return court;
    }

    // Does not initialise the food; the court does that for what it finds in Setup.
    PointFood* Worth(float points, const std::string& name = "Worth") {
        auto* f = engine::GameObject::Create(name)->AddComponent<PointFood>();
        f->worth = points;
        return f;
    }

    // A walkable floor of the given size whose surface is at height y (a plane mesh on "Ground").
    engine::GameObject* Floor(const Vector3& centre, float size) {
        engine::GameObject* o = engine::GameObject::Create("Floor");
        o->layer = engine::LayerMask::NameToLayer("Ground");
        engine::PrimitiveParams p;
        p.size = Vector3(size, 0, size);
        // The floor is a mesh without a collider: it feeds the navigation mesh but holds nothing
        // up. A test with falling objects needs a collider of its own.
        o->AddComponent<engine::MeshFilter>()->mesh = engine::Mesh::Shared(engine::PrimitiveType::Plane, p);
        o->transform().SetPosition(centre);
        return o;
    }

    // A building-like object: a box mesh of edge `edge` on `layer`.
    engine::GameObject* Prop(const char* name, const Vector3& at, int layer = FoodCourt::kFoodLayer, float edge = 3) {
        engine::GameObject* o = engine::GameObject::Create(name);
        o->layer = layer;
        engine::PrimitiveParams p;
        p.size = Vector3(edge, edge, edge);
        // No collider and no FoodStuff here. Setup adds the food, and the food then fits a box
        // around this mesh.
        o->AddComponent<engine::MeshFilter>()->mesh = engine::Mesh::Shared(engine::PrimitiveType::Box, p);
        o->transform().SetPosition(at);
        return o;
    }
};

// Places one object for each reason to be accepted or refused: height, layer, mesh, active state,
// distance from the walkable surface, and food that is already there. What counts is the distance
// from the object's point (x, 0, z) to that surface, with 0.1 accepted and 0.3 refused.
TEST_F(FoodCourtTest, SetupTurnsWalkableMeshesOnTheFoodLayerIntoFood) {
    Floor(Vector3(0, 0, 0), 20);
    Floor(Vector3(40, 0.3f, 0), 20);   // (x, 0, z) is 0.3 below this one
    Floor(Vector3(-40, 0.1f, 0), 20);  // and 0.1 below this one
    // Built while the floors are the only objects, so the props placed afterwards are no part of
    // the walkable surface.
    engine::NavMesh::Build();

    // Tested at (2, 0, 3), which lies on the first floor, and so accepted despite its height of
    // 25.
    engine::GameObject* high = Prop("High", Vector3(2, 25, 3));  // the height does not count
    engine::GameObject* layer7 = Prop("Layer7", Vector3(1, 1.5f, 1), 7);
    engine::GameObject* noMesh = engine::GameObject::Create("NoMesh");
    noMesh->layer = FoodCourt::kFoodLayer;
    engine::GameObject* inactive = Prop("Inactive", Vector3(-2, 1.5f, -2));
    inactive->SetActive(false);
    engine::GameObject* raised = Prop("Raised", Vector3(40, 1.5f, 0));
    engine::GameObject* lowered = Prop("Lowered", Vector3(-40, 1.5f, 0));
    // The floor is 20 wide and ends at z = 10, so this object stands 0.3 beyond the edge: too far
    // sideways, as Raised is too far in height.
    engine::GameObject* offMesh = Prop("OffMesh", Vector3(0, 1.5f, 10.3f));  // beside the floor
    engine::GameObject* placed = Prop("Placed", Vector3(3, 1.5f, -3));
    // Has a food component but is not yet initialised; Setup must do that without adding a second
    // component.
    FoodStuff* editorFood = placed->AddComponent<FoodStuff>();
    PointFood* walker = Worth(1, "Walker");  // a traffic unit's food, present at set-up

    MakeCourt()->Setup();

    EXPECT_NE(high->GetComponent<FoodStuff>(), nullptr);
    EXPECT_NE(lowered->GetComponent<FoodStuff>(), nullptr) << "0.1 from the walkable surface";
    for (engine::GameObject* o : {layer7, noMesh, inactive, raised, offMesh})
        EXPECT_EQ(o->GetComponent<FoodStuff>(), nullptr) << o->name;
    EXPECT_EQ(placed->GetComponents<FoodStuff>().size(), 1u) << "an object that already is food keeps its one";
    EXPECT_EQ(high->GetComponent<FoodStuff>()->TypeName(), "FoodStuff");

    std::vector<std::string> stuff;
    // This list holds the static foods alone. Walker is food of another type and shows up just in
    // the full list below.
    for (const auto& f : court->foodsStuff()) stuff.push_back(f->gameObject().name);
    EXPECT_EQ(stuff, (std::vector<std::string>{"High", "Lowered", "Placed"})) << "scene order";
    std::vector<std::string> all;
    for (const auto& f : court->foods()) all.push_back(f->gameObject().name);
    EXPECT_EQ(all, (std::vector<std::string>{"High", "Lowered", "Placed", "Walker"}));

    // Every food is initialised once; a box of 3 grades 2 and is worth 4.
    EXPECT_EQ(walker->initialized, 1);
    EXPECT_NE(editorFood->body(), nullptr);
    EXPECT_FLOAT_EQ(editorFood->EatPoint(), 4);
    EXPECT_FLOAT_EQ(court->AllPoint(), 4 + 4 + 4 + 1);
    EXPECT_FLOAT_EQ(court->EatenPoint(), 0);
}

// The city is eaten whole only when its last food is: a share that rounds up to 100 % shows 99 %.
TEST_F(FoodCourtTest, CeilProgressRoundsUpToAWholePercent) {
    struct Case {
        std::vector<float> city;   // worth of each food
        std::vector<int> eaten;    // indices eaten in order
        float ceil;
        bool allEaten;
    };
    const Case cases[] = {
        {{99, 0.5f, 0.5f}, {0}, 0.99f, false},
        {{99, 0.5f, 0.5f}, {0, 1}, 0.99f, false},   // 99.5 of 100, a food left
        {{99, 0.5f, 0.5f}, {0, 1, 2}, 1.0f, true},  // every food
        {{990.1f, 9.9f}, {0}, 0.99f, false},        // 990.1 of 1000
        {{990.1f, 9.9f}, {1, 0}, 1.0f, true},
        {{1, 2}, {0}, 0.34f, false},             // a third, rounded up
        {{1, 2}, {}, 0.0f, false},
    };
    for (const Case& c : cases) {
        engine::Engine fresh;  // a new scene per case (current while it lives)
        std::vector<PointFood*> foods;
        for (float w : c.city) foods.push_back(Worth(w));
        MakeCourt()->Setup();
        for (int i : c.eaten) foods[static_cast<size_t>(i)]->Eaten.Raise(*foods[static_cast<size_t>(i)]);
        EXPECT_FLOAT_EQ(court->CeilProgress(), c.ceil);
        EXPECT_FLOAT_EQ(court->GetCeilProgress(), c.ceil);
        EXPECT_EQ(court->IsAllEaten(), c.allEaten);
    }
}

TEST_F(FoodCourtTest, EachEatenFoodIsCountedOnceAndRaisesTheEventsInOrder) {
    PointFood* a = Worth(99);
    PointFood* b = Worth(0.5f);
    PointFood* c = Worth(0.5f);
    MakeCourt()->Setup();
    ASSERT_FLOAT_EQ(court->AllPoint(), 100);
    std::vector<std::string> j;
    court->FoodEaten.Add([&] { j.push_back("FoodEaten " + std::to_string(court->EatenPoint())); });
    court->ProgressCeilChanged.Add([&](float p) { j.push_back("Progress " + std::to_string(p)); });
    court->EatingAll.Add([&] { j.push_back("EatingAll"); });

    a->Eaten.Raise(*a);
    EXPECT_EQ(j, (std::vector<std::string>{"FoodEaten 99.000000", "Progress 0.990000"}));
    a->Eaten.Raise(*a);  // a second raise is no longer observed
    EXPECT_FLOAT_EQ(court->EatenPoint(), 99);
    EXPECT_FLOAT_EQ(court->EatProgress(), 0.99f);
    j.clear();
    b->Eaten.Raise(*b);
    c->Eaten.Raise(*c);
    EXPECT_EQ(j, (std::vector<std::string>{"FoodEaten 99.500000", "Progress 0.990000", "FoodEaten 100.000000",
                                           "Progress 1.000000", "EatingAll"}))
        << "EatingAll once, with the last food";

    // Food that enters play later is neither counted nor observed.
    PointFood* late = Worth(50);
    late->Eaten.Raise(*late);
    EXPECT_FLOAT_EQ(court->EatenPoint(), 100);
    EXPECT_FLOAT_EQ(court->AllPoint(), 100);
}

// Three cases fall exactly on a half. 0.125 needs no rounding, 0.0625 goes down to 0.062 and
// 0.0375 goes up to 0.038, since the last digit kept must be even.
TEST_F(FoodCourtTest, PercentageOfEverythingRoundsToThreeDecimalsHalvesToEven) {
    struct Case {
        float all, point, percent;
    };
    for (const Case& c : {Case{800, 1, 0.125f}, Case{3, 1, 33.333f}, Case{1600, 1, 0.062f}, Case{8000, 3, 0.038f},
                          Case{4, 4, 100}}) {
        engine::Engine fresh;  // a new scene per case (current while it lives)
        // One food carries the whole worth of the city, so the total equals c.all.
        Worth(c.all);
        MakeCourt()->Setup();
        EXPECT_FLOAT_EQ(court->PercentageOfEverything(c.point), c.percent) << c.point << " of " << c.all;
    }
}

// With a total of 0 there is nothing to divide by. Progress and percentage are 0 instead of an
// invalid number, and an empty city does not count as eaten.
TEST_F(FoodCourtTest, ACityWorthNothingReportsNoProgress) {
    MakeCourt()->Setup();
    EXPECT_TRUE(court->foods().empty());
    EXPECT_EQ(court->AllPoint(), 0);
    EXPECT_EQ(court->EatProgress(), 0);
    EXPECT_EQ(court->CeilProgress(), 0);
    EXPECT_FALSE(court->IsAllEaten());
    EXPECT_EQ(court->PercentageOfEverything(5), 0);
}

// The sweep waits for the next frame at each index that is a multiple of 100. Foods 0, 150 and 249
// lie in different stretches, so each frame can be told apart by which of them has gone.
TEST_F(FoodCourtTest, FallOutSweepChecksAHundredFoodsAFrame) {
    std::vector<PointFood*> foods;
    for (int i = 0; i < 250; ++i) foods.push_back(Worth(1));
    for (int i : {0, 150, 249}) foods[static_cast<size_t>(i)]->transform().SetPosition(Vector3(0, -16, 0));
    foods[10]->transform().SetPosition(Vector3(0, -15, 0));  // exactly -15 is not below
    PointFood* consumed = foods[20];
    consumed->transform().SetPosition(Vector3(0, -30, 0));
    MakeCourt()->Setup();
    // Raised after Setup so that the court counts the food, then Die takes it out of play. Its
    // height of -30 would make the sweep eat it a second time if inactive foods were not skipped.
    consumed->Eaten.Raise(*consumed);
    consumed->Die();
    int raised = 0;
    // Added after the raise above, so the counter stays at 0 unless the sweep raises Eaten again.
    consumed->Eaten.Add([&](Food&) { ++raised; });

    // The routine runs up to its first wait within this call, which is why food 0 is gone before a
    // frame has passed.
    court->StartRoutine(court->CheckFoodsCondition());
    EXPECT_FALSE(foods[0]->gameObject().activeSelf()) << "index 0, then a wait";
    EXPECT_TRUE(foods[150]->gameObject().activeSelf());
    Frames(1);  // 1 .. 100
    EXPECT_TRUE(foods[150]->gameObject().activeSelf());
    Frames(1);  // 101 .. 200
    EXPECT_FALSE(foods[150]->gameObject().activeSelf());
    EXPECT_TRUE(foods[249]->gameObject().activeSelf());
    Frames(1);  // 201 .. 249, then 0 again
    EXPECT_FALSE(foods[249]->gameObject().activeSelf());
    // Enough frames for several more passes. The food at exactly -15 must outlast them, and the
    // consumed one must not be raised again.
    Frames(10);
    EXPECT_TRUE(foods[10]->gameObject().activeSelf());
    EXPECT_EQ(raised, 0) << "a food already out of play is not eaten again";
    // Falling out counts like being eaten: 3 fallen foods and 1 consumed food, worth 1 each.
    EXPECT_FLOAT_EQ(court->EatenPoint(), 4) << "the three fallen foods and the consumed one";
}

// With no foods there is no index at which to wait, so the pass itself has to wait for a frame, or
// its endless loop would not return.
TEST_F(FoodCourtTest, FallOutSweepOverNoFoodWaitsForFrames) {
    MakeCourt()->Setup();
    court->StartRoutine(court->CheckFoodsCondition());
    Frames(3);  // would hang if an empty pass did not wait
    // The sweep is still running and not finished, so it goes on for the length of the battle.
    EXPECT_EQ(engine.RunningRoutineCount(), 1u);
}

// ---------------------------------------------------------------- battle set-up, headless

class CitySetup : public FoodCourtTest {};

// Joins the grid, the registry, the chunks and the updater. The eaten tower must vanish from the
// field's search, add its 4 points to the court and feed the slime, while an eaten slime changes
// none of the court's totals.
TEST_F(CitySetup, ASlimeEatsABuildingOutOfItsChunkAndTheCourtCountsIt) {
    engine::Random::InitState(3);
    Floor(Vector3(0, 0, 0), 60);
    engine::GameObject* slab = engine::GameObject::Create("Slab");  // what the buildings stand on
    slab->transform().SetPosition(Vector3(0, -0.5f, 0));
    // The floor mesh has no collider, so this box with its top at y = 0 keeps the foods from
    // falling while they wait to be eaten.
    slab->AddComponent<engine::BoxCollider>()->SetSize(Vector3(60, 1, 60));
    engine::NavMesh::Build();

    Prop("Tower", Vector3(12, 1.5f, 12));
    Prop("Shop", Vector3(14, 1.5f, 13));
    // Stands far from the two others. It counts for the city's worth but must not turn up in a
    // search around (13, 0, 13).
    Prop("Kiosk", Vector3(-20, 0.5f, 5), FoodCourt::kFoodLayer, 1);
    engine::GameObject* entry = engine::GameObject::Create("Entry");
    auto* field = entry->AddComponent<Field>();
    field->Create();

    // The battle entry's order: grid, food registry, chunk filling, slimes, updater.
    court = entry->AddComponent<FoodCourt>();
    court->Setup();
    // Needs both steps before it: the grid made by Create and the static foods collected by Setup.
    field->FillChunks(court->foodsStuff());
    Slime* eater = slimetest::BuildSlime("Eater", 5, slimetest::FiveLevels(), Vector3(13, 0, 13));
    // Made after Setup, so its food face is unknown to the court. The last checks of this test
    // depend on that.
    Slime* victim = slimetest::BuildSlime("Victim", 2, slimetest::FiveLevels(), Vector3(13, 0, 13));
    auto* nanny = entry->AddComponent<Nanny>();
    // Comes last so that it finds the foods and the slimes' food faces that were created above.
    nanny->Initialize();

    // Guards the fixed indices below, which rely on the list keeping the order in which the props
    // were made.
    ASSERT_EQ(court->foodsStuff().size(), 3u);
    EXPECT_FLOAT_EQ(court->AllPoint(), 4 + 4 + 1);
    FoodStuff* tower = court->foodsStuff()[0];
    FoodStuff* shop = court->foodsStuff()[1];
    const Vector3 here(13, 0, 13);
    // Both buildings have size 2.9997, below the eater's 5. The Kiosk is smaller still but too far
    // away to be returned.
    EXPECT_EQ(field->GetFoodLess(eater->FakeVolume(), here), (std::vector<Food*>{tower, shop}));
    EXPECT_EQ(field->GetFoodLess(1.0f, here), (std::vector<Food*>{})) << "too big for a small slime";

    std::vector<std::string> j;
    court->FoodEaten.Add([&] { j.push_back("FoodEaten"); });
    court->ProgressCeilChanged.Add([&](float p) { j.push_back("Progress " + std::to_string(p)); });
    tower->SetEater(*eater);
    int frames = 0;
    // The limit of 600 frames ends the loop if the tower is not eaten; it should take about 0.77
    // seconds.
    while (tower->gameObject().activeSelf() && frames < 600) {
        Frames(1);
        ++frames;
    }
    ASSERT_FALSE(tower->gameObject().activeSelf()) << "not eaten in 10 s";
    // Leaving play also took the tower out of its chunk, so the same search now returns the shop
    // alone.
    EXPECT_EQ(field->GetFoodLess(eater->FakeVolume(), here), (std::vector<Food*>{shop}));
    EXPECT_FLOAT_EQ(court->EatenPoint(), 4);
    EXPECT_EQ(j, (std::vector<std::string>{"FoodEaten", "Progress 0.450000"}));  // 4 of 9, rounded up
    EXPECT_FLOAT_EQ(eater->EatenPoint, 4);

    // A slime's food face came after set-up: eating a bot changes neither total.
    victim->SlimeAsFood->SetEater(*eater);
    Frames(1);
    ASSERT_TRUE(victim->IsDead());
    EXPECT_FLOAT_EQ(court->EatenPoint(), 4);
    EXPECT_FLOAT_EQ(court->AllPoint(), 9);
    // Still the two lines from the tower: the court raised no event for the slime.
    EXPECT_EQ(j.size(), 2u);
}

}  // namespace
