// The bot controller: steering through Move, the bounded hand-over chain, stopping and pausing;
// and a seeded city in which hungry bots walk to food and eat it, the same way every run.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Core.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "engine/navigation/NavMesh.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "game/ai/AIEnemy.h"
#include "game/ai/FoodHunting.h"
#include "game/ai/RunAway.h"
#include "game/city/Nanny.h"
#include "tests/game/ai/AITestSupport.h"
#include "tests/support/Fixtures.h"

using engine::Vector3;
using Zelvo::Avatar::Slime;
using namespace Zelvo::Avatar::AI;

namespace {

// Drives AIEnemy through whole frames and checks which job holds the bot, how many hand-overs a
// frame made and what reaches Move. The fixture supplies a battle with a distant player; each test
// adds food and bots, enables them and steps frames. Hand-overs beyond the per-frame limit leave a
// waiting job that starts on the next frame. The last test uses RunCity instead, which builds its
// own engine and returns plain results, so two runs of one seed can be compared.
class Controller : public testsupport::EngineTest {
protected:
    // Built with the fixture, before SetUp runs, so the seed set there does not cover the rig or
    // the field.
    aitest::Battle battle;

    void SetUp() override {
        engine::Random::InitState(8);
        // The player comes before any bot because Player initialises the camera point that Bot
        // then asks for its camera info. At 300 units away it lies far beyond a small bot's view.
        battle.Player(1, Vector3(0, 0, -300));
    }

