// The bot's sensor: what it sees, what it reports, and how often it looks.
#include "game/ai/Sensor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "tests/game/ai/AITestSupport.h"
#include "tests/support/Fixtures.h"

using engine::Vector3;
using Zelvo::Avatar::Slime;
using Zelvo::Avatar::AI::Sensor;

namespace {

// Places slimes around one watching slime and checks which of them a Sensor lists, which events it
// sends and on which frames it looks. The tests build their own Sensor from the watching slime and
// the battle's members. In the first test Consider fills the lists, SendEvent turns them into
// events, and Listen logs those in the order they come. The timing test instead calls Update from
// the slime's own update, so the sensor runs only while the slime is enabled.
class SensorTest : public testsupport::EngineTest {
protected:
    aitest::Battle battle;
    Slime* eye = nullptr;  // level 3 at the origin: sees about 23 units back to 66 ahead
    std::vector<std::string> reports;

    void SetUp() override {
        // A fixed seed repeats the same random draws in each run, which keeps the spread checks of
        // the timing test stable.
        engine::Random::InitState(3);
        // 500 units back is far beyond the eye's rear range, so the player stays out of the
        // expected lists.
        battle.Player(1, Vector3(0, 0, -500));
        eye = battle.Bot("Eye", 3, Vector3::zero());
    }

    void Listen(Sensor& s) {
        s.InDanger.Add([this] { reports.push_back("InDanger"); });
        s.InChanceToAttack.Add([this] { reports.push_back("InChanceToAttack"); });
        s.InSave.Add([this] { reports.push_back("InSave"); });
    }

    // Keeps the list's order, so the comparisons also fix the order in which slimes are listed.
    static std::vector<std::string> Names(const std::vector<Slime*>& list) {
        std::vector<std::string> out;
        for (Slime* s : list) out.push_back(s->Nickname);
        return out;
    }
};

TEST_F(SensorTest, ReportsDependOnWhoIsSeenAndWhoHasTheBotInSight) {
    struct Other {
        const char* name;
        int level;
        Vector3 at;
        bool facesBot;
        bool dead;
    };
    struct Case {
        const char* what;
        std::vector<Other> others;
        std::vector<std::string> seen, dangerous, weak, reports;
    };
    const Vector3 ahead(0, 0, 5), aside(3, 0, 8), far(0, 0, 200), behindView(0, 0, -40);
    const Case cases[] = {
        {"nothing in view",
         {{"Far", 1, far, true, false}, {"Back", 5, behindView, true, false}},
         {},
         {},
         {},
         {"InSave"}},
        {"a bigger slime looking at the bot", {{"Big", 4, ahead, true, false}}, {"Big"}, {"Big"}, {}, {"InDanger"}},
        {"a bigger slime looking away", {{"Big", 4, ahead, false, false}}, {"Big"}, {}, {}, {"InSave"}},
        {"a bigger slime looking away and a smaller one",
         {{"Big", 4, ahead, false, false}, {"Small", 1, aside, true, false}},
         {"Big", "Small"},
         {},
         {"Small"},
         {"InChanceToAttack", "InSave"}},
        {"danger and a weak slime together",
         {{"Small", 2, aside, true, false}, {"Big", 5, ahead, true, false}},
         {"Small", "Big"},
         {"Big"},
         {"Small"},
         {"InDanger"}},
        {"an equal slime", {{"Twin", 3, ahead, true, false}}, {"Twin"}, {}, {}, {"InSave"}},
        {"a dead smaller slime in view is not seen", {{"Ghost", 1, aside, true, true}}, {}, {}, {}, {"InSave"}},
        {"a dead bigger slime looking at the bot is no danger",
         {{"Corpse", 5, ahead, true, true}},
         {},
         {},
         {},
         {"InSave"}},
        {"a smaller slime that sees the bot is no danger",
         {{"Small", 1, ahead, true, false}},
         {"Small"},
         {},
         {"Small"},
         {"InChanceToAttack", "InSave"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Slime*> made;
        for (const Other& o : c.others) {
            Slime* s = battle.Other(o.name, o.level, o.at);
            // Looking away means facing a point farther out: from (0, 0, 5) the target is (0, 0,
            // 11), straight away from the bot.
            aitest::Face(*s, o.facesBot ? eye->position() : o.at * 2.0f + Vector3(0, 0, 1));
            if (o.dead) s->Die();
            made.push_back(s);
        }
        Sensor sensor(*eye, battle.members);
        Listen(sensor);
        reports.clear();
        // Called directly, so no timer or frame is involved; Consider comes first because
        // SendEvent reports on what it found.
        sensor.Consider();
        sensor.SendEvent();
        EXPECT_EQ(Names(sensor.slimesISee()), c.seen);
        EXPECT_EQ(Names(sensor.dangerousSlimes()), c.dangerous);
        EXPECT_EQ(Names(sensor.weakSlimes()), c.weak);
        EXPECT_EQ(reports, c.reports);
        // The battle outlives the case, so the slimes leave its member list before they are
        // destroyed; otherwise the next sensor would be given dangling pointers.
        for (Slime* s : made) {
            std::erase(battle.members.all, s);
            engine::DestroyImmediate(&s->gameObject());
        }
    }
}

TEST_F(SensorTest, TheFirstLookIsOnTheFirstActiveFrameAndTheNextComeHalfASecondToASecondAndAHalfApart) {
    Sensor sensor(*eye, battle.members);
    std::vector<uint64_t> looks;  // frame numbers
    // Nothing is in view here, so each look ends in InSave and the frame number marks the look.
    sensor.InSave.Add([&] { looks.push_back(engine::Time::frameCount()); });
    eye->OnUpdate.Add([&] { sensor.Update(); });
    Frames(10);
    EXPECT_TRUE(looks.empty()) << "no ticks while the slime is not enabled";
    eye->Enable();
    Frames(1);
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_EQ(looks[0], engine::Time::frameCount());
    EXPECT_GE(sensor.timer, 0.5f);
    EXPECT_LE(sensor.timer, 1.5f);
    // 3600 frames are 60 seconds; with gaps averaging about one second that gives some 58 looks,
    // well above 40.
    Frames(60 * 60);
    ASSERT_GT(looks.size(), 40u);
    float shortest = 10, longest = 0;
    const float dt = 1.0f / 60;
    for (size_t i = 1; i < looks.size(); ++i) {
        const float gap = static_cast<float>(looks[i] - looks[i - 1]) * dt;
        shortest = std::min(shortest, gap);
        longest = std::max(longest, gap);
    }
    // The timer counts whole frames down, so a gap is the drawn period plus one or two frames.
    EXPECT_GE(shortest, 0.5f);
    // At 60 frames per second this lets 92 frames (1.533 s) pass and stops 93 (1.55 s).
    EXPECT_LE(longest, 1.5f + 2 * dt + 1e-3f);
    EXPECT_LT(shortest, 0.7f) << "periods spread over the range";
    EXPECT_GT(longest, 1.3f);
}

TEST_F(SensorTest, ClearingDropsEveryHandler) {
    Sensor sensor(*eye, battle.members);
    // Without these handlers the log would stay empty whatever ClearEvent did.
    Listen(sensor);
    sensor.ClearEvent();
    sensor.SendEvent();
    EXPECT_TRUE(reports.empty());
}

}  // namespace
