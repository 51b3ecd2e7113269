// The autopilot plays the player's slime through the real joystick path: a headless scene with a
// walkable floor, a camera, food and the player built from its avatar template.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "engine/navigation/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "harness/battle/Autopilot.h"
#include "harness/battle/BattleRunner.h"
#include "game/battle/SlimeKeeper.h"
#include "game/city/Field.h"
#include "game/city/FoodCourt.h"
#include "game/profile/Persistent.h"
#include "tests/support/Fixtures.h"
#include "game/avatar/Move.h"
#include "game/avatar/PlayerInput.h"
#include "game/avatar/Slime.h"
#include "game/avatar/sound/SlimeSounds.h"
#include "game/city/FoodPreset.h"
#include "game/city/FoodStuff.h"
#include "game/city/Nanny.h"
#include "tests/game/avatar/SlimeTestSupport.h"

using engine::Vector3;
using namespace Zelvo::Avatar;
using harness::Autopilot;

namespace {

// One battle-like scene in an engine of its own.
struct Arena {
    // Each Arena owns its engine, so every pass of a loop and every replay run builds its world
    // anew. The callbacks below capture this, so an Arena has to stay where it was constructed.
    engine::Engine engine;
    // Both stay null until Spawn is called with playable set; the tests read player directly, so
    // that call comes first.
    Slime* player = nullptr;
    PlayerInput* input = nullptr;
    int touches = 0, moves = 0;
    // Names in the order the boxes were eaten, appended by the listener that Box adds.
    std::vector<std::string> eaten;
    // Level 1: size 1.5; level 2 (2 points): size 3; level 3: size 4.5.
    std::shared_ptr<const SlimeProgress> table = slimetest::Table({{1.5f, 2, 5}, {3, 4, 10}, {4.5f, 100, 20}});

    // The seed feeds the engine's shared random generator; the autopilot takes a seed of its own
    // in Install.
    explicit Arena(float cameraYaw = 0, uint32_t seed = 3) {
        engine::Random::InitState(seed);
        engine::LoadProjectSettings(GLOOPOLIS_SOURCE_DATA_DIR);
        // The cache is reached through a static call rather than through this engine, so it is
        // emptied before the new floor is built.
        engine::NavMeshModule::ClearCache();
        RegisterSlimeSounds();
        engine::Screen::SetResolution(1080, 1920);
        engine::GameObject* floor = engine::GameObject::Create("Floor");
        floor->layer = engine::LayerMask::NameToLayer("Ground");
        floor->AddComponent<engine::MeshFilter>()->mesh = engine::Mesh::Plane(engine::Vector2(60, 60));
        engine::GameObject* ground = engine::GameObject::Create("GroundBody");
        ground->layer = floor->layer;
        // The body is 1 high and centred at -0.5, so its top lies at y = 0, level with the visible
        // floor plane.
        ground->transform().SetPosition(Vector3(0, -0.5f, 0));
        ground->AddComponent<engine::BoxCollider>()->SetSize(Vector3(60, 1, 60));
        engine::GameObject* camera = engine::GameObject::Create("Main Camera");
        camera->tag = "MainCamera";
        camera->transform().SetRotation(engine::Quaternion::Euler(60, cameraYaw, 0));
        camera->AddComponent<engine::Camera>();
    }

    // Builds a slime from its avatar template but leaves it disabled: the test calls Enable when
    // play should begin. Only a playable one gets PlayerInput and the touch and move counters.
    Slime* Spawn(const char* avatar, const Vector3& at, int level, bool playable) {
        engine::GameObject* o = engine::DataLoader::BuildTemplate(engine, std::string("templates/avatars/") + avatar, nullptr);
        o->transform().SetPosition(at);
        auto* s = o->GetComponent<Slime>();
        if (playable) {
            input = o->AddComponent<PlayerInput>();
            input->onTouch.Add([this](Vector3) { ++touches; });
            input->onMoved.Add([this](Vector3) { ++moves; });
            player = s;
        }
        // The level is set before Initialize, which receives the shared progress table, so a slime
        // can start at level 3 without eating its way up.
        s->Level = level;
        s->Initialize(avatar, table);
        return s;
    }

    // The position is the centre of the cube, so callers pass half the size as y to rest it on the
    // floor: size 0.5 goes at y 0.25, size 6 at y 3.
    FoodStuff* Box(const char* name, float size, const Vector3& at) {
        engine::GameObject* o = engine::GameObject::Create(name);
        o->layer = 8;
        o->transform().SetPosition(at);
        o->AddComponent<engine::BoxCollider>()->SetSize(Vector3(size, size, size));
        o->AddComponent<FoodPreset>()->foodType = FoodType::Building;
        auto* f = o->AddComponent<FoodStuff>();
        f->Initialize();
        // The name is copied at the moment of eating, so the tests can check the order later
        // without touching the food object.
        f->Eaten.Add([this](Food& food) { eaten.push_back(food.gameObject().name); });
        return f;
    }

