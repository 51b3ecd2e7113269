// A whole Classic battle seen through its interface, headless with a seed: the countdown, the
// play screen's clock and board, a marker per bot, the warnings, the two offers refused through
// the pointer, the result rows and the continue button back to the menu.
#include <gtest/gtest.h>

#include <set>

#include "engine/ui/UI.h"
#include "game/avatar/effects/Crown.h"
#include "game/common/Extension.h"
#include "tests/game/battle/BattleTestSupport.h"

namespace {

using namespace Zelvo::GameUI;
using battletest::BattleTest;

class BattleFlowTest : public BattleTest {
protected:
    void PlayTo(float seconds, TimeCounter& counter) {
        ASSERT_TRUE(RunUntil([&] { return counter.CurTime() >= seconds; }, seconds + 5)) << "stuck before " << seconds;
    }
};

// From the first frame of a Classic battle (everyone at 0 points, before any re-sort) the places
// are distinct: one "1" row on the board and one crown.
TEST_F(BattleFlowTest, ClassicPlacesAreDistinctFromTheFirstFrame) {
    LoadBattle(GameSettings::GameMode::Classic);
    StartPlaying();
    ClassicPlayScreen* screen = UI()->ClassicPlayScreen();
    std::set<int> places;
    int crowns = 0;
    for (Zelvo::Avatar::Slime* s : Keeper()->All()) {
        ASSERT_FLOAT_EQ(s->EatenPoint, 0) << "no bite yet";
        EXPECT_TRUE(places.insert(s->Place).second) << s->Nickname << " shares place " << s->Place;
        auto* crown = s->GetComponentInChildren<Zelvo::Avatar::Crown>(true);
        if (crown && crown->gameObject().activeInHierarchy()) ++crowns;
    }
    EXPECT_EQ(crowns, 1) << "one leader";
    int firsts = 0;
    for (size_t i = 0; i < 3; ++i) firsts += screen->boardNames[i]->text.rfind("1 ", 0) == 0;
    EXPECT_EQ(firsts, 1) << screen->boardNames[0]->text << " / " << screen->boardNames[1]->text;
}

TEST_F(BattleFlowTest, ClassicBattleThroughTheInterface) {
    LoadBattle(GameSettings::GameMode::Classic);
    GameUI* ui = UI();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->player, Player());

    // The countdown: 3, 2, 1 and the ready caption, then the Classic play screen.
    ASSERT_TRUE(RunUntil([&] { return ui->prepareScreen->gameObject().activeInHierarchy(); }, 3));
    ASSERT_TRUE(RunUntil([&] { return ui->prepareScreen->digit->text == "2"; }, 3));
    ASSERT_TRUE(RunUntil([&] { return ui->prepareScreen->ready->gameObject().activeInHierarchy(); }, 3));
    StartPlaying();
    EXPECT_FALSE(ui->prepareScreen->gameObject().activeSelf());
    ClassicPlayScreen* screen = ui->ClassicPlayScreen();
    ASSERT_TRUE(screen->gameObject().activeInHierarchy());
    EXPECT_EQ(screen->timeText->text, "1:30");

    // One marker per bot, under the play screen.
    EnemyMarkerViewer* markers = ui->EnemyMarkerViewer();
    EXPECT_EQ(markers->transform().parent(), &screen->transform());
    EXPECT_EQ(markers->markers.size(), Keeper()->Enemys().size());
    for (Marker* m : markers->markers) {
        EXPECT_NE(m->slime->Nickname, "");
        EXPECT_EQ(m->nick->text, m->slime->Nickname);
    }

    auto& round = *dynamic_cast<ClassicRound*>(Round());
    TimeCounter& counter = *round.timeCounter;
    PlayTo(10, counter);
    EXPECT_EQ(screen->timeText->text, FormattedTime::FromSeconds(counter.overallTime - counter.CurTime()));
    // The board lists the leaders by name in their colours.
    const auto& board = round.leaderboard->slimes;
    ASSERT_GE(board.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(screen->boardNames[i]->text, std::to_string(board[i]->Place + 1) + " " + board[i]->Nickname) << i;
        EXPECT_EQ(screen->boardNames[i]->color, board[i]->color) << i;
    }
    // Every marker has been placed: inside or as an arrow, never both.
    for (Marker* m : markers->markers)
        EXPECT_NE(m->insideMarker->gameObject().activeSelf(), m->outsideMarker->gameObject().activeSelf());

    // The half-time warning at 40 s, the offer at 45 s refused through the pointer.
    TimeRunningOutView* warning = screen->timeRunningOutView;
    PlayTo(40, counter);
    EXPECT_TRUE(warning->timeLeft);
    EXPECT_EQ(warning->topic->text, Loc::Text("HALFTIME"));
    PlayTo(45, counter);
    ASSERT_TRUE(Open(ui->halfTimeWnd));
    Press(ui->halfTimeWnd, false);
    EXPECT_EQ(engine::Time::timeScale(), 1);

    // The end warning, then the time-up offer refused: the result.
    PlayTo(85.5f, counter);
    EXPECT_EQ(warning->topic->text, Loc::Text("ALLTIME"));
    ASSERT_TRUE(RunUntil([&] { return Open(ui->extraTimeWnd); }, 10));
    Press(ui->extraTimeWnd, false);
    ASSERT_TRUE(round.IsEnded());
    ClassicGameOverScreen* over = ui->classicGameOverScreen;
    EXPECT_TRUE(over->gameObject().activeInHierarchy());
    EXPECT_FALSE(screen->gameObject().activeSelf());
    EXPECT_EQ(over->reason->text, Loc::Text("TIMEISUP"));
    const auto& standings = round.leaderboard->slimes;
    int green = 0;
    for (size_t i = 0; i < standings.size() && i < over->pointViews.size(); ++i) {
        PoinView* row = over->pointViews[i];
        if (row->greenBG->activeSelf()) {
            ++green;
            EXPECT_EQ(row->nickname->text, Player()->Nickname);
            EXPECT_EQ(row->point->text, std::to_string(Player()->EarnedCurrency));
        }
    }
    EXPECT_EQ(green, 1) << "the player's own row is highlighted";

    // Once the offer has faded away the continue button takes the press.
    ASSERT_TRUE(RunUntil([&] { return !Open(ui->extraTimeWnd); }, 2));
    engine::Tap(engine, *over->continueBtn, 1, 1.0 / 30.0);
    Frames(2);
    EXPECT_EQ(engine.ActiveScene().name, "MainMenu");
}

}  // namespace
