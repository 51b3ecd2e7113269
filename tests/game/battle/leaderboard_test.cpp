// The three boards: exchange-sort order of equal points, places written only when the board
// changed, Deadpool's shared place of the living and its single-survivor event, EatCounter tiers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "game/avatar/Slime.h"
#include "game/battle/SlimeSorting.h"
#include "tests/game/avatar/SlimeTestSupport.h"
#include "tests/support/Fixtures.h"

namespace {

using Zelvo::Avatar::Slime;

// Checks the ranking boards by joining slimes in a chosen order, changing their points or killing
// them, and comparing the board's list with a compact string. Join returns the slimes in joining
// order while the board rearranges its own list, so tests reach a given slime through the returned
// vector and read the ranking from the board. Order puts nickname and stored place side by side,
// so one comparison covers both the sequence and the places written to the slimes.
class LeaderboardTest : public testsupport::EngineTest {
protected:
    template <class Board>
    Board* MakeBoard() {
        return engine::GameObject::Create("Board")->AddComponent<Board>();
    }

    std::vector<Slime*> Join(SlimeSorting& board, std::initializer_list<std::pair<const char*, float>> slimes) {
        std::vector<Slime*> out;
        for (const auto& [name, points] : slimes) {
            Slime* s = slimetest::BuildSlime(name, 1);
            // Points are set before joining, but joining does not rank: A10 B30 C20 keeps that
            // order with places 0, 1 and 2 until a sort.
            s->EatenPoint = points;
            board.AddSlime(*s);
            out.push_back(s);
        }
        return out;
    }

