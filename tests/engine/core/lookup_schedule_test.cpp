// Type lookups that remember their answers (components by type, services by type) and the hook
// lists that leave out types with empty default hooks: the answers and the order hooks run in
// must be exactly those of a plain walk, however many types share the remembered tables.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Core.h"
#include "tests/support/Fixtures.h"

using namespace engine;
using testsupport::EngineTest;

namespace {

// A small hierarchy with an interface mixed in after another base, so a cast moves the pointer.
class Base : public Component {};
class Middle : public Base {};
class Padding {
public:
    virtual ~Padding() = default;
    double weight = 1;
};
class Interface {
public:
    virtual ~Interface() = default;
    virtual int Id() const = 0;
};
class Leaf final : public Middle, public Padding, public Interface {
public:
    int Id() const override { return 7; }
};
class Other final : public Base {};

// Many distinct types, more than a remembered table holds, so lookups collide and are replaced.
template <int N>
class Filler : public Component {};

template <int... N>
void AddFillers(GameObject& o, std::integer_sequence<int, N...>) {
    (o.AddComponent<Filler<N>>(), ...);
}

}  // namespace

TEST_F(EngineTest, ComponentLookupsMatchTheCastsThroughCollisionsAndMixedBases) {
    GameObject* o = engine.CreateGameObject("o");
    AddFillers(*o, std::make_integer_sequence<int, 80>{});
    auto* other = o->AddComponent<Other>();
    auto* leaf = o->AddComponent<Leaf>();
    GameObject* child = engine.CreateGameObject("child", &o->transform());
    AddFillers(*child, std::make_integer_sequence<int, 80>{});
    auto* childLeaf = child->AddComponent<Leaf>();

    // Ask several rounds, so later answers come from what earlier ones remembered.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(o->GetComponent<Base>(), static_cast<Base*>(other));
        EXPECT_EQ(o->GetComponent<Middle>(), static_cast<Middle*>(leaf));
        EXPECT_EQ(o->GetComponent<Leaf>(), leaf);
        EXPECT_EQ(o->GetComponent<Other>(), other);
        Interface* found = o->GetComponent<Interface>();
        ASSERT_EQ(found, static_cast<Interface*>(leaf));
        EXPECT_EQ(found->Id(), 7);
        EXPECT_NE(static_cast<void*>(found), static_cast<void*>(leaf));  // the cast did move
        EXPECT_EQ(o->GetComponent<Filler<41>>(), o->GetComponents<Filler<41>>().at(0));
        EXPECT_EQ(child->GetComponent<Other>(), nullptr);
        EXPECT_EQ(o->GetComponents<Base>(), (std::vector<Base*>{other, leaf}));
        EXPECT_EQ(o->GetComponentsInChildren<Interface>(),
                  (std::vector<Interface*>{static_cast<Interface*>(leaf), static_cast<Interface*>(childLeaf)}));
        EXPECT_EQ(childLeaf->gameObject().GetComponentInParent<Other>(), other);
    }
}

namespace {

class Module : public EngineModule {};
class DerivedModule final : public Module {};
class Unrelated final : public EngineModule {
public:
    explicit Unrelated(Engine&) {}
};

}  // namespace

TEST_F(EngineTest, ModuleLookupsFollowAddsAndRemoves) {
    EXPECT_EQ(engine.GetModule<Module>(), nullptr);  // an answer of none is remembered too
    DerivedModule derived;
    engine.AddModule(&derived);
    EXPECT_EQ(engine.GetModule<Module>(), &derived);
    EXPECT_EQ(engine.GetModule<DerivedModule>(), &derived);
    EXPECT_EQ(engine.FindService<Unrelated>(), nullptr);
    Module plain;
    engine.AddModule(&plain);
    EXPECT_EQ(engine.GetModule<Module>(), &derived);  // the first in the list still wins
    engine.RemoveModule(&derived);
    EXPECT_EQ(engine.GetModule<Module>(), &plain);
    EXPECT_EQ(engine.GetModule<DerivedModule>(), nullptr);
    Unrelated& made = engine.Service<Unrelated>();
    EXPECT_EQ(engine.FindService<Unrelated>(), &made);
    EXPECT_EQ(&engine.Service<Unrelated>(), &made);
    engine.RemoveModule(&plain);
    EXPECT_EQ(engine.GetModule<Module>(), nullptr);
}