    // Called once the slimes and boxes exist and before the autopilot is installed, in every test
    // that uses an Arena.
    void StartNanny() { engine::GameObject::Create("Entry")->AddComponent<Nanny>()->Initialize(); }

    // Returns how many frames were stepped before the condition held, 0 if it held at once, or -1.
    // The check comes before each step, so with maxFrames 3 it is made after 0, 1 and 2 steps.
    template <class Pred>
    int RunUntil(Pred done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return i;
            engine.Step(1.0 / 60);
        }
        return -1;
    }
};

// Points per second of travel, counting everything the body touches at a spot: three crumbs
// side by side beat a lone snack that is a little closer.
TEST(Autopilot, DrivesThePlayerToTheRichestSpotThroughTheJoystick) {
    // With the camera turned by 90 degrees the same world direction needs a different drag on the
    // screen, yet the outcome must be the same.
    for (float yaw : {0.0f, 90.0f}) {
        SCOPED_TRACE(yaw);
        Arena a(yaw);
        a.Spawn("Slime_Mint", Vector3::zero(), 1, true);
        a.Box("Snack", 1.0f, Vector3(0, 0.5f, -7));
        // The crumbs stand at z -0.6, 0 and 0.6, about 8 from the start, while the snack is 7
        // away: nearest first would pick the snack.
        for (int i = 0; i < 3; ++i) a.Box(("Crumb" + std::to_string(i)).c_str(), 0.5f, Vector3(8, 0.25f, -0.6f + 0.6f * i));
        FoodStuff* tower = a.Box("Tower", 6, Vector3(0, 3, 14));  // never edible for this slime
        a.StartNanny();
        auto pilot = Autopilot::Install(a.engine, 11);

        // Not playing yet: the finger stays up.
        a.engine.Step(1.0 / 60);
        a.engine.Step(1.0 / 60);
        EXPECT_EQ(pilot->mode(), Autopilot::Mode::Idle);
        EXPECT_FALSE(a.engine.input.pointerHeld);
        a.player->Enable();

        ASSERT_GE(a.RunUntil([&] { return a.eaten.size() == 4; }, 60 * 30), 0) << "the food was not reached";
        // The order among the three crumbs is left open, so they are sorted before comparing; only
        // the snack's last place is fixed.
        std::vector<std::string> first(a.eaten.begin(), a.eaten.begin() + 3);
        std::sort(first.begin(), first.end());
        EXPECT_EQ(first, (std::vector<std::string>{"Crumb0", "Crumb1", "Crumb2"})) << "the cluster first";
        EXPECT_EQ(a.eaten.back(), "Snack");
        EXPECT_TRUE(tower->gameObject().activeSelf());
        EXPECT_GE(a.touches, 1);
        EXPECT_GT(a.moves, 60) << "steered by dragging the joystick";
        EXPECT_TRUE(a.input->wasInput);
        EXPECT_EQ(a.player->Level, 2);
    }
}

// A smaller slime close by is worth a chase; it is caught and eaten.
TEST(Autopilot, ChasesAndEatsASmallerSlimeCloseBy) {
    Arena a;
    a.Spawn("Slime_Mint", Vector3::zero(), 3, true);
    Slime* prey = a.Spawn("Slime_Coral", Vector3(-6, 0, 3), 1, false);
    prey->Enable();
    a.player->Enable();
    a.StartNanny();
    auto pilot = Autopilot::Install(a.engine, 8);
    // Half a second of play gives the pilot time to pick its target. The prey starts at x = -6,
    // hence the negative heading.
    for (int i = 0; i < 30; ++i) a.engine.Step(1.0 / 60);
    EXPECT_EQ(pilot->targetSlime(), prey);
    EXPECT_LT(pilot->heading().x, 0.0f);
    ASSERT_GE(a.RunUntil([&] { return prey->IsDead(); }, 60 * 10), 0) << "the prey got away";
    EXPECT_EQ(a.player->kills, 1);
}

