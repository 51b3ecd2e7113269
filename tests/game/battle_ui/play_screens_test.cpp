// Play screens: time texts, points, level and progress, kills, the boards, the time-out
// warnings, the countdown and the choice windows answered through the pointer path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/game/battle_ui/BattleUiFixture.h"

namespace {

using namespace Zelvo::GameUI;
using battleui::BattleUiTest;

// Follows one counter down from 90 s: 90 - 25 leaves 65, read as 1:05, and 65 - 56 leaves 9, read
// as 0:09, so the seconds are padded to two digits and the minutes are not.
TEST_F(BattleUiTest, TimeTextShowsMinutesAndSecondsOnlyWhenItChanges) {
    TimeCounter counter(90);
    ui->ShowClassicRoundGameScreen(counter, timing);
    ClassicPlayScreen* screen = ui->ClassicPlayScreen();
    EXPECT_TRUE(screen->gameObject().activeSelf());
    EXPECT_EQ(screen->timeText->text, "1:30");
    counter.Update(25);
    EXPECT_EQ(screen->timeText->text, "1:05");
    counter.Update(56);
    EXPECT_EQ(screen->timeText->text, "0:09");
    counter.Update(0.5f);  // 8.5 s left: the whole seconds are shown
    EXPECT_EQ(screen->timeText->text, "0:08");

    // After an extension the same counter is shown once, not twice.
    counter.ExtendTime(45);
    // ResetTimer gets the counter the screen already listens to, so it has to drop its old
    // subscription before adding the new one; a count of 2 here would mean each update is handled
    // twice.
    screen->ResetTimer(counter);
    EXPECT_EQ(counter.ReverseTimeUpdated.Count(), 1u);
    counter.Update(0.5f);
    // 8.5 s were left, 45 were added and 0.5 has passed, which makes exactly 53.
    EXPECT_EQ(screen->timeText->text, "0:53");

    // A new counter replaces the old one.
    TimeCounter other(20);
    screen->ResetTimer(other);
    other.Update(1);
    EXPECT_EQ(screen->timeText->text, "0:19");
    // The old counter still runs, from 53 s down to 43, but the screen has let go of it, so the
    // text stays at the new counter's 0:19.
    counter.Update(10);
    EXPECT_EQ(screen->timeText->text, "0:19");
}

TEST_F(BattleUiTest, PointsLevelProgressAndKills) {
    TimeCounter counter(90);
    ui->ShowClassicRoundGameScreen(counter, timing);
    ClassicPlayScreen* screen = ui->ClassicPlayScreen();
    const SlimeProgress& table = *player->SlimeProgress;
    // The bar covers the stretch between the point totals of the current level and the next, so
    // its fill is (EatenPoint - start) / (end - start).
    const int start = table.GetAllPointToLevel(2), end = table.GetAllPointToLevel(3);
    ASSERT_LT(start, end);

    player->Level = 2;
    // A quarter of a whole-number stretch ends in .0, .25, .5 or .75, so the extra 0.4 always
    // leaves a fraction: the bar has to keep it, while the point text cuts it off.
    player->EatenPoint = static_cast<float>(start) + (end - start) * 0.25f + 0.4f;
    // The screen reads Level and EatenPoint from the player when the event arrives, so both are
    // set before it is raised. The raised 12.5 is the size of the bite and reaches only the
    // pop-up.
    player->Ate.Raise(12.5f);
    EXPECT_NEAR(screen->progressBar->fillAmount(), 0.25f + 0.4f / (end - start), 1e-5);
    EXPECT_EQ(screen->levelText->text, "2");
    EXPECT_EQ(screen->pointText->text, std::to_string(static_cast<int>(player->EatenPoint)));
    auto* pool = screen->pointViewer->Pool();
    ASSERT_NE(pool, nullptr);
    int shown = 0;
    // The pool keeps its idle texts as inactive objects, so only the active ones count as shown.
    for (engine::Text* t : pool->Items())
        if (t->gameObject().activeSelf()) {
            ++shown;
            EXPECT_EQ(t->text, "+12.5");
        }
    EXPECT_EQ(shown, 1);

    // Past the top of the table the threshold no longer grows: an empty bar.
    player->Level = table.maxLevel();
    // Equal thresholds make the stretch zero wide. The check proves that the next bite really
    // meets this case, where a plain division by end - start would have no usable result.
    ASSERT_EQ(table.GetAllPointToLevel(player->Level), table.GetAllPointToLevel(player->Level + 1));
    player->Ate.Raise(1);
    EXPECT_FLOAT_EQ(screen->progressBar->fillAmount(), 0);

    player->AddKill();
    player->AddKill();
    EXPECT_EQ(screen->killsText->text, "Kills 2");
}

// Float noise of the bite's arithmetic never reaches the player.
TEST_F(BattleUiTest, PopUpsShowTheShortestReadingOfThePoints) {
    TimeCounter counter(90);
    ui->ShowClassicRoundGameScreen(counter, timing);
    ClassicPlayScreen* screen = ui->ClassicPlayScreen();
    // The first three values are floats that need not equal the short decimal they stand for;
    // nextafter, for one, gives the very next float above 41.25. The 7 checks that a whole number
    // gets no decimal point.
    const struct {
        float points;
        const char* text;
    } cases[] = {{2.1f * 1.5f, "+3.15"}, {std::nextafter(41.25f, 100.0f), "+41.25"}, {0.1f + 0.2f, "+0.3"}, {7, "+7"}};
    for (const auto& c : cases) {
        player->Ate.Raise(c.points);
        engine::Text* shown = nullptr;
        for (engine::Text* t : screen->pointViewer->Pool()->Items())
            if (t->gameObject().activeSelf()) shown = t;
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->text, c.text) << c.points;
        // 70 frames are a little over a second, enough for this pop-up to go before the next case.
        // Otherwise the search above could find two active texts.
        Frames(70);
    }
}

