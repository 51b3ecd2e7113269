// The scene updater and the object pool.
#include <gtest/gtest.h>

#include <functional>

#include "engine/data/SceneLoader.h"
#include "game/city/FoodPreset.h"
#include "game/city/Nanny.h"
#include "game/city/RuntimePool.h"
#include "game/city/TransformInfo.h"
#include "tests/support/Fixtures.h"

namespace {

// Tests the updater with a component that counts its calls, then the object pool and the stored
// transform. The component joins and leaves the update list by raising its own events, so it is
// heard only if the updater subscribed to it. That happens once, in MakeNanny, which is why tests
// create and activate their objects before calling it. The pool tests rely on the active flag
// alone to tell items in use from free ones.
class Counted : public engine::Component, public DynamicObject {
public:
    int updates = 0, fixedUpdates = 0;
    std::function<void()> onUpdate;
    bool Active() const override { return gameObject().activeInHierarchy(); }
    void LogicUpdate() override {
        ++updates;
        // Runs inside the updater's walk and after the count has gone up, so a hook that reads
        // updates sees 1 in its first frame.
        if (onUpdate) onUpdate();
    }
    void LogicFixedUpdate() override { ++fixedUpdates; }
    void Join() { AddToUpdateList.Raise(*this); }
    void Leave() { RemoveFromUpdateList.Raise(*this); }
};

class NannyTest : public testsupport::EngineTest {
protected:
    Nanny* nanny = nullptr;
    Counted* Make(const char* name) { return engine::GameObject::Create(name)->AddComponent<Counted>(); }
    // Kept out of SetUp so that each test decides which objects exist beforehand.
    void MakeNanny() {
        nanny = engine::GameObject::Create("Entry")->AddComponent<Nanny>();
        nanny->Initialize();
    }
};

TEST_F(NannyTest, SubscribesTheActiveObjectsThatExistAtInitialisation) {
    Counted* early = Make("Early");
    Counted* hidden = Make("Hidden");
    hidden->gameObject().SetActive(false);
    MakeNanny();
    Counted* late = Make("Late");
    EXPECT_EQ(Nanny::instance.get(), nanny);
    // Switched back on before joining, so being inactive cannot explain the missing updates; only
    // the missed subscription can.
    hidden->gameObject().SetActive(true);
    for (Counted* c : {early, hidden, late}) c->Join();
    Frames(1);
    EXPECT_EQ(early->updates, 1);
    EXPECT_EQ(hidden->updates, 0);
    EXPECT_EQ(late->updates, 0);
}

TEST_F(NannyTest, ADuplicateIsUpdatedOncePerOccurrence) {
    Counted* c = Make("Twice");
    MakeNanny();
    c->Join();
    c->Join();
    Frames(1);
    EXPECT_EQ(c->updates, 2);
    // One removal takes out one entry. It is requested between frames, yet the next frame still
    // calls both entries (2 + 2 = 4), and the one after calls the entry left (5).
    c->Leave();
    Frames(1);
    EXPECT_EQ(c->updates, 4) << "removals apply at the end of the frame update";
    Frames(1);
    EXPECT_EQ(c->updates, 5);
    c->Leave();
    Frames(2);
    EXPECT_EQ(c->updates, 6);
    EXPECT_EQ(nanny->DynamicObjectCount(), 0u);
}

TEST_F(NannyTest, RemovalOfAnUnlistedObjectIsIgnored) {
    Counted* c = Make("Stranger");
    MakeNanny();
    c->Leave();
    // The request is dropped at once and never queued, so the later Join is unaffected.
    EXPECT_EQ(nanny->PendingRemovalCount(), 0u);
    c->Join();  // a stale request must not take it out later
    Frames(2);
    EXPECT_EQ(c->updates, 2);
}

TEST_F(NannyTest, ARemovalFromInsideTheUpdateTakesEffectAtItsEnd) {
    Counted* first = Make("First");
    Counted* second = Make("Second");
    MakeNanny();
    first->Join();
    second->Join();
    // First is walked before Second, so the request arrives while Second's turn is still ahead.
    first->onUpdate = [&] { second->Leave(); };
    Frames(1);
    EXPECT_EQ(second->updates, 1) << "still walked in this update";
    first->onUpdate = nullptr;
    Frames(1);
    EXPECT_EQ(second->updates, 1);
    EXPECT_EQ(first->updates, 2);
}

TEST_F(NannyTest, AnObjectAddedDuringTheWalkStartsNextFrame) {
    Counted* first = Make("First");
    Counted* added = Make("Added");
    MakeNanny();
    first->Join();
    first->onUpdate = [&] {
        // Joins once only; without the check every frame would add another entry for the same
        // object.
        if (first->updates == 1) added->Join();
    };
    Frames(1);
    EXPECT_EQ(added->updates, 0);
    Frames(1);
    EXPECT_EQ(added->updates, 1);
}

TEST_F(NannyTest, PhysicsStepsSkipInactiveObjectsButFramesDoNot) {
    Counted* c = Make("Sleeper");
    MakeNanny();
    c->Join();
    Frames(1, 0.04);  // two physics steps
    EXPECT_EQ(c->fixedUpdates, 2);
    c->gameObject().SetActive(false);
    Frames(1, 0.04);
    EXPECT_EQ(c->fixedUpdates, 2);
    EXPECT_EQ(c->updates, 2) << "LogicUpdate does not look at Active";
}

TEST_F(NannyTest, ADestroyedObjectIsDroppedInsteadOfCalled) {
    Counted* c = Make("Gone");
    Counted* kept = Make("Kept");
    MakeNanny();
    c->Join();
    kept->Join();
    // Destroyed while still listed and without leaving, so the updater itself has to notice; the
    // count falls from 2 to 1.
    engine::DestroyImmediate(&c->gameObject());
    Frames(2);
    EXPECT_EQ(kept->updates, 2);
    EXPECT_EQ(nanny->DynamicObjectCount(), 1u);
}

class RuntimePoolTest : public testsupport::EngineTest {
protected:
    FoodPreset* original = nullptr;
    void SetUp() override {
        engine::GameObject* o = engine::DataLoader::BuildTemplate(engine, "templates/test/pool_item", nullptr);
        original = o->GetComponent<FoodPreset>();
        // A fatal failure in SetUp makes the test framework skip the test body, which would use
        // the pointer.
        ASSERT_NE(original, nullptr);
    }
};

TEST_F(RuntimePoolTest, SpawnReusesTheFirstFreeItemAndGrowsOnlyWhenAllAreInUse) {
    engine::GameObject* holder = engine::GameObject::Create("Popups");
    RuntimePool<FoodPreset> pool(*original, 10, &holder->transform());
    ASSERT_EQ(pool.Size(), 10);
    for (FoodPreset* item : pool.Items()) {
        EXPECT_FALSE(item->gameObject().activeSelf());
        EXPECT_EQ(item->transform().parent(), &holder->transform());
    }
    // Spawned items become active and so no longer count as free; call i therefore returns item i.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(pool.Spawn(), pool.Items()[static_cast<size_t>(i)]);
    FoodPreset* extra = pool.Spawn();
    EXPECT_EQ(pool.Size(), 11);
    EXPECT_EQ(extra, pool.Items()[10]);
    EXPECT_TRUE(extra->gameObject().activeSelf());
    EXPECT_EQ(extra->foodType, FoodType::Car) << "a copy of the template";

    // Deactivating an item is all it takes to hand it back. The search starts at the front, so 3
    // is reused before 7.
    pool.Items()[3]->gameObject().SetActive(false);
    pool.Items()[7]->gameObject().SetActive(false);
    const engine::Vector3 at(1, 2, 3);
    FoodPreset* again = pool.Spawn(at, engine::Quaternion::Euler(0, 90, 0));
    EXPECT_EQ(again, pool.Items()[3]);
    EXPECT_EQ(again->transform().position(), at);
    EXPECT_EQ(pool.Spawn(), pool.Items()[7]);
    EXPECT_EQ(pool.Size(), 11);
}

TEST_F(RuntimePoolTest, WithoutAParentCopiesGoToTheSceneRoot) {
    RuntimePool<FoodPreset> pool(*original, 2);
    EXPECT_EQ(pool.Items()[0]->transform().parent(), nullptr);
}

class TransformInfoTest : public testsupport::EngineTest {};

TEST_F(TransformInfoTest, LerpRestoresThePoseAndEasesTheScale) {
    engine::GameObject* o = engine::GameObject::Create("Thing");
    o->transform().SetPosition(engine::Vector3(1, 2, 3));
    o->transform().SetLocalScale(engine::Vector3(2, 2, 2));
    const TransformInfo info(o->transform());
    o->transform().SetPosition(engine::Vector3(9, 9, 9));
    o->transform().SetLocalScale(engine::Vector3(1, 1, 1));
    // The position returns in full whatever the factor; only the scale is blended, from the
    // current 1 toward the saved 2: 1 + 0.25 * (2 - 1) = 1.25.
    info.Lerp(o->transform(), 0.25f);
    EXPECT_EQ(o->transform().position(), engine::Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(o->transform().localScale().x, 1.25f);
    info.Lerp(o->transform(), 7);  // clamped to 1
    EXPECT_FLOAT_EQ(o->transform().localScale().z, 2);
}

}  // namespace
