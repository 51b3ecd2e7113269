// The trigger pair bookkeeping on its own: no physics world, no colliders, only slot ids and
// serials, with a host that writes down what would be delivered.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/physics/TriggerPairs.h"

using engine::physics::TriggerPairs;
using Log = std::vector<std::string>;

namespace {

class Recorder : public TriggerPairs::Host {
public:
    explicit Recorder(TriggerPairs& p) : pairs(p) {}

    TriggerPairs& pairs;
    Log log;
    bool hearB = true;                                    // side b hears the enter too
    std::function<void(const TriggerPairs::Event&)> onEnter;  // a handler's side effects
    std::function<void(const TriggerPairs::Event&)> onExit;

    // Body slot 100 + id, body serial 1000 + id: lets a test see whose end an exit carries.
    TriggerPairs::End EndOf(uint32_t id) const override { return {nullptr, 100 + id, 1000 + id}; }
    void Enter(const TriggerPairs::Event& e) override {
        pairs.Heard(e.pair, false);
        if (hearB) pairs.Heard(e.pair, true);
        log.push_back("enter " + std::to_string(e.a) + " " + std::to_string(e.b));
        if (onEnter) onEnter(e);
    }
    void Exit(const TriggerPairs::Event& e) override {
        log.push_back("exit " + std::to_string(e.a) + " " + std::to_string(e.b) + (e.toA ? " A" : "") +
                      (e.toB ? " B" : "") + " bodies " + std::to_string(e.endA.body) + " " +
                      std::to_string(e.endB.body));
        if (onExit) onExit(e);
    }
    Log Take() { return std::exchange(log, {}); }
};

// Slot ids 0..n-1 enabled in an order that differs from the ids: serial of id i.
uint64_t SerialOf(uint32_t id) { return 50 - id; }

struct Fixture {
    TriggerPairs pairs;
    Recorder host{pairs};
    uint32_t step = 1;

