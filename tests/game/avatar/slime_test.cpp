/*
 * Tests the slime itself: how feeding turns into points, levels and events, how it is enabled,
 * killed and brought back, and how its component tree is set up. Feed adds the multiplied points,
 * raises the level by at most one, moves the target size, and announces the result through Ate and
 * FoodEaten. Initialize has to run before feeding; it links the components to their slime, and
 * Enable then starts the per-frame callbacks. InitializeAsSkin is the other way in, for a preview
 * that is stripped of its eating and walking parts.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/device/Vibrator.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/avatar/CurrencyCoefficient.h"
#include "game/avatar/Trigger.h"
#include "game/common/Vibration.h"
#include "tests/game/avatar/SlimeTestSupport.h"
#include "tests/support/Fixtures.h"

using namespace slimetest;
using Zelvo::Avatar::Slime;

namespace {

class SlimeFeeding : public testsupport::EngineTest {};

// The order of events is part of the contract: LevelChanged comes first, then Ate, then FoodEaten.
// A LevelChanged handler already sees the new Level but still the old TargetSize, so code that
// needs the new size has to listen to a later event or read the level's size itself.
TEST_F(SlimeFeeding, RaisesLevelAteThenFoodEatenAndGrowsTheTarget) {
    Slime* s = BuildSlime("A", 1);
    Journal j;
    Follow(*s, j);
    float targetAtLevelChange = -1;
    s->LevelChanged.Add([&] { targetAtLevelChange = s->Size->TargetSize; });

    s->Feed(4, FoodType::Plant);
    EXPECT_EQ(s->Level, 1);
    s->Feed(6, FoodType::Building);  // 10 in total: level 2
    EXPECT_EQ(s->Level, 2);
    EXPECT_FLOAT_EQ(s->EatenPoint, 10);
    EXPECT_FLOAT_EQ(s->Size->TargetSize, 2);
    EXPECT_FLOAT_EQ(targetAtLevelChange, 1) << "the size follows the level change, after the event";
    EXPECT_EQ(j.lines, (std::vector<std::string>{"A.Ate 4", "A.FoodEaten Plant", "A.LevelChanged 2", "A.Ate 6",
                                                 "A.FoodEaten Building"}));
}

// Points are added in full but each call checks for one level up, so 100 points give level 2 and
// the surplus waits. Every further call, even one that feeds 0, climbs one more level until the
// last.
TEST_F(SlimeFeeding, GainsAtMostOneLevelPerFeeding) {
    Slime* s = BuildSlime("A", 1);
    s->Feed(100, FoodType::Car);  // enough for level 5
    EXPECT_EQ(s->Level, 2);
    // The second 5 shows that a feeding on the last level leaves the level where it is.
    for (int expected : {3, 4, 5, 5}) {
        s->Feed(0, FoodType::none);
        EXPECT_EQ(s->Level, expected);
    }
    EXPECT_FLOAT_EQ(s->EatenPoint, 100);
    s->Feed(1000, FoodType::Car);  // last level: points only
    EXPECT_EQ(s->Level, 5);
    EXPECT_FLOAT_EQ(s->EatenPoint, 1100);
}

// The threshold is inclusive: 0 points meet a need of 0, so an empty feeding lifts the slime to
// level 2, while a need of 10 keeps it at 1. The events are raised in both cases.
TEST_F(SlimeFeeding, ZeroFeedingRaisesEventsAndLevelsOnlyWhenTheNextLevelIsFree) {
    struct Case {
        int firstNeeded;
        int expectedLevel;
    };
    for (Case c : {Case{0, 2}, Case{10, 1}}) {
        Slime* s = BuildSlime("A", 1, Table({{1, c.firstNeeded, 1}, {2, 10, 2}, {3, 10, 3}}));
        int ate = 0, eaten = 0;
        // A non-zero value adds 100, so a sum of 1 proves one call that carried exactly 0.
        s->Ate.Add([&](float v) { ate += (v == 0) ? 1 : 100; });
        s->FoodEaten.Add([&](FoodType) { ++eaten; });
        s->Feed(0, FoodType::none);
        EXPECT_EQ(ate, 1);
        EXPECT_EQ(eaten, 1);
        EXPECT_EQ(s->Level, c.expectedLevel) << "first row needs " << c.firstNeeded;
    }
}

// Handlers of Ate receive the points after multiplying, 10 × 1.5 = 15, which is also what
// EatenPoint gains.
TEST_F(SlimeFeeding, MultiplierScalesPointsAndTheAteValue) {
    Slime* s = BuildSlime("A", 1);
    float ate = 0;
    s->Ate.Add([&](float v) { ate = v; });
    s->SetFeedMultiply(1.5f);
    s->SetFeedMultiply(-2);  // ignored
    EXPECT_FLOAT_EQ(s->FeedMultiply, 1.5f);
    s->Feed(10, FoodType::Building);
    EXPECT_FLOAT_EQ(s->EatenPoint, 15);
    EXPECT_FLOAT_EQ(ate, 15);
}

TEST_F(SlimeFeeding, NegativeFeedingLowersPointsButNeverTheLevel) {
    Slime* s = BuildSlime("A", 1);
    s->Feed(10, FoodType::Building);
    ASSERT_EQ(s->Level, 2);
    // 10 − 7 leaves 3 points, below the 10 that level 2 took, and the level still holds: it is not
    // worked out again from the total.
    s->Feed(-7, FoodType::none);
    EXPECT_FLOAT_EQ(s->EatenPoint, 3);
    EXPECT_EQ(s->Level, 2);
}

TEST_F(SlimeFeeding, FeedToNextLevelFillsTheGapThroughTheMultiplier) {
    Slime* s = BuildSlime("A", 1);
    Journal j;
    Follow(*s, j);
    s->Feed(4, FoodType::Plant);
    s->SetFeedMultiply(2);
    j.lines.clear();
    // The gap goes through Feed like ordinary food, so the multiplier applies to it: 10 − 4 = 6
    // becomes 12, and the total is 4 + 12 = 16, past the threshold of 10. The food type reported
    // is none.
    s->FeedToNextLevel();  // gap 6, doubled
    EXPECT_EQ(s->Level, 2);
    EXPECT_FLOAT_EQ(s->EatenPoint, 16);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"A.LevelChanged 2", "A.Ate 12", "A.FoodEaten none"}));
}

TEST_F(SlimeFeeding, FeedToNextLevelNeverTakesPointsAway) {
    // Past the table (the resurrection can set such a level) the total is capped, so the gap is
    // negative; the reward then gives nothing instead of removing points.
    Slime* s = BuildSlime("A", 1);
    s->Feed(150, FoodType::Building);
    s->SetLevel(6);
    float ate = -1;
    s->Ate.Add([&](float v) { ate = v; });
    // The events are still raised, with a value of 0; the starting −1 in ate would show a missing
    // call.
    s->FeedToNextLevel();
    EXPECT_FLOAT_EQ(s->EatenPoint, 150);
    EXPECT_FLOAT_EQ(ate, 0);
    EXPECT_EQ(s->Level, 6);
}

// SetLevel changes the level, raises LevelChanged and moves the target size, but adds no points.
// SetLevelImmediate writes the level alone, so here level 5 keeps the target size 3 until
// something else resizes the slime.
TEST_F(SlimeFeeding, SetLevelRaisesAndResizesButSetLevelImmediateDoesNot) {
    Slime* s = BuildSlime("A", 1);
    int changes = 0;
    s->LevelChanged.Add([&] { ++changes; });
    s->SetLevel(3);
    EXPECT_EQ(changes, 1);
    EXPECT_FLOAT_EQ(s->Size->TargetSize, 3);
    EXPECT_FLOAT_EQ(s->EatenPoint, 0);
    s->SetLevelImmediate(5);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(s->Level, 5);
    EXPECT_FLOAT_EQ(s->Size->TargetSize, 3);
}

TEST_F(SlimeFeeding, VolumesFollowTheLevelSize) {
    Slime* s = BuildSlime("A", 3);
    EXPECT_FLOAT_EQ(s->FakeVolume(), 3);
    // The radius is half the size, 3 / 2 = 1.5, so this is 1.5³ × π / 2, about 5.3.
    EXPECT_FLOAT_EQ(s->RealVolume(), 1.5f * 1.5f * 1.5f * 3.1415927f * 0.5f);
}

class SlimeLife : public testsupport::EngineTest {};

// Enable does not check whether the slime is already active, so a second call raises Activated
// again and handlers must cope with repeats. OnUpdate runs once per frame between Enable and
// Disable.
TEST_F(SlimeLife, EnableRaisesEveryTimeAndGatesTheCallbacks) {
    Slime* s = BuildSlime("A", 1);
    int activated = 0, updates = 0;
    // An "off" signal would add 100, so the final 2 also proves that none was sent.
    s->Activated.Add([&](bool on) { activated += on ? 1 : 100; });
    s->OnUpdate.Add([&] { ++updates; });
    Frames(2);
    EXPECT_EQ(updates, 0) << "a prepared slime does not run its components";
    s->Enable();
    s->Enable();
    EXPECT_EQ(activated, 2);
    Frames(3);
    EXPECT_EQ(updates, 3);
    s->Disable();
    Frames(3);
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(activated, 2) << "Disable raises nothing";
}

TEST_F(SlimeLife, OnFixedUpdateRunsPerPhysicsStepWhileActive) {
    Slime* s = BuildSlime("A", 1);
    int steps = 0;
    s->OnFixedUpdate.Add([&] { ++steps; });
    s->Enable();
    Frames(3, 0.04);  // two 0.02 s steps per frame
    EXPECT_EQ(steps, 6);
}

TEST_F(SlimeLife, DieThenResurrectKeepsTheNumbers) {
    Slime* s = BuildSlime("A", 1);
    s->Feed(35, FoodType::Building);
    // One level per feeding: the 35 points gave level 2, and this empty feeding gives level 3.
    s->Feed(0, FoodType::none);
    s->AddKill();
    // The journal is attached after the feedings, so it holds just the death and the return.
    Journal j;
    Follow(*s, j);
    s->Enable();
    s->Die();
    EXPECT_TRUE(s->IsDead());
    EXPECT_FALSE(s->gameObject().activeSelf());
    s->SlimeAsFood->gameObject().SetActive(false);  // what being swallowed does to the face
    // Resurrect has to switch the face back on as well as the body, since a swallowed slime may
    // have lost both.
    s->Resurrect();
    EXPECT_FALSE(s->IsDead());
    EXPECT_TRUE(s->SlimeAsFood->gameObject().activeInHierarchy());
    EXPECT_EQ(j.lines, (std::vector<std::string>{"A.Died", "A.Resurected"}));
    EXPECT_EQ(s->Level, 3);
    EXPECT_FLOAT_EQ(s->EatenPoint, 35);
    EXPECT_EQ(s->kills, 1);
}

// The device pulses follow the real avatar's events: 10 ms per feeding while it is active, a
// cancel when it dies, none while it is dead.
TEST_F(SlimeLife, VibrationFollowsTheAvatarsEatingAndDeath) {
    auto backend = std::make_unique<engine::RecordingVibrator>();
    // Ownership moves to Vibrator below, so this plain pointer is kept for reading the log.
    engine::RecordingVibrator* recorder = backend.get();
    engine::Vibrator::SetBackend(std::move(backend));
    Slime* s = BuildSlime("A", 1);
    auto* vibration = s->gameObject().AddComponent<Vibration>();
    vibration->Init();
    EXPECT_EQ(vibration->Avatar(), s);
    s->Feed(2, FoodType::Plant);
    EXPECT_EQ(recorder->VibrateCount(), 0u) << "not active yet";
    s->Enable();
    s->Feed(2, FoodType::Plant);
    s->Feed(3, FoodType::Building);
    using Call = engine::VibrationCall;
    // Three feedings but two pulses: the one before Enable left no trace.
    EXPECT_EQ(recorder->Calls(), (std::vector<Call>{{Call::Kind::Vibrate, 10}, {Call::Kind::Vibrate, 10}}));
    s->Die();
    EXPECT_EQ(recorder->CancelCount(), 1u);
    // SetBackend is static, so the recorder is taken out here and does not stay behind as the
    // process-wide backend.
    engine::Vibrator::SetBackend(nullptr);
}

// Each handler gets the value after the change: the place as it was set, 0 included, and the
// running total of kills, not the increment.
TEST_F(SlimeLife, PlaceAndKillsAnnounceTheirNewValues) {
    Slime* s = BuildSlime("A", 1);
    std::vector<int> places, kills;
    s->PlaceChanged.Add([&](int p) { places.push_back(p); });
    s->Killed.Add([&](int k) { kills.push_back(k); });
    s->SetPlace(2);
    s->SetPlace(0);
    s->AddKill();
    s->AddKill();
    EXPECT_EQ(places, (std::vector<int>{2, 0}));
    EXPECT_EQ(kills, (std::vector<int>{1, 2}));
    EXPECT_EQ(s->Place, 0);
}

// Records when it was initialised and what it saw of its slime then.
class Probe : public Zelvo::Avatar::AvatarComponent {
public:
    // Shared by all probes. The vector belongs to the test, so the pointer must be reset to null
    // before that vector goes away; with null, nothing is logged.
    inline static std::vector<std::string>* log = nullptr;
    // −1 stands for "not initialised yet".
    float targetSeen = -1;
    void OnInitialized() override {
        // Reads through slime and its Size, so both must be in place before this callback runs.
        targetSeen = slime->Size->TargetSize;
        if (log) log->push_back(gameObject().name);
    }
};

class SlimeSetUp : public testsupport::EngineTest {};

TEST_F(SlimeSetUp, InitialisesEveryComponentInTreeOrderAfterTheSize) {
    std::vector<std::string> order;
    Probe::log = &order;
    Slime* s = BuildBareSlime("A");
    s->gameObject().AddComponent<Probe>();
    auto* deep = engine::GameObject::Create("Deep", s->transform().Find("Body"))->AddComponent<Probe>();
    auto* coefficient = engine::GameObject::Create("Purse", &s->transform())->AddComponent<Zelvo::Avatar::CurrencyCoefficient>();
    // Set before Initialize, which takes the starting size from the level already there.
    s->Level = 2;
    s->Initialize("Bot", FiveLevels());
    Probe::log = nullptr;

    EXPECT_EQ(s->Nickname, "Bot");
    EXPECT_EQ(order, (std::vector<std::string>{"A", "Deep"}));
    EXPECT_FLOAT_EQ(deep->targetSeen, 2) << "the size is set up before any component";
    EXPECT_EQ(s->components.size(), 4u);  // Size, Probe, Probe, CurrencyCoefficient
    EXPECT_EQ(coefficient->slime, s);
    EXPECT_EQ(coefficient->Coefficient, 3);
    EXPECT_EQ(s->GetAvatarComponent<Zelvo::Avatar::CurrencyCoefficient>(), coefficient);
    EXPECT_EQ(s->GetAvatarComponent<Zelvo::Avatar::Trigger>(), nullptr);
    EXPECT_NE(s->SlimeAsFood, nullptr);
    EXPECT_EQ(s->SlimeAsFood->type(), FoodType::Slime);
    EXPECT_FLOAT_EQ(s->transform().localScale().x, 2) << "a new slime shows its size at once";
}

// Initialising gives a slime its own copy of the material, so a colour set on one reaches neither
// the other slime nor the shared asset.
TEST_F(SlimeSetUp, EachSlimeGetsItsOwnMaterial) {
    auto shared = std::make_shared<engine::Material>("Slime");
    Slime* a = BuildBareSlime("A");
    Slime* b = BuildBareSlime("B");
    a->slimeRenderer->SetSharedMaterial(shared);
    b->slimeRenderer->SetSharedMaterial(shared);
    a->Initialize("A", FiveLevels());
    b->Initialize("B", FiveLevels());
    a->slimeRenderer->material()->SetColor("_SlimeColor", engine::Color(1, 0, 0, 1));
    EXPECT_NE(a->slimeRenderer->sharedMaterial(), shared);
    EXPECT_NE(a->slimeRenderer->sharedMaterial(), b->slimeRenderer->sharedMaterial());
    EXPECT_FALSE(b->slimeRenderer->material()->HasProperty("_SlimeColor"));
    EXPECT_FALSE(shared->HasProperty("_SlimeColor"));
}

// Each round builds a whole slime, removes one required part and expects a logic_error whose text
// contains the name of that part.
TEST_F(SlimeSetUp, BrokenTreesFailNamingWhatIsMissing) {
    struct Case {
        const char* what;
        void (*breakIt)(Slime&);
    };
    const Case cases[] = {
        {"slimeRenderer", [](Slime& s) { s.slimeRenderer = nullptr; }},
        {"eatPoint", [](Slime& s) { s.eatPoint = nullptr; }},
        {"FoodSlime", [](Slime& s) { engine::DestroyImmediate(s.transform().Find("Face")->GetComponent<FoodSlime>()); }},
        {"Size", [](Slime& s) { engine::DestroyImmediate(s.GetComponent<Zelvo::Avatar::Size>()); }},
    };
    for (const Case& c : cases) {
        Slime* s = BuildBareSlime(std::string("Broken_") + c.what);
        c.breakIt(*s);
        try {
            s->Initialize("X", FiveLevels());
            // This records the failure without throwing, so the remaining cases still run.
            ADD_FAILURE() << "no error without " << c.what;
        } catch (const std::logic_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
        }
    }
    Slime* s = BuildBareSlime("Uninitialised");
    EXPECT_THROW(s->Feed(1, FoodType::none), std::logic_error);
}

TEST_F(SlimeSetUp, PreviewLosesEverythingThatEatsIsEatenOrWalks) {
    Slime* s = BuildBareSlime("Preview");
    s->gameObject().AddComponent<engine::NavMeshAgent>();
    engine::GameObject* trigger = engine::GameObject::Create("Trigger", &s->transform());
    trigger->AddComponent<engine::Rigidbody>();
    trigger->AddComponent<engine::SphereCollider>()->SetIsTrigger(true);
    trigger->AddComponent<Zelvo::Avatar::Trigger>();
    s->gameObject().AddComponent<Probe>();
    // No name is passed here, unlike Initialize.
    s->InitializeAsSkin(FiveLevels());

    // The true flag includes inactive objects, so a part that was merely switched off would still
    // be found.
    EXPECT_EQ(s->GetComponentInChildren<engine::NavMeshAgent>(true), nullptr);
    EXPECT_EQ(s->GetComponentInChildren<engine::Rigidbody>(true), nullptr);
    EXPECT_EQ(s->GetComponentInChildren<engine::Collider>(true), nullptr);
    EXPECT_EQ(s->GetComponentInChildren<Zelvo::Avatar::Trigger>(true), nullptr);
    EXPECT_EQ(s->GetComponentInChildren<FoodSlime>(true), nullptr);
    EXPECT_EQ(s->SlimeAsFood, nullptr);
    // The list is built from what survives the stripping, and Probe is still initialised and
    // linked to its slime.
    EXPECT_EQ(s->components.size(), 2u);  // Size and Probe
    EXPECT_EQ(s->GetAvatarComponent<Probe>()->slime, s);
    EXPECT_EQ(s->Nickname, "Player") << "a preview keeps the default name";
}

}  // namespace