// A level given without a bite (back one level bigger after an ad) shows at once.
TEST_F(BattleUiTest, LevelTextFollowsALevelGivenWithoutABite) {
    TimeCounter counter(90);
    ui->ShowClassicRoundGameScreen(counter, timing);
    ClassicPlayScreen* screen = ui->ClassicPlayScreen();
    player->Level = 3;
    player->Ate.Raise(1);
    ASSERT_EQ(screen->levelText->text, "3");
    auto popups = [&] {
        int n = 0;
        for (engine::Text* t : screen->pointViewer->Pool()->Items()) n += t->gameObject().activeSelf();
        return n;
    };
    // The bite above has already made a pop-up, so the later check compares with this count and
    // not with zero.
    const int before = popups();
    player->Level = 4;  // as the resurrection sets it, without feeding
    // LevelChanged carries no points. It has to refresh the level text and the bar by itself,
    // because Ate is not raised for this change.
    player->LevelChanged.Raise();
    EXPECT_EQ(screen->levelText->text, "4");
    EXPECT_FLOAT_EQ(screen->progressBar->fillAmount(), 0) << "points below the new level's start";
    EXPECT_EQ(popups(), before) << "no bite, no pop-up";
}

// Eat All bites come many a second: their shares add up in one readable pop-up.
TEST_F(BattleUiTest, EatAllSharesFasterThanThePopUpsAddUp) {
    auto* court = engine::GameObject::Create("FoodCourt")->AddComponent<FoodCourt>();
    TimeCounter counter(120);
    ui->ShowEatAllRoundGameScreen(counter, *court, timing);
    EatenPointViewer* viewer = ui->EatAllPlayScreen()->pointViewer;
    auto visible = [&] {
        std::vector<engine::Text*> out;
        // The pool may not exist before the first pop-up, hence the null check.
        if (viewer->Pool())
            for (engine::Text* t : viewer->Pool()->Items())
                if (t->gameObject().activeSelf()) out.push_back(t);
        return out;
    };
    // Four bites three frames apart span 12 frames, or 0.2 s, and 4 × 0.013 gives the 0.052
    // expected below.
    for (int i = 0; i < 4; ++i) {
        viewer->ShowAmount(0.013f, "%", 1, {0, 0, 10});
        Frames(3);
    }
    ASSERT_EQ(visible().size(), 1u) << "four bites within a fifth of a second";
    EXPECT_EQ(visible()[0]->text, "+0.052%");
    Frames(20);
    viewer->ShowAmount(0.013f, "%", 1, {0, 0, 10});
    auto shown = visible();
    ASSERT_EQ(shown.size(), 2u) << "a later bite starts its own pop-up";
    // The first pop-up is still active, so the new one takes another text from the pool and comes
    // second in the list.
    EXPECT_EQ(shown[1]->text, "+0.013%");
    // By then the first has risen clear of the new one (52 px text).
    EXPECT_GT(std::fabs(shown[0]->transform().position().y - shown[1]->transform().position().y), 52.0f);
}