TEST(Autopilot, RunsAwayFromABiggerSlime) {
    Arena a;
    a.Spawn("Slime_Mint", Vector3::zero(), 1, true);
    Slime* bully = a.Spawn("Slime_Lava", Vector3(4, 0, 1), 3, false);
    bully->Enable();
    a.player->Enable();
    // The bait lies on the same line from the player as the bully, (4, 1) against (8, 2), so going
    // for the food would mean running into it.
    a.Box("Bait", 0.5f, Vector3(8, 0.25f, 2));  // right behind the bully
    a.StartNanny();
    auto pilot = Autopilot::Install(a.engine, 5);
    a.engine.Step(1.0 / 60);
    a.engine.Step(1.0 / 60);
    const float before = Vector3::Distance(a.player->position(), bully->position());
    for (int i = 0; i < 90; ++i) a.engine.Step(1.0 / 60);
    EXPECT_EQ(pilot->mode(), Autopilot::Mode::Flee);
    EXPECT_LT(pilot->heading().x, 0.0f) << "away from the bully, not toward the bait";
    // The gap must grow by more than 2 units in the 90 frames, so merely keeping the distance
    // fails.
    EXPECT_GT(Vector3::Distance(a.player->position(), bully->position()), before + 2.0f);
    EXPECT_FALSE(a.player->IsDead());
}

TEST(Autopilot, TheSameSeedsReplayTheSameRun) {
    // The arena's seed is fixed at 9 and its contents are the same on each call, so two runs with
    // equal pilot seeds must give equal tracks.
    auto run = [](uint32_t pilotSeed) {
        Arena a(0, 9);
        a.Spawn("Slime_Comet", Vector3(2, 0, 2), 1, true);
        a.player->Enable();
        a.Box("A", 0.5f, Vector3(-5, 0.25f, 6));
        a.Box("B", 0.8f, Vector3(9, 0.4f, -2));
        a.StartNanny();
        Autopilot::Install(a.engine, pilotSeed);
        std::vector<Vector3> track;
        for (int i = 0; i < 600; ++i) {
            a.engine.Step(1.0 / 60);
            // Samples frames 0, 20 and so on up to 580, which makes 30 positions over ten seconds.
            if (i % 20 == 0) track.push_back(a.player->position());
        }
        return track;
    };
    const std::vector<Vector3> first = run(21), second = run(21);
    EXPECT_EQ(first, second);
    // Two tracks of a slime that never moved would also be equal, so the run must end away from
    // its start.
    EXPECT_GT(Vector3::Distance(first.front(), first.back()), 1.0f);
}

// Between its walks of the city the autopilot takes the slimes from the battle's keeper: that
// holds while the keeper's list is, in every mode and all round long, exactly the slimes a walk
// of every object finds, in the walk's order, and the city has one field and one food court.
TEST(Autopilot, TheKeepersListIsEverySlimeOfTheCityInWalkOrderAllRoundLong) {
    for (GameSettings::GameMode mode : harness::kBattleModes) {
        SCOPED_TRACE(harness::BattleModeName(mode));
        Persistent::Reset();
        testsupport::TempDir dir;
        harness::BattleRunOptions o;
        o.dataDir = dir.path().string();
        o.seed = 5;
        o.seedGiven = true;
        o.mode = mode;
        o.scene = std::string(GLOOPOLIS_SOURCE_DATA_DIR) + "/../tests/game/battle/fixtures/SmallCity.json";
        o.autopilot = true;
        o.summary = (dir.path() / "summary.json").string();
        o.dt = 1.0 / 30.0;
        o.quiet = true;
        int checks = 0, frame = 0;
        o.onFrame = [&](engine::Engine& e, GameRound*) {
            // At 1/30 s a frame this compares about once per simulated second, as walking every
            // object is the costly part.
            if (++frame % 30 != 0) return;
            auto* keeper = engine::FindObjectOfType<SlimeKeeper>();
            // Frames before the keeper exists or has slimes are skipped without counting as a
            // check.
            if (!keeper || keeper->All().empty()) return;
            std::vector<Slime*> walked;
            int fields = 0, courts = 0;
            e.ForEachObject([&](engine::GameObject& g) {
                if (Slime* s = g.GetComponent<Slime>()) walked.push_back(s);
                // Counts components rather than objects, so two fields on one object would be
                // noticed too.
                fields += static_cast<int>(g.GetComponents<Field>().size());
                courts += static_cast<int>(g.GetComponents<FoodCourt>().size());
            });
            EXPECT_EQ(walked, keeper->All()) << "frame " << frame;
            EXPECT_EQ(fields, 1) << "frame " << frame;
            EXPECT_EQ(courts, 1) << "frame " << frame;
            ++checks;
        };
        ASSERT_EQ(harness::RunHeadlessBattle(o), 0);
        // Without this a run whose frames were all skipped would pass; it takes at least 11 real
        // comparisons, so 330 frames or more.
        EXPECT_GT(checks, 10);
        // Clears what this battle left in the process before the next mode starts.
        harness::ResetProcessState();
    }
}

}  // namespace