    // The place printed is the one stored in the slime, counted from zero, not its index in the
    // list, so shared places show up: "E7 B7" is two neighbours both holding 7.
    static std::string Order(const std::vector<Slime*>& list) {
        std::string out;
        for (Slime* s : list) out += s->Nickname + std::to_string(s->Place) + " ";
        return out;
    }
};

TEST_F(LeaderboardTest, ClassicSortsByPointsAndPublishesOnlyWhenSomethingMoved) {
    auto* board = MakeBoard<ClassicLeaderboard>();
    auto s = Join(*board, {{"A", 10}, {"B", 30}, {"C", 20}});
    EXPECT_EQ(Order(board->slimes), "A0 B1 C2 ");
    int changes = 0, placeEvents = 0;
    board->BoardChanged.Add([&](const std::vector<Slime*>& list) {
        ++changes;
        EXPECT_EQ(&list, &board->slimes);  // the board itself
    });
    // Attached after the joins, so only events raised by the sorts below are counted.
    for (Slime* x : s) x->PlaceChanged.Add([&](int) { ++placeEvents; });

    board->Sort();
    EXPECT_EQ(Order(board->slimes), "B0 C1 A2 ");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(placeEvents, 3);  // every slime, moved or not

    board->Sort();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(placeEvents, 3);
}

TEST_F(LeaderboardTest, ClassicEqualPointsKeepTheOrderTheExchangesLeave) {
    struct Case {
        std::initializer_list<std::pair<const char*, float>> points;
        const char* order;
    };
    // These orders tell an exchange sort from a stable one. In the first case A and C change
    // places, which leaves B ahead of A on equal points; a stable sort would give C A B.
    const Case cases[] = {
        {{{"A", 5}, {"B", 5}, {"C", 7}}, "C0 B1 A2 "},
        {{{"A", 1}, {"B", 2}, {"C", 2}, {"D", 3}}, "D0 C1 B2 A3 "},
        {{{"A", 0}, {"B", 0}, {"C", 0}}, "A0 B1 C2 "},  // nothing moves: places from joining
    };
    for (const Case& c : cases) {
        auto* board = MakeBoard<ClassicLeaderboard>();
        Join(*board, c.points);
        board->Sort();
        EXPECT_EQ(Order(board->slimes), c.order);
    }
}

TEST_F(LeaderboardTest, ClassicPerFrameSortingRunsBetweenEnableAndDisable) {
    auto* board = MakeBoard<ClassicLeaderboard>();
    auto s = Join(*board, {{"A", 0}, {"B", 0}});
    s[1]->EatenPoint = 5;
    Frames(2);
    EXPECT_EQ(Order(board->slimes), "A0 B1 ");
    board->EnableSortingPerFrame();
    Frames(1);
    EXPECT_EQ(Order(board->slimes), "B0 A1 ");
    board->DisableSortingPerFrame();
    // A would now outrank B by 9 to 5, so the unchanged order proves that sorting has stopped.
    s[0]->EatenPoint = 9;
    Frames(2);
    EXPECT_EQ(Order(board->slimes), "B0 A1 ");
}

TEST_F(LeaderboardTest, DeadpoolLivingShareAPlaceAndTheDeadRankByHowLongTheyLasted) {
    auto* board = MakeBoard<Deadpool>();
    int changes = 0, won = 0;
    board->BoardChanged.Add([&](const std::vector<Slime*>&) { ++changes; });
    board->PlayerWon.Add([&] { ++won; });
    auto s = Join(*board, {{"P", 0}, {"B", 0}, {"C", 0}, {"D", 0}, {"E", 0}, {"F", 0}, {"G", 0}, {"H", 0}});
    EXPECT_EQ(changes, 8);  // once per join
    // The keeper's creation places (the player 0, the bots 0..6) stay until the board changes.
    for (int i = 1; i < 8; ++i) s[static_cast<size_t>(i)]->SetPlace(i - 1);
    // With all points at 0 nothing is exchanged, so the places set by hand survive: D, the fourth
    // to join, still holds 2.
    board->Sort();
    EXPECT_EQ(changes, 8);
    EXPECT_EQ(s[3]->Place, 2);

    // E trades places with P at the head instead of pushing the others down, so P lands in fifth
    // position.
    s[4]->EatenPoint = 3;  // a change by points alone: all eight share place 7
    board->Sort();
    EXPECT_EQ(Order(board->slimes), "E7 B7 C7 D7 P7 F7 G7 H7 ");

    // No sort is called here: the death itself rearranges the board. Seven are left alive and
    // share place 6, and B drops to 7.
    s[1]->Die();
    EXPECT_EQ(Order(board->slimes), "E6 C6 D6 P6 F6 G6 H6 B7 ");
    EXPECT_EQ(board->alive.size() + board->dead.size(), board->slimes.size());

    for (size_t i : {2u, 3u, 4u, 5u, 6u}) s[i]->Die();
    EXPECT_EQ(won, 0);
    s[7]->Die();
    EXPECT_EQ(won, 1);
    EXPECT_EQ(Order(board->slimes), "P0 H1 G2 F3 E4 D5 C6 B7 ");
    board->Sort();  // while one is left, every sort reports it
    EXPECT_EQ(won, 2);
}

TEST_F(LeaderboardTest, DeadpoolPlayerEatenWhileThreeBotsLiveIsFourth) {
    auto* board = MakeBoard<Deadpool>();
    auto s = Join(*board, {{"P", 1}, {"B", 2}, {"C", 3}, {"D", 4}});
    // P is ranked by when it died: the three survivors share place 2 and P gets 3, which is fourth
    // when counted from zero.
    s[0]->Die();
    EXPECT_EQ(Order(board->slimes), "D2 C2 B2 P3 ");
}

TEST_F(LeaderboardTest, EatCounterTiersAndPlaces) {
    auto* board = MakeBoard<EatCounter>();
    struct Case {
        float percent;
        int place;
    };
    // Lower bounds belong to the better tier: 90 gives place 1 and 89.9 gives 2. Values beyond
    // either end stay at 0 or 8.
    const Case cases[] = {{100, 0}, {120, 0}, {99.999f, 1}, {90, 1}, {89.9f, 2}, {50, 2}, {49, 3}, {30, 3},
                          {25, 4}, {20, 4},   {15, 5},      {10, 6}, {5, 7},     {4.9f, 8}, {0, 8}, {-1, 8}};
    for (const Case& c : cases) EXPECT_EQ(board->PlacePerPercentEaten(c.percent), c.place) << c.percent;
}

}  // namespace