// With the place thresholds marked, tiers are equally wide and the marks evenly spaced.
TEST_F(BattleUiTest, EatAllBarGivesEveryTierTheSameWidth) {
    auto* court = engine::GameObject::Create("FoodCourt")->AddComponent<FoodCourt>();
    TimeCounter counter(120);
    ui->ShowEatAllRoundGameScreen(counter, *court, timing);
    EatProgress* bar = ui->EatAllPlayScreen()->eatProgress;
    // Nine thresholds bound eight tiers, each an eighth of the bar however many percent it spans.
    // 4% is 0.8 of the 0-5 tier, so it sits at 0.8/8; 40% is half-way through 30-50, the sixth
    // tier, so it sits at 5.5/8.
    ui->EatAllPlayScreen()->SetProgressStep({100, 90, 50, 30, 20, 15, 10, 5, 0});
    const float full = bar->sizeReference->rect().width;
    const struct {
        float progress;
        float at;  // of the bar
    } cases[] = {{0, 0}, {0.04f, 0.8f / 8}, {0.05f, 1.0f / 8}, {0.4f, 5.5f / 8}, {0.9f, 7.0f / 8}, {1, 1}, {2, 1}};
    for (const auto& c : cases) {
        bar->SetProgress(c.progress);
        EXPECT_NEAR(bar->fill->rect().width, full * c.at, 1e-2) << c.progress;
    }
    // The first bite shows as a stub, not a hairline, and the stub stays inside the first tier.
    bar->SetProgress(0.001f);
    // By the tier rule 0.1% would fill 0.02 of the first tier, or 0.0025 of the bar, so the
    // minimum takes over. Zero progress gets no stub: the first case above expects a width of 0.
    EXPECT_FLOAT_EQ(bar->fill->rect().width, bar->MinimumFill());
    EXPECT_GT(bar->MinimumFill(), bar->sizeReference->rect().height * 0.5f);
    EXPECT_LT(bar->MinimumFill(), full / 8);
    std::vector<float> marks;
    for (engine::Transform* t : bar->sizeReference->transform().children())
        if (t->gameObject().name.rfind("Step", 0) == 0 && t->gameObject().activeSelf())
            marks.push_back(t->gameObject().GetComponent<engine::RectTransform>()->anchorMin().x);
    ASSERT_EQ(marks.size(), 7u);
    // Sorted so that the check does not depend on the order in which the marks were created.
    std::sort(marks.begin(), marks.end());
    for (size_t i = 0; i < marks.size(); ++i) EXPECT_NEAR(marks[i], static_cast<float>(i + 1) / 8, 1e-5);
}