    static AIEnemy& AI(Slime& s) { return *s.GetAvatarComponent<AIEnemy>(); }
    template <class T>
    static bool Runs(Slime& s) {
        // False when the bot has no job, since a dynamic_cast of null gives null.
        return dynamic_cast<T*>(AI(s).job()) != nullptr;
    }
};

TEST_F(Controller, AChainOfImmediateHandOversContinuesOnTheNextFrame) {
    // Always hungry and nothing to eat: finder and food hunting hand over to each other forever.
    Slime* bot = battle.Bot("Hungry", 1, Vector3(2, 0, 2), aitest::Behaviour(0, 1, 0));
    AIEnemy& ai = AI(*bot);
    // The first chain already runs inside Initialize, called by Bot, so the limit is reached
    // before any frame.
    EXPECT_EQ(ai.handoversThisFrame(), AIEnemy::kMaxHandoversPerFrame);
    ASSERT_NE(ai.waitingJob(), nullptr);
    EXPECT_NE(dynamic_cast<JobFinder*>(ai.waitingJob()), nullptr);
    EXPECT_TRUE(Runs<FoodHunting>(*bot)) << "the last job started keeps the bot until the next frame";

    bot->Enable();
    for (int frame = 0; frame < 10; ++frame) {
        Frames(1);
        // The count starts afresh each frame; reaching the limit again shows that the waiting job
        // really restarted the chain.
        EXPECT_EQ(ai.handoversThisFrame(), AIEnemy::kMaxHandoversPerFrame) << "frame " << frame;
        EXPECT_NE(ai.waitingJob(), nullptr);
    }
    EXPECT_FLOAT_EQ(bot->Move->NormalizeSpeed, 0.0f);

    // Food appears: the waiting finder starts, finds it, and the chain ends.
    FoodStuff* food = aitest::Food("Food", 1, Vector3(6, 0, 2));
    battle.field->FillChunks(std::vector<FoodStuff*>{food});
    Frames(1);
    // The waiting finder's start is the first hand-over and the hunting it picks is the second.
    // Hunting now has a target and keeps the bot, so the next frame counts none.
    EXPECT_EQ(ai.handoversThisFrame(), 2);
    EXPECT_EQ(ai.waitingJob(), nullptr);
    ASSERT_TRUE(Runs<FoodHunting>(*bot));
    EXPECT_EQ(static_cast<FoodHunting*>(ai.job())->targetFood.get(), food);
    Frames(1);
    EXPECT_EQ(ai.handoversThisFrame(), 0);
}

TEST_F(Controller, AShortChainRunsWithinTheFrameAndTheBotSteersWithTheJobThatIsCurrentAfterIt) {
    // Same z as the bot, so the way to the food is exactly +x, the heading checked at the end.
    // Placing it before the bot lets the first chain end in hunting.
    FoodStuff* food = aitest::Food("Food", 1, Vector3(12, 0, 2));
    battle.field->FillChunks(std::vector<FoodStuff*>{food});
    Slime* bot = battle.Bot("Runner", 1, Vector3(2, 0, 2), aitest::Behaviour(0, 1, 0));
    AIEnemy& ai = AI(*bot);
    bot->Enable();
    Frames(1);
    ASSERT_TRUE(Runs<FoodHunting>(*bot));

    // Fleeing; the next look sees nothing dangerous: flight -> finder -> food hunting, one frame.
    ai.OnJobDone(std::make_unique<RunAway>());
    ASSERT_TRUE(Runs<RunAway>(*bot));
    // Makes the sensor's next look due at once instead of waiting out its interval.
    ai.sensor->timer = 0;
    Frames(1);
    EXPECT_EQ(ai.handoversThisFrame(), 2);
    EXPECT_EQ(ai.waitingJob(), nullptr);
    ASSERT_TRUE(Runs<FoodHunting>(*bot));

    // The heading eases toward the job's direction (+x) and the speed factor is the job's.
    for (int i = 0; i < 90; ++i) {
        Frames(1);
        // Checked on every frame while the speed is still changing, so a factor lagging one frame
        // behind the job would show.
        EXPECT_FLOAT_EQ(bot->Move->NormalizeSpeed, ai.job()->NormalizeSpeed());
    }
    EXPECT_GT(bot->Move->NormalizeSpeed, 0.9f);
    EXPECT_GT(Vector3::Dot(bot->Move->Forward(), Vector3(1, 0, 0)), 0.99f);
}

TEST_F(Controller, EndingTheGameStopsTheAIAndDeathPausesItWithItsJob) {
    FoodStuff* food = aitest::Food("Food", 1, Vector3(12, 0, 2));
    battle.field->FillChunks(std::vector<FoodStuff*>{food});
    Slime* bot = battle.Bot("Bot", 1, Vector3(2, 0, 2), aitest::Behaviour(0, 1, 0));
    AIEnemy& ai = AI(*bot);
    bot->Enable();
    // Long enough for the speed to pass 0.4, but short of its peak, so that it can still be seen
    // to rise after the resurrection.
    Frames(30);
    // The address is kept to tell the same job carrying on from a new one of the same type.
    Job* hunting = ai.job();
    const float speed = hunting->NormalizeSpeed();
    EXPECT_GT(speed, 0.4f);

    bot->Die();
    Frames(30);
    EXPECT_EQ(ai.job(), hunting);
    EXPECT_FLOAT_EQ(hunting->NormalizeSpeed(), speed) << "no updates while dead";
    bot->Resurrect();
    bot->Enable();
    Frames(1);
    EXPECT_EQ(ai.job(), hunting) << "the same job carries on";
    EXPECT_GT(hunting->NormalizeSpeed(), speed);

    const float last = hunting->NormalizeSpeed();
    bot->EndGame();
    // Checked before any further frame: EndGame itself must zero the speed, while the job keeps
    // its last value.
    EXPECT_EQ(bot->Move->NormalizeSpeed, 0) << "the slime stops with the round";
    Frames(30);
    EXPECT_EQ(ai.job(), hunting);
    EXPECT_FLOAT_EQ(hunting->NormalizeSpeed(), last) << "the job is no longer updated";
    EXPECT_EQ(bot->Move->NormalizeSpeed, 0);
}

TEST_F(Controller, ABotWithoutSetUpOrMovementIsReportedByName) {
    Slime* s = aitest::BuildBody("SlimeAI_Lost", Vector3::zero());
    // Setup is left out on purpose, so Initialize must throw. The message has to carry the
    // object's name, SlimeAI_Lost, and not just the nickname Lost.
    s->gameObject().AddComponent<AIEnemy>();
    try {
        s->Initialize("Lost", battle.table);
        FAIL() << "initialised without Setup";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("SlimeAI_Lost"), std::string::npos) << e.what();
    }
}

// ---------------------------------------------------------------- a seeded city

struct CityRun {
    // One entry per bot in the order of creation, as is points, so two runs can be compared index
    // by index.
    std::vector<Vector3> positions;
    std::vector<float> points;
    int eaten = 0;
};