namespace {

std::vector<std::string>* gLog = nullptr;
void Note(const std::string& s) {
    if (gLog) gLog->push_back(s);
}

// Update only; LateUpdate and FixedUpdate are the empty defaults.
class Updates : public Component {
public:
    std::string tag;
    void Start() override { Note(tag + ".Start"); }
    void Update() override { Note(tag + ".Update"); }
};
// LateUpdate only.
class Lates : public Component {
public:
    std::string tag;
    void LateUpdate() override { Note(tag + ".Late"); }
};
// Switches another object on from its Start, then records its own updates.
class Starter : public Component {
public:
    GameObject* wake = nullptr;
    Component* enable = nullptr;
    void Start() override {
        Note("starter.Start");
        if (wake) wake->SetActive(true);
        if (enable) enable->SetEnabled(true);
    }
};

class ScheduleTest : public EngineTest {
protected:
    std::vector<std::string> log;
    void SetUp() override { gLog = &log; }
    void TearDown() override { gLog = nullptr; }
    template <class T>
    T* Add(const std::string& name, const std::string& tag, bool active = true) {
        GameObject* o = engine.CreateGameObject(name);
        o->SetActive(active);
        auto* c = o->AddComponent<T>();
        c->tag = tag;
        return c;
    }
    std::vector<std::string> Frame() {
        log.clear();
        engine.Step(1.0 / 60.0);
        return log;
    }
};

}  // namespace

TEST_F(ScheduleTest, HooksKeepCreationOrderWhenTypesWithEmptyHooksAreLeftOut) {
    auto* a = Add<Updates>("a", "a");
    auto* late = Add<Lates>("l", "l");
    auto* sleeper = Add<Updates>("s", "s", false);
    EXPECT_EQ(Frame(), (std::vector<std::string>{"a.Start", "a.Update", "l.Late"}));
    EXPECT_EQ(Frame(), (std::vector<std::string>{"a.Update", "l.Late"}));

    // Made after both types showed their empty hooks: still in creation order with the others.
    auto* b = Add<Updates>("b", "b");
    auto* late2 = Add<Lates>("l2", "l2");
    EXPECT_EQ(Frame(), (std::vector<std::string>{"b.Start", "a.Update", "b.Update", "l.Late", "l2.Late"}));

    // One asleep since before the first frame wakes in its creation place.
    sleeper->gameObject().SetActive(true);
    EXPECT_EQ(Frame(), (std::vector<std::string>{"s.Start", "a.Update", "s.Update", "b.Update", "l.Late", "l2.Late"}));

    // Switched off and destroyed ones drop out; the rest keep their order.
    a->SetEnabled(false);
    engine.DestroyImmediate(&late->gameObject());
    EXPECT_EQ(Frame(), (std::vector<std::string>{"s.Update", "b.Update", "l2.Late"}));
    a->SetEnabled(true);
    engine.DestroyImmediate(b);
    EXPECT_EQ(Frame(), (std::vector<std::string>{"a.Update", "s.Update", "l2.Late"}));
    engine.DestroyImmediate(late2);
    EXPECT_EQ(Frame(), (std::vector<std::string>{"a.Update", "s.Update"}));
}

TEST_F(ScheduleTest, StartWaitsForWhatMakesAComponentReady) {
    // Each way a waiting component becomes ready, many quiet frames after the first pass.
    auto* inactive = Add<Updates>("inactive", "inactive", false);
    auto* disabled = Add<Updates>("disabled", "disabled");
    disabled->SetEnabled(false);
    GameObject* parent = engine.CreateGameObject("parent");
    parent->SetActive(false);
    GameObject* child = engine.CreateGameObject("child", &parent->transform());
    child->AddComponent<Updates>()->tag = "child";
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(Frame().empty());

    disabled->SetEnabled(true);
    EXPECT_EQ(Frame(), (std::vector<std::string>{"disabled.Start", "disabled.Update"}));
    parent->SetActive(true);
    EXPECT_EQ(Frame(), (std::vector<std::string>{"child.Start", "disabled.Update", "child.Update"}));
    Frame();
    inactive->gameObject().SetActive(true);
    EXPECT_EQ(Frame(), (std::vector<std::string>{"inactive.Start", "inactive.Update", "disabled.Update", "child.Update"}));
}

TEST_F(ScheduleTest, AComponentMadeReadyByAnEarlierStartStartsBeforeTheUpdates) {
    // The woken one was passed over in the same pass (it comes first in the list): it still
    // starts before the frame's updates, through the second pass of the frame.
    auto* early = Add<Updates>("early", "early", false);
    auto* enabled = Add<Updates>("enabled", "enabled");
    enabled->SetEnabled(false);
    GameObject* o = engine.CreateGameObject("starter");
    auto* starter = o->AddComponent<Starter>();
    starter->wake = &early->gameObject();
    starter->enable = enabled;
    EXPECT_EQ(Frame(), (std::vector<std::string>{"starter.Start", "early.Start", "enabled.Start", "early.Update",
                                                 "enabled.Update"}));
}