TEST_F(BattleUiTest, ClassicBoardShowsTheTopThreeAndThePlayerRowFromFourthPlace) {
    TimeCounter counter(90);
    ui->ShowClassicRoundGameScreen(counter, timing);
    ClassicPlayScreen* screen = ui->ClassicPlayScreen();
    std::vector<Zelvo::Avatar::Slime*> board;
    for (const char* nick : {"Ann", "Bob", "Cid"}) board.push_back(MakeSlime(nick));
    // The order is now Ann, Hero, Bob, Cid, so board[2], painted red below, is Bob.
    board.insert(board.begin() + 1, player);
    board[2]->color = engine::Color(1, 0, 0, 1);
    // Place counts from zero while the rows show it from one: Place 1 reads as "2 Hero".
    for (int i = 0; i < 4; ++i) board[static_cast<size_t>(i)]->Place = i;

    screen->UpdateLeaderboard(board);  // the player is second
    EXPECT_FALSE(screen->playerPlace->activeSelf());
    EXPECT_EQ(screen->boardNames[0]->text, "1 Ann");
    EXPECT_EQ(screen->boardNames[1]->text, "2 Hero");
    EXPECT_EQ(screen->boardNames[2]->text, "3 Bob");
    EXPECT_EQ(screen->boardNames[2]->color, engine::Color(1, 0, 0, 1));

    std::swap(board[1], board[3]);
    // The swap only moves the pointers, giving Ann, Cid, Bob, Hero; the places have to be numbered
    // again to match.
    for (int i = 0; i < 4; ++i) board[static_cast<size_t>(i)]->Place = i;
    screen->UpdateLeaderboard(board);  // fourth
    EXPECT_TRUE(screen->playerPlace->activeSelf());
    // Row 3 belongs to the player alone and takes the player's own colour.
    EXPECT_EQ(screen->boardNames[3]->text, "4 Hero");
    EXPECT_EQ(screen->boardNames[3]->color, player->color);
    EXPECT_EQ(screen->boardNames[1]->text, "2 Cid");

    // A short board leaves the rows it has no slime for as they were.
    screen->UpdateLeaderboard({board[0]});
    EXPECT_EQ(screen->boardNames[1]->text, "2 Cid");
}

TEST_F(BattleUiTest, DeathmatchBoardCountsTheLivingAndTheDead) {
    TimeCounter counter(120);
    timing.round = 120, timing.ads = 60, timing.additional = 60;
    ui->ShowDeathMatchGameScreen(counter, timing);
    DeathMatchPlayScreen* screen = ui->DeathMatchPlayScreen();
    auto* a = MakeSlime("A");
    auto* b = MakeSlime("B");
    b->gameObject().SetActive(false);  // eaten
    // A slime counts as living while its object is active. The dead stay in the list, which is how
    // they can be counted.
    screen->UpdateLeaderboard({player, a, b});
    EXPECT_EQ(screen->aliveCount->text, "2");
    EXPECT_EQ(screen->deadCount->text, "1");
}

TEST_F(BattleUiTest, EatAllBarRoundsHalvesToEvenAndCapsAtTheReferenceWidth) {
    auto* court = engine::GameObject::Create("FoodCourt")->AddComponent<FoodCourt>();
    TimeCounter counter(120);
    ui->ShowEatAllRoundGameScreen(counter, *court, timing);
    EatProgress* bar = ui->EatAllPlayScreen()->eatProgress;
    const float full = bar->sizeReference->rect().width;
    // 0.125 and 0.375 are exact in binary, so 12.5 and 37.5 are true halves and go to the even
    // neighbours 12 and 38. No thresholds are set yet, so the width is simply proportional; above
    // 1 the width stops at full while the text goes on to 150%.
    const struct {
        float progress;
        const char* text;
        float width;
    } cases[] = {{0.125f, "12%", full * 0.125f}, {0.375f, "38%", full * 0.375f}, {0, "0%", 0}, {1.5f, "150%", full}};
    for (const auto& c : cases) {
        ui->EatAllPlayScreen()->SetProgress(c.progress);
        EXPECT_EQ(bar->percent->text, c.text) << c.progress;
        EXPECT_NEAR(bar->fill->rect().width, c.width, 1e-3) << c.progress;
    }
    // The place thresholds are marked on the bar (the ends need none).
    ui->EatAllPlayScreen()->SetProgressStep({100, 90, 50, 30, 20, 15, 10, 5, 0});
    int marks = 0;
    for (engine::Transform* t : bar->sizeReference->transform().children())
        if (t->gameObject().name.rfind("Step", 0) == 0 && t->gameObject().activeSelf()) ++marks;
    EXPECT_EQ(marks, 7);
}