// A 40 x 40 walkable floor, hungry bots and small food; every bot walks and eats.
CityRun RunCity(uint32_t seed, int frames) {
    // Each run has its own engine, which ends with the function. That is why results are copied
    // out as values and no slime pointer is returned.
    engine::Engine e;
    engine::Random::InitState(seed);
    // The navigation cache and the camera coefficient are static and outlive an engine, so both
    // are reset to give the second run the same start as the first.
    engine::NavMeshModule::ClearCache();
    CameraViewPoint::SetCoefficient(1);
    engine::GameObject* floor = e.CreateGameObject("Floor");
    floor->layer = engine::LayerMask::NameToLayer("Ground");
    auto quad = std::make_shared<engine::Mesh>();
    quad->vertices = {Vector3(-20, 0, -20), Vector3(-20, 0, 20), Vector3(20, 0, 20), Vector3(20, 0, -20)};
    // Both triangles are wound so that their edges' cross product points up, along +y.
    quad->indices = {0, 1, 2, 0, 2, 3};
    floor->AddComponent<engine::MeshFilter>()->mesh = quad;

    aitest::Battle battle;
    battle.Player(1, Vector3(-19, 0, -19));
    std::vector<FoodStuff*> foods;
    // A height of 0.5 puts boxes of edge 1 exactly on the floor.
    const Vector3 spots[] = {Vector3(8, 0.5f, 3),    Vector3(-6, 0.5f, 9),  Vector3(12, 0.5f, -10),
                             Vector3(-14, 0.5f, -4), Vector3(3, 0.5f, 15),  Vector3(-2, 0.5f, -13),
                             Vector3(15, 0.5f, 12),  Vector3(-11, 0.5f, 14)};
    int id = 0;
    for (const Vector3& at : spots) foods.push_back(aitest::Food("Food" + std::to_string(id++), 1, at));
    battle.field->FillChunks(foods);
    CityRun run;
    for (FoodStuff* f : foods) f->Eaten.Add([&run](Food&) { ++run.eaten; });
    engine::GameObject::Create("Updater")->AddComponent<Nanny>()->Initialize();

    std::vector<Slime*> bots;
    const Vector3 starts[] = {Vector3(0, 0, 0), Vector3(-10, 0, 0), Vector3(10, 0, 5)};
    int n = 0;
    for (const Vector3& at : starts)
        bots.push_back(battle.Bot("B" + std::to_string(n++), 1, at, aitest::Behaviour(0, 1, 0), true));
    // Enabled only once all are built, so the bots start on the same frame.
    for (Slime* b : bots) b->Enable();
    // The step is fixed at 1/60 second, so the outcome does not hang on the machine's speed; 1800
    // frames make 30 seconds.
    for (int i = 0; i < frames; ++i) e.Step(1.0 / 60);
    for (Slime* b : bots) {
        run.positions.push_back(b->position());
        run.points.push_back(b->EatenPoint);
    }
    return run;
}

TEST(AICity, HungryBotsWalkToTheFoodAndEatItTheSameWayEveryRunOfASeed) {
    engine::LoadProjectSettings(GLOOPOLIS_SOURCE_DATA_DIR);
    const CityRun first = RunCity(42, 60 * 30);
    EXPECT_GE(first.eaten, 6) << "the bots found and ate most of the food";
    float total = 0;
    for (float p : first.points) total += p;
    // The points of all bots add up to the food eaten, so no bite is lost or credited twice.
    EXPECT_FLOAT_EQ(total, static_cast<float>(first.eaten)) << "each bite is worth 1";
    for (const Vector3& p : first.positions) {
        EXPECT_LE(std::abs(p.x), 20.0f);
        EXPECT_LE(std::abs(p.z), 20.0f);
    }

    const CityRun again = RunCity(42, 60 * 30);
    EXPECT_EQ(again.eaten, first.eaten);
    // Compared without a tolerance: the same seed must repeat the run, not merely come close.
    EXPECT_EQ(again.points, first.points);
    for (size_t i = 0; i < first.positions.size(); ++i)
        EXPECT_EQ(again.positions[i], first.positions[i]) << "bot " << i;
}

}  // namespace