    explicit Fixture(uint32_t colliders) {
        for (uint32_t id = 0; id < colliders; ++id) pairs.Track(id);
    }
    void See(uint32_t m, uint32_t c) { pairs.See(m, SerialOf(m), c, SerialOf(c), step); }
    // One step: the pairs seen, then the given movers end the ones they no longer have.
    Log Step(const std::vector<std::pair<uint32_t, uint32_t>>& seen, const std::vector<uint32_t>& moved) {
        ++step;
        for (auto [m, c] : seen) See(m, c);
        for (uint32_t m : moved) pairs.EndUnseen(m, step, host);
        pairs.Deliver(host);
        return host.Take();
    }
};

TEST(TriggerPairs, EventsGoExitsFirstThenEntersEachInTheOrderTheCollidersWereEnabled) {
    Fixture f(4);
    // Later ids were enabled earlier (SerialOf), so every pair names its higher id first.
    EXPECT_EQ(f.Step({{0, 1}, {2, 3}, {1, 3}}, {0, 1, 2, 3}), (Log{"enter 3 2", "enter 3 1", "enter 1 0"}));
    EXPECT_EQ(f.pairs.Count(), 3u);

    // Seen again: nothing new. 1-3 ends, 0-2 begins, in the same step.
    EXPECT_EQ(f.Step({{0, 1}, {2, 3}, {0, 2}}, {0, 1, 2, 3}), (Log{"exit 3 1 A B bodies 103 101", "enter 2 0"}));
    EXPECT_EQ(f.pairs.Count(), 3u);

    // A pair ends only through a collider that moved: 0 and 1 rest, so 0-1 stands unseen.
    EXPECT_EQ(f.Step({}, {2, 3}), (Log{"exit 3 2 A B bodies 103 102", "exit 2 0 A B bodies 102 100"}));
    EXPECT_EQ(f.pairs.Count(), 1u);
    EXPECT_EQ(f.pairs.PairsOf(0).size(), 1u);
    EXPECT_TRUE(f.pairs.PairsOf(2).empty());
}

TEST(TriggerPairs, AnExitGoesOnlyToTheSidesThatHeardTheEnter) {
    Fixture f(3);
    f.host.hearB = false;  // as when side a's handlers run and side b's delivery is cut short
    EXPECT_EQ(f.Step({{0, 1}}, {0, 1}), (Log{"enter 1 0"}));
    EXPECT_EQ(f.Step({}, {0}), (Log{"exit 1 0 A bodies 101 100"}));

    // A pair whose enter reached neither side (it stopped standing first) ends silently.
    f.host.hearB = true;
    std::vector<TriggerPairs::Exit> owed;
    f.host.onEnter = [&](const TriggerPairs::Event& e) {
        if (e.a == 2) f.pairs.Leave(0, SerialOf(0), f.host, owed);  // 0 leaves while 2-1's enter is delivered
    };
    // Enters queue as 2-1, 2-0, 1-0; the handler of the first makes 0 leave: 2-0 and 1-0 are
    // dropped unheard and owe nothing.
    EXPECT_EQ(f.Step({{0, 1}, {0, 2}, {1, 2}}, {0, 1, 2}), (Log{"enter 2 1"}));
    EXPECT_TRUE(owed.empty());
    EXPECT_EQ(f.pairs.Count(), 1u);
    EXPECT_FALSE(f.pairs.Delivering());
}

TEST(TriggerPairs, ALeavingColliderOwesItsPartnersExitsInTheOrderTheyWereEnabled) {
    Fixture f(5);
    EXPECT_EQ(f.Step({{0, 1}, {0, 4}, {0, 2}, {0, 3}}, {0, 1, 2, 3, 4}).size(), 4u);

    std::vector<TriggerPairs::Exit> owed;
    owed.push_back({});  // an outer call's exits stay in front and are not reordered
    owed.front().otherSerial = 999;
    f.pairs.Leave(0, SerialOf(0), f.host, owed);
    ASSERT_EQ(owed.size(), 5u);
    EXPECT_EQ(owed[0].otherSerial, 999u);
    for (size_t i = 1; i < owed.size(); ++i) {
        uint32_t partner = static_cast<uint32_t>(5 - i);  // 4 was enabled first
        EXPECT_EQ(owed[i].otherSerial, SerialOf(partner));
        EXPECT_EQ(owed[i].other.body, 100 + partner);
        EXPECT_TRUE(owed[i].toSelf && owed[i].toOther);
        EXPECT_FALSE(owed[i].otherLife);  // the world fills it in
    }
    EXPECT_EQ(f.pairs.Count(), 0u);
    for (uint32_t id = 0; id < 5; ++id) EXPECT_TRUE(f.pairs.PairsOf(id).empty()) << id;

    // An exit already queued when the collider leaves is handed back instead of delivered, with
    // the ends it had when the pair ended; the exits of other pairs still go.
    EXPECT_EQ(f.Step({{1, 2}, {3, 4}}, {1, 2, 3, 4}), (Log{"enter 4 3", "enter 2 1"}));
    owed.clear();
    f.host.onExit = [&](const TriggerPairs::Event&) {
        if (f.pairs.PairsOf(2).empty() && owed.empty()) f.pairs.Leave(2, SerialOf(2), f.host, owed);
    };
    // 3 and 1 move away: 4-3 goes first (4 was enabled first); its handler makes 2 leave, which
    // takes 2-1's queued exit along instead of it being delivered.
    EXPECT_EQ(f.Step({}, {3, 1}), (Log{"exit 4 3 A B bodies 104 103"}));
    ASSERT_EQ(owed.size(), 1u);
    EXPECT_EQ(owed[0].otherSerial, SerialOf(1));
    EXPECT_EQ(owed[0].other.body, 101u);
    EXPECT_TRUE(owed[0].toSelf && owed[0].toOther);
}

TEST(TriggerPairs, ManyPairsEndedAndSeenAgainKeepTheirIdentity) {
    // Enough pairs to grow the map several times and to shift entries back on every erase.
    constexpr uint32_t kColliders = 120;
    Fixture f(kColliders);
    std::vector<std::pair<uint32_t, uint32_t>> all;
    for (uint32_t m = 0; m < kColliders; ++m)
        for (uint32_t c = m + 1; c < kColliders; c += 7) all.push_back({m, c});
    EXPECT_EQ(f.Step(all, {}).size(), all.size());
    EXPECT_EQ(f.pairs.Count(), all.size());

    // Every collider with an even id moves and keeps only its pairs with odd partners.
    std::vector<std::pair<uint32_t, uint32_t>> kept;
    size_t ended = 0;
    for (auto [m, c] : all) {
        if (m % 2 == 0 && c % 2 == 0) ++ended;
        else kept.push_back({m, c});
    }
    std::vector<uint32_t> even;
    for (uint32_t id = 0; id < kColliders; id += 2) even.push_back(id);
    // Pairs of an even and an odd collider are seen again; only pairs with both ends even end.
    std::vector<std::pair<uint32_t, uint32_t>> seenAgain;
    for (auto [m, c] : kept)
        if (m % 2 == 0 || c % 2 == 0) seenAgain.push_back({m, c});
    EXPECT_EQ(f.Step(seenAgain, even).size(), ended);
    EXPECT_EQ(f.pairs.Count(), kept.size());

    // The ones still standing are found (no new enter); the ended ones begin again.
    EXPECT_EQ(f.Step(all, {}).size(), ended);
    EXPECT_EQ(f.pairs.Count(), all.size());
    size_t listed = 0;
    for (uint32_t id = 0; id < kColliders; ++id) listed += f.pairs.PairsOf(id).size();
    EXPECT_EQ(listed, 2 * all.size());
}

}  // namespace