TEST_F(BattleUiTest, HalfTimeAndEndWarningsCountFiveSecondsDown) {
    TimeCounter counter(90);
    ui->ShowClassicRoundGameScreen(counter, timing);
    TimeRunningOutView* warning = ui->ClassicPlayScreen()->timeRunningOutView;
    auto* group = warning->canvasGroup;
    // 159 steps of 0.25 s make 39.75 s, one step short of the warning.
    Play(counter, 39 * 4 + 3, 0.25);
    EXPECT_FALSE(warning->timeLeft);
    EXPECT_FLOAT_EQ(group->alpha(), 0);

    // Only the counter moves here, without an engine frame, so the warning is seen just as it
    // opens, with all five seconds left.
    counter.Update(0.25f);  // the round's update reaches 40 s of play
    ASSERT_TRUE(warning->timeLeft);
    EXPECT_EQ(warning->topic->text, Loc::Text("HALFTIME"));
    EXPECT_EQ(warning->time->text, "0:05");
    EXPECT_TRUE(warning->clock->GetCurrentAnimatorStateInfo(0).IsName("ClockAnimation"));
    // Now only the engine moves: the countdown runs on frames, not on the counter. 4.75 s are left
    // and the fraction is cut, so 0:04 shows.
    engine.Step(0.25);
    EXPECT_EQ(warning->time->text, "0:04");
    Play(counter, 3, 0.25);
    EXPECT_GT(group->alpha(), 0.99f) << "open";
    // With the single step and the three before, this makes 20 steps of 0.25 s, the full five
    // seconds.
    Play(counter, 16, 0.25);  // 5 s after it opened
    EXPECT_EQ(warning->time->text, "0:00");
    EXPECT_FALSE(warning->timeLeft) << "the countdown ended";
    Play(counter, 3, 0.25);
    EXPECT_FLOAT_EQ(group->alpha(), 0) << "closed again";
    EXPECT_TRUE(warning->gameObject().activeSelf()) << "closed with its object left active";

    Play(counter, 39 * 4, 0.25);  // 84 s
    EXPECT_FALSE(warning->timeLeft);
    // This second carries the play time past 85 s, five before the round's end at 90.
    Play(counter, 4, 0.25);
    ASSERT_TRUE(warning->timeLeft);
    EXPECT_EQ(warning->topic->text, Loc::Text("ALLTIME"));
    Play(counter, 6 * 4, 0.25);
    EXPECT_FALSE(warning->timeLeft);

    // A granted extension of 45 s: the extra-time warning opens 40 s into it, once.
    counter.ExtendTime(45);
    ui->ClassicPlayScreen()->ResetTimer(counter);
    Play(counter, 39 * 4, 0.25);
    EXPECT_FALSE(warning->timeLeft);
    Play(counter, 4, 0.25);
    ASSERT_TRUE(warning->timeLeft);
    EXPECT_EQ(warning->topic->text, Loc::Text("ADDTIME"));
    EXPECT_FALSE(warning->bonusTimer);
    // Eight seconds outlast both the five-second countdown and the rest of the 45 s extension, so
    // a second warning would have had time to appear.
    Play(counter, 8 * 4, 0.25);
    EXPECT_FALSE(warning->timeLeft);
    EXPECT_EQ(warning->topic->text, Loc::Text("ADDTIME")) << "nothing else fired";
}

TEST_F(BattleUiTest, CountdownSpringsEachNumberThenShowsReady) {
    PrepareScreen* prepare = ui->prepareScreen;
    EXPECT_FALSE(prepare->gameObject().activeSelf()) << "hidden by Initialize";
    ui->ShowPrepareScreen(3);
    EXPECT_EQ(prepare->digit->text, "3");
    EXPECT_FLOAT_EQ(prepare->digit->transform().localScale().x, 2.3f);
    int done = 0;
    ui->StartCounting(3, [&] { ++done; });
    // Half-way between 2.3 and 1 is 1.65; the tolerance leaves room for a frame more or less.
    Frames(15);  // a quarter of a second: half-way from 2.3 to 1
    EXPECT_NEAR(prepare->digit->transform().localScale().x, 1.65f, 0.05f);
    Frames(20);
    EXPECT_FLOAT_EQ(prepare->digit->transform().localScale().x, 1);
    EXPECT_EQ(prepare->digit->text, "3");
    // 65 frames have now run, just past the first second, so the 3 has given way to the 2.
    Frames(30);
    EXPECT_EQ(prepare->digit->text, "2");

    engine::Time::SetTimeScale(0);  // counted on game time
    // Five seconds of frames at time scale 0 must not move the count.
    Frames(300);
    EXPECT_EQ(prepare->digit->text, "2");
    engine::Time::SetTimeScale(1);

    // Without the stopped frames this makes 190, past the 180 that three numbers take at a second
    // each.
    Frames(125);
    EXPECT_FALSE(prepare->digit->gameObject().activeSelf());
    EXPECT_TRUE(prepare->ready->gameObject().activeSelf());
    EXPECT_EQ(done, 0);
    // At 252 frames the ready caption has had its own second as well; only then does the callback
    // run and the screen hide.
    Frames(62);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(prepare->gameObject().activeSelf());
}

