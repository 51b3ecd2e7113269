/*
 * Pins down the rules of Event: handlers run in order of subscription, can be removed by object
 * and method or by token, and may change the list while it is being raised. Most tests let
 * handlers append to a shared log and compare it with the exact expected sequence, so a wrong
 * order and an extra call both fail. A raise works with the handlers present when it began, and
 * changes show from the next raise on, including a nested one. The last test ties handlers to
 * engine objects and checks that destroying an object silences them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Fixtures.h"

using namespace engine;

namespace {

struct Recorder {
    // Not owned: several recorders write to the same log, which is how order across objects
    // becomes visible.
    std::vector<std::string>* log;
    std::string name;
    void On(int v) { log->push_back(name + std::to_string(v)); }
    void Other(int v) { log->push_back(name + "other" + std::to_string(v)); }
};

class Listener : public Component {
public:
    std::vector<int> got;
    void On(int v) { got.push_back(v); }
};

}  // namespace

TEST(Event, HandlersRunInOrderOfSubscription) {
    std::vector<std::string> log;
    Recorder a{&log, "a"}, b{&log, "b"};
    Event<int> e;
    e.Add(&b, &Recorder::On);
    e.Add([&](int v) { log.push_back("lambda" + std::to_string(v)); });
    e.Add(&a, &Recorder::On);
    e.Raise(1);
    EXPECT_EQ(log, (std::vector<std::string>{"b1", "lambda1", "a1"}));
}

TEST(Event, RaisingWithNoHandlersIsANoOp) {
    Event<int> e;
    e.Raise(3);
    EXPECT_EQ(e.Count(), 0u);
}

TEST(Event, RemovalIsByIdentity) {
    std::vector<std::string> log;
    Recorder a{&log, "a"}, b{&log, "b"};
    Event<int> e;
    e.Add(&a, &Recorder::On);
    e.Add(&a, &Recorder::Other);
    e.Add(&b, &Recorder::On);
    // A lambda has no object and method to compare, so the token returned by Add is the way to
    // remove it.
    EventToken t = e.Add([&](int) { log.push_back("lambda"); });

    EXPECT_TRUE(e.Remove(&a, &Recorder::On));    // same object, other method stays
    EXPECT_FALSE(e.Remove(&a, &Recorder::On));   // already gone
    EXPECT_TRUE(e.Remove(t));
    EXPECT_FALSE(e.Remove(t));
    e.Raise(2);
    EXPECT_EQ(log, (std::vector<std::string>{"aother2", "b2"}));
}

TEST(Event, AddAndRemoveDuringARaiseTakeEffectAtTheNextRaise) {
    std::vector<std::string> log;
    Event<int> e;
    Recorder late{&log, "late"};
    // Declared before the first handler, which captures it by reference, and filled in only after
    // that handler is added. It must be set before the first raise.
    EventToken second = 0;
    e.Add([&](int v) {
        log.push_back("first" + std::to_string(v));
        if (v == 1) {
            e.Add(&late, &Recorder::On);  // must not run in this raise
            e.Remove(second);             // still runs in this raise
        }
    });
    second = e.Add([&](int v) { log.push_back("second" + std::to_string(v)); });
    e.Raise(1);
    e.Raise(2);
    // Raise 1 still runs the removed handler and not the new one. Raise 2 shows both changes.
    EXPECT_EQ(log, (std::vector<std::string>{"first1", "second1", "first2", "late2"}));
}

TEST(Event, NestedRaiseSeesRemovalsMadeBeforeIt) {
    std::vector<std::string> log;
    Event<int> e;
    EventToken victim = 0;
    e.Add([&](int v) {
        log.push_back("outer" + std::to_string(v));
        if (v == 1) {
            e.Remove(victim);
            e.Raise(2);
        }
    });
    victim = e.Add([&](int v) { log.push_back("victim" + std::to_string(v)); });
    e.Raise(1);
    // The nested raise finishes before the outer one goes on. It starts after the removal and
    // skips the victim, while the outer raise began earlier and still calls it with 1.
    EXPECT_EQ(log, (std::vector<std::string>{"outer1", "outer2", "victim1"}));
}

TEST(Event, DestroyedTargetIsSkipped) {
    Engine engine;
    GameObject* a = engine.CreateGameObject("a");
    GameObject* b = engine.CreateGameObject("b");
    auto* la = a->AddComponent<Listener>();
    auto* lb = b->AddComponent<Listener>();
    int lambdaCalls = 0;
    Event<int> e;
    e.Add(la, &Listener::On);
    e.Add(lb, &Listener::On);
    e.Add(a, [&](int) { ++lambdaCalls; });  // tied to a's life
    e.Raise(1);
    engine.DestroyImmediate(a);
    e.Raise(2);  // must not touch the freed listener
    EXPECT_EQ(lb->got, (std::vector<int>{1, 2}));
    EXPECT_EQ(lambdaCalls, 1);
    // Two of the three handlers belonged to the destroyed object and no longer count, which leaves
    // the listener on b.
    EXPECT_EQ(e.Count(), 1u);
}
