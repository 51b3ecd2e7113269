// The round timer and the nickname pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "game/battle/NicknameGenerator.h"
#include "game/battle/TimeCounter.h"
#include "game/common/NicknameTable.h"

namespace {

// Drives TimeCounter by hand, without an engine loop, and draws names under fixed random seeds.
// Record subscribes to the counter's three events and flattens them into one list, such as t90 for
// elapsed and r0 for remaining seconds, so values and order across events are checked together.
// Its handlers capture the Record's own address, so it must stay in place for as long as the
// counter is updated.
struct Record {
    std::vector<std::string> lines;
    explicit Record(TimeCounter& c) {
        c.TimeUpdated.Add([this](float t) { lines.push_back("t" + std::to_string(static_cast<int>(t))); });
        c.ReverseTimeUpdated.Add([this](float t) { lines.push_back("r" + std::to_string(static_cast<int>(t))); });
        c.TimeIsUp.Add([this] { lines.push_back("up"); });
    }
};

TEST(TimeCounterTest, ClampsRaisesTimeIsUpOncePerTotalAndReArmsOnExtension) {
    TimeCounter c(90);
    Record r(c);
    c.Update(100);
    EXPECT_EQ(c.CurTime(), 90);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"t90", "r0", "up"}));
    // At the limit the two time events still come with each update, but the end is not reported
    // again.
    c.Update(1);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"t90", "r0", "up", "t90", "r0"}));
    // The total becomes 90 + 45 = 135, so 44 more seconds leave one.
    c.ExtendTime(45);
    r.lines.clear();
    c.Update(44);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"t134", "r1"}));
    c.Update(1);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"t134", "r1", "t135", "r0", "up"}));
    // A percentage, not a fraction: 135 of 135 gives 100.
    EXPECT_FLOAT_EQ(c.NormalizedTime(), 100);
}

TEST(TimeCounterTest, PausedDoesNothingAndNegativeTimeStopsAtZero) {
    TimeCounter c(60);
    Record r(c);
    c.Pause();
    c.Update(10);
    EXPECT_TRUE(r.lines.empty());
    c.Play();
    c.Update(10);
    // 10 - 25 would be -15; the clamp to 0 leaves the full 60 remaining.
    c.Update(-25);
    EXPECT_EQ(c.CurTime(), 0);
    EXPECT_EQ(r.lines.back(), "r60");
}

TEST(TimeCounterTest, AHandlerThatExtendsTheTimeReArmsTheEvent) {
    TimeCounter c(10);
    int ups = 0;
    c.TimeIsUp.Add([&] {
        // Extends from inside the event and only the first time, so the end moves from 10 to 15
        // and is reached once more.
        if (++ups == 1) c.ExtendTime(5);
    });
    c.Update(10);
    c.Update(5);
    EXPECT_EQ(ups, 2);
}

TEST(NicknameGeneratorTest, OnePoolHandsOutEveryEntryOnceThenStartsAgain) {
    engine::Random::InitState(11);
    NicknameGenerator g;
    const auto& table = Zelvo::NicknameTable::Names();
    ASSERT_EQ(table.size(), 322u);
    std::map<std::string, int> expected, got;
    // Counts are compared, not sets, so a name repeated in the table must be drawn as often as it
    // is listed.
    for (const auto& n : table) ++expected[n];
    for (size_t i = 0; i < table.size(); ++i) ++got[g.RandomName()];
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(g.Pool().empty());
    const std::string next = g.RandomName();
    EXPECT_TRUE(expected.count(next));
    // The empty pool is refilled by the next draw, which takes one of 322.
    EXPECT_EQ(g.Pool().size(), 321u);
}

TEST(NicknameGeneratorTest, TheRepeatedEntryCanComeTwice) {
    engine::Random::InitState(3);
    NicknameGenerator g({"Ann", "Bob", "Ann"});
    std::vector<std::string> names{g.RandomName(), g.RandomName(), g.RandomName()};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Ann", "Bob"}));
}

}  // namespace
