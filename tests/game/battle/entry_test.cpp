// The battle entry: the mode read (and repaired) from the profile, each mode's set-up, weak
// devices without shadows, and the battle's debug keys and feeding cheat.
#include <gtest/gtest.h>

#include "engine/device/SystemInfo.h"
#include "engine/render/Light.h"
#include "engine/ui/Text.h"
#include "game/battle/Cheats.h"
#include "tests/game/battle/BattleTestSupport.h"

namespace {

using namespace battletest;
using Zelvo::Avatar::Slime;

// Loads the battle scene with a chosen play mode, memory size or scene plan and checks what the
// entry point builds from it. A test changes the plan or an override first and then calls
// LoadWithStoredMode, because the load is what reads them; the extra frame after it lets the new
// objects start. StartPlaying takes the round past its countdown where a test needs a running
// round. The cheats flag and the memory override are shared by the whole process, so each is put
// back when its test ends.
class EntryTest : public BattleTest {
protected:
    // The override would otherwise stay for the tests that follow, whose lights would then lose or
    // keep their shadows by a memory size they never set.
    void TearDown() override {
        engine::SystemInfo::ClearSystemMemorySizeOverride();
        BattleTest::TearDown();
    }

    void LoadWithStoredMode(int stored) {
        Profile().playMode = stored;
        engine.LoadSceneNow("NewYork");
        Frames(1);
    }
};

struct ModeCase {
    int stored;
    const char* roundObject;
    int repaired;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << "stored mode " << c.stored; }

class EntryMode : public EntryTest, public testing::WithParamInterface<ModeCase> {};

// Numbers outside 1 to 3 go to the nearer end: 0 and -2 become 1 and 7 becomes 3, while 2 stays as
// it is.
TEST_P(EntryMode, TheStoredModeRepairedStartsItsRoundAndIsSaved) {
    const ModeCase& c = GetParam();
    LoadWithStoredMode(c.stored);
    ASSERT_NE(Round(), nullptr);
    EXPECT_EQ(Round()->gameObject().name, c.roundObject);
    EXPECT_EQ(Profile().playMode, c.repaired);
    // Only a changed mode has to reach the store, so the raw saved text is searched: a stored 7
    // must be found there as "playMode":3.
    if (c.stored != c.repaired) {
        const std::string stored = engine::Prefs::GetString(Persistent::key);
        EXPECT_NE(stored.find("\"playMode\":" + std::to_string(c.repaired)), std::string::npos) << "saved";
    }
    StartPlaying();
}

INSTANTIATE_TEST_SUITE_P(Modes, EntryMode,
                         testing::Values(ModeCase{0, "ClassicRound", 1}, ModeCase{7, "DeathMatchRound", 3},
                                         ModeCase{-2, "ClassicRound", 1}, ModeCase{2, "EatAllRound", 2}));

TEST_F(EntryTest, ClassicSetUpWiresBoardKeeperAndScreens) {
    plan.enemyCount = 3;
    LoadWithStoredMode(1);
    EntryPointGame* entry = Entry();
    ASSERT_NE(entry->foodCourt, nullptr);
    EXPECT_EQ(entry->foodCourt->foodsStuff().size(), plan.buildings.size());
    auto* board = dynamic_cast<ClassicLeaderboard*>(entry->leaderboard);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->slimes.size(), 4u);
    EXPECT_EQ(board->slimes[0], Player());
    EXPECT_EQ(UI()->player, Player());
    EXPECT_TRUE(Keeper()->rebirth) << "bots come back until the round ends";
    EXPECT_EQ(Round()->prepareSeconds, 3);
    // The play screen got the initial board: the top rows name the first slimes.
    auto* screen = UI()->ClassicPlayScreen();
    ASSERT_GE(screen->boardNames.size(), 3u);
    EXPECT_NE(screen->boardNames[0]->text.find(Player()->Nickname), std::string::npos) << screen->boardNames[0]->text;
    // The updater runs after the slimes exist: every slime's food face is driven.
    EXPECT_EQ(Nanny::instance.get(), entry->GetComponent<Nanny>());

    // Counting down, the slimes wait; the round starts after the countdown.
    EXPECT_FALSE(Player()->active);
    StartPlaying();
    EXPECT_TRUE(Player()->active);
    EXPECT_FALSE(Round()->IsEnded());
}

TEST_F(EntryTest, DeathmatchSwitchesRebirthOffAtOnce) {
    LoadWithStoredMode(3);
    EXPECT_FALSE(Keeper()->rebirth);
    EXPECT_NE(dynamic_cast<Deadpool*>(Entry()->leaderboard), nullptr);
    EXPECT_EQ(Entry()->leaderboard->slimes.size(), static_cast<size_t>(plan.enemyCount + 1));
}