TEST_F(BattleUiTest, CountOfZeroShowsOnlyTheReadyCaption) {
    int done = 0;
    // With nothing to count, the caption is up as soon as the call returns, before any frame has
    // run.
    ui->StartCounting(0, [&] { ++done; });
    EXPECT_TRUE(ui->prepareScreen->ready->gameObject().activeSelf());
    EXPECT_FALSE(ui->prepareScreen->digit->gameObject().activeSelf());
    Frames(70);
    EXPECT_EQ(done, 1);
}

TEST_F(BattleUiTest, ChoiceWindowsAreAnsweredThroughThePointerOnce) {
    int ok = 0, refuse = 0;
    // No ad ready: the offer's confirm button is dimmed and does not react.
    engine::Time::SetTimeScale(0);  // a round pauses the game behind its offers
    ui->ShowTimeOutChoice([&] { ++ok; }, [&] { ++refuse; }, false, true);
    auto* wnd = ui->halfTimeWnd;
    EXPECT_EQ(wnd->topic->text, Loc::Text("HALF_TIME"));
    EXPECT_EQ(wnd->content->text, Loc::Text("ADS_REWARD"));
    EXPECT_EQ(wnd->ok->text, Loc::Text("GET_BIG"));
    EXPECT_EQ(wnd->refuse->text, Loc::Text("REFUSE"));
    // Half a second for the window to open. Game time stands still, so the opening cannot depend
    // on it.
    Frames(30);
    EXPECT_FLOAT_EQ(wnd->okButton->GetComponent<engine::CanvasGroup>()->alpha(), 0.3f);
    engine::Tap(engine, *wnd->okButton);
    EXPECT_EQ(ok, 0);
    engine::Tap(engine, *wnd->refuseButton);
    // The second tap comes before the window has had time to close, and the answer already given
    // must keep it from counting.
    engine::Tap(engine, *wnd->refuseButton);
    EXPECT_EQ(refuse, 1);
    Frames(30);
    EXPECT_FALSE(wnd->gameObject().activeSelf());

    // Resurrection with an ad ready: confirm answers once.
    ui->OfferResurrection([&] { ++ok; }, [&] { ++refuse; }, true, true);
    EXPECT_EQ(ui->deathWnd->topic->text, Loc::Text("GAME_OVER"));
    EXPECT_EQ(ui->deathWnd->ok->text, Loc::Text("COME_BACK"));
    Frames(30);
    engine::Tap(engine, *ui->deathWnd->okButton);
    engine::Tap(engine, *ui->deathWnd->okButton);
    EXPECT_EQ(ok, 1);
    // The counters are shared by all three windows: refuse still holds the one answer from the
    // first, so confirming did not refuse as well.
    EXPECT_EQ(refuse, 1);

    // Extra time: the confirm label carries "+45".
    ui->ShowContinueChoice([&] { ++ok; }, [&] { ++refuse; }, true, true, timing);
    EXPECT_EQ(ui->extraTimeWnd->topic->text, Loc::Text("EXTRA_TIME"));
    // The number in the label comes from the timing passed to the call, and the sign is part of
    // the text put into the phrase.
    EXPECT_EQ(ui->extraTimeWnd->ok->text, Loc::FormattedText("ADD_TIME", {"+45"}));
    Frames(30);
    engine::Tap(engine, *ui->extraTimeWnd->okButton);
    EXPECT_EQ(ok, 2);
    EXPECT_EQ(refuse, 1);
}

}  // namespace