class EntryMemory : public EntryTest, public testing::WithParamInterface<int> {};

TEST_P(EntryMemory, WeakDevicesLoseTheirShadows) {
    const int memory = GetParam();
    engine::SystemInfo::SetSystemMemorySizeOverride(memory);
    plan.extra = [](engine::Engine&) {
        engine::GameObject::Create("Sun")->AddComponent<engine::Light>()->shadows = engine::LightShadows::Soft;
    };
    LoadWithStoredMode(1);
    auto* sun = engine::FindObjectOfType<engine::Light>();
    ASSERT_NE(sun, nullptr);
    // The limit itself still counts as strong enough: 3100 keeps soft shadows and 3099 loses them.
    EXPECT_EQ(sun->shadows, memory < 3100 ? engine::LightShadows::None : engine::LightShadows::Soft);
}

INSTANTIATE_TEST_SUITE_P(Memory, EntryMemory, testing::Values(3100, 3099));

TEST_F(EntryTest, ABrokenSceneNamesWhatIsMissing) {
    plan.extra = nullptr;
    plan.withUI = false;
    // EXPECT_THROW could not look at the message, so the exception is caught by hand. FAIL is
    // reached only if the load throws nothing.
    try {
        LoadWithStoredMode(1);
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("gameUI is not set"), std::string::npos) << e.what();
    }
}

TEST_F(EntryTest, DebugKeysAndTheFeedingCheatOnlyWithCheats) {
    plan.extra = [](engine::Engine&) { engine::GameObject::Create("Cheats")->AddComponent<Zelvo::Core::Cheats>(); };
    LoadWithStoredMode(1);
    StartPlaying();
    GameRound* round = Round();
    // Holds the key for the given number of frames, then releases it for one frame. Without that
    // frame the next press of the same key, as with Alpha9 twice below, would not be a new press.
    auto key = [&](engine::KeyCode k, int frames = 1) {
        engine.input.SetKey(k, true);
        Frames(frames, 1.0 / 30.0);
        engine.input.SetKey(k, false);
        Frames(1, 1.0 / 30.0);
    };
    // Off for players: no key changes the round, the clock or the slime.
    ASSERT_FALSE(Zelvo::Game::CheatsEnabled) << "cheats are off unless --cheats is given";
    const float before = Player()->EatenPoint, overall = round->timeCounter->overallTime;
    for (engine::KeyCode k : {engine::KeyCode::Alpha0, engine::KeyCode::Alpha9, engine::KeyCode::Alpha3,
                              engine::KeyCode::P, engine::KeyCode::M, engine::KeyCode::Backspace})
        key(k, 3);
    EXPECT_FLOAT_EQ(round->timeSpeed, 1);
    EXPECT_FLOAT_EQ(round->timeCounter->overallTime, overall);
    EXPECT_FLOAT_EQ(Player()->EatenPoint, before);
    ASSERT_FALSE(round->IsEnded()) << "Backspace ended the round without cheats";

    // Turns the flag off again in its destructor, so a failed ASSERT that leaves the test early
    // cannot leave cheats on for later tests.
    struct CheatsOn {
        CheatsOn() { Zelvo::Game::CheatsEnabled = true; }
        ~CheatsOn() { Zelvo::Game::CheatsEnabled = false; }
    } on;
    key(engine::KeyCode::Alpha0);
    EXPECT_FLOAT_EQ(round->timeSpeed, 2);
    // Two presses take the speed from 2 to 0.
    key(engine::KeyCode::Alpha9);
    key(engine::KeyCode::Alpha9);
    EXPECT_FLOAT_EQ(round->timeSpeed, 0);
    key(engine::KeyCode::Alpha3);
    EXPECT_FLOAT_EQ(round->timeCounter->overallTime, 150);

    const float points = Player()->EatenPoint;
    // P adds one point for each frame it is held, so 10 frames give 10; M then takes one off per
    // frame, and 4 frames leave 6.
    key(engine::KeyCode::P, 10);
    EXPECT_FLOAT_EQ(Player()->EatenPoint, points + 10);
    key(engine::KeyCode::M, 4);
    EXPECT_FLOAT_EQ(Player()->EatenPoint, points + 6);

    // Alpha9 left the clock stopped, so its normal speed is put back before the last key.
    round->timeSpeed = 1;
    key(engine::KeyCode::Backspace);
    ASSERT_TRUE(round->IsEnded()) << "Backspace ends the round as a refused extension";
    EXPECT_EQ(round->Reason(), Loc::Text("TIMEISUP"));
    EXPECT_FALSE(Open(UI()->extraTimeWnd));
    EXPECT_EQ(Events("level_finish").size(), 1u);
}

}  // namespace
