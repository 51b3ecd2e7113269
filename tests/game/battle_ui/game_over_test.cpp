// Game-over screens: result rows, the Deathmatch counts, the Eat-all filling and a continue
// button that leaves once, through the loading curtain when there is one.
#include <gtest/gtest.h>

#include <array>

#include "game/battle/LoadScreen.h"
#include "game/city/Food.h"
#include "game/common/Loc.h"
#include "tests/game/battle_ui/BattleUiFixture.h"

namespace {

using namespace Zelvo::GameUI;
using battleui::BattleUiTest;
using Zelvo::Avatar::Slime;

// Food worth a fixed number of points, eaten on request.
class TestFood final : public Food {
public:
    // Set before the food court's Setup, so that the court's total is known in advance.
    float points = 0;
    void LogicUpdate() override {}
    void LogicFixedUpdate() override {}
    bool FoodEaten() override { return false; }
    void Digestion() override {}
    float EatPoint() override { return points; }
    void Die() override {}
    float GetEatenSize() override { return 0; }
};

// Five slimes on seven rows: checks the filled rows, the untouched ones and the single use of the
// continue button.
TEST_F(BattleUiTest, ClassicRowsHighlightThePlayerInFourthPlace) {
    TimeCounter counter(90);
    ui->ShowClassicRoundGameScreen(counter, timing);
    std::vector<Slime*> standings;
    for (const char* nick : {"Ann", "Bob", "Cid", "Dan"}) standings.push_back(MakeSlime(nick));
    // Gives Ann, Bob, Cid, Hero, Dan, so the player has index 3, the fourth place.
    standings.insert(standings.begin() + 3, player);
    // Rewards fall by 50 a place: 500, 450, 400, 350, 300. Each row can then be told from its
    // neighbours, and the player's shows 350.
    for (size_t i = 0; i < standings.size(); ++i) standings[i]->EarnedCurrency = 500 - 50 * static_cast<int>(i);

    int loads = 0;
    ui->ShowClassicGameOver(standings, "Time is up", [&] { ++loads; });
    ClassicGameOverScreen* screen = ui->classicGameOverScreen;
    EXPECT_FALSE(ui->ClassicPlayScreen()->gameObject().activeSelf());
    ASSERT_TRUE(screen->gameObject().activeSelf());
    EXPECT_EQ(screen->reason->text, "Time is up");
    ASSERT_EQ(screen->pointViews.size(), 7u);
    const char* places[] = {"1st", "2nd", "3rd", "4th", "5th"};
    for (size_t i = 0; i < 5; ++i) {
        PoinView* row = screen->pointViews[i];
        EXPECT_EQ(row->place->text, places[i]);
        EXPECT_EQ(row->nickname->text, standings[i]->Nickname);
        EXPECT_EQ(row->point->text, std::to_string(500 - 50 * static_cast<int>(i)));
        EXPECT_EQ(row->greenBG->activeSelf(), i == 3) << i;
        // The place label shrinks down the list, from 1.3 on the first row to about 1.09 on the
        // fourth. The divisor is the seven rows of the layout, not the five slimes.
        EXPECT_NEAR(row->place->transform().localScale().x, 1.3f - 0.5f * static_cast<float>(i) / 7, 1e-5);
    }
    // Rows without a slime keep what the layout put there.
    EXPECT_EQ(screen->pointViews[5]->nickname->text, "Player");
    EXPECT_EQ(screen->pointViews[6]->place->text, "7th");

    // Starts from a paused game: the button must still take the tap, and continuing must set the
    // time scale back to 1.
    engine::Time::SetTimeScale(0);
    Frames(1);
    engine::Tap(engine, *screen->continueBtn);
    engine::Tap(engine, *screen->continueBtn);
    EXPECT_EQ(loads, 1) << "continue is accepted once";
    EXPECT_EQ(engine::Time::timeScale(), 1);
    // Goes past the button, so the rule of a single load has to hold for a direct call too.
    screen->GoToMainMenu();
    EXPECT_EQ(loads, 1);
}

// The places read in the run's language: English ordinals, the Russian form.
TEST_F(BattleUiTest, ClassicPlacesReadInTheLanguage) {
    TimeCounter counter(90);
    ui->ShowClassicRoundGameScreen(counter, timing);
    std::vector<Slime*> standings{player};
    for (const char* nick : {"Ann", "Bob", "Cid", "Dan"}) standings.push_back(MakeSlime(nick));
    const struct {
        const char* language;
        std::array<const char*, 5> places;
    } cases[] = {{"Russian", {"1-е", "2-е", "3-е", "4-е", "5-е"}}, {"English", {"1st", "2nd", "3rd", "4th", "5th"}}};
    // The same screen is shown again after each change of language, so the places must be written
    // anew. English comes last and is the language left set afterwards.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(Loc::SetLanguage(c.language));
        ui->ShowClassicGameOver(standings, "Time is up", [] {});
        for (size_t i = 0; i < c.places.size(); ++i)
            EXPECT_EQ(ui->classicGameOverScreen->pointViews[i]->place->text, c.places[i]) << i;
    }
}

// The player below the shown rows still sees their own row and reward: it takes the last row.
TEST_F(BattleUiTest, ClassicPlayerBelowTheRowsTakesTheLastRow) {
    TimeCounter counter(90);
    ui->ShowClassicRoundGameScreen(counter, timing);
    ClassicGameOverScreen* screen = ui->classicGameOverScreen;
    ASSERT_EQ(screen->pointViews.size(), 7u);
    // With nine slimes and seven rows, indexes 8 and 7 fall below the list, so the last row is
    // given to the player with their true place. Index 6 is the last row anyway. With the player
    // at index 2 the order is B0, B1, Hero, B2, B3, B4, B5, so the seventh row stays with B5.
    const struct {
        size_t playerAt;  // of 9 slimes
        const char* lastPlace;
        const char* lastNick;
    } cases[] = {{8, "9th", "Hero"}, {7, "8th", "Hero"}, {6, "7th", "Hero"}, {2, "7th", "B5"}};
    for (const auto& c : cases) {
        std::vector<Slime*> standings;
        for (int i = 0; i < 8; ++i) standings.push_back(MakeSlime(("B" + std::to_string(i)).c_str()));
        standings.insert(standings.begin() + static_cast<long>(c.playerAt), player);
        // Rewards run from 900 down to 100, so the player at index 8 earns 100 and at index 2
        // earns 700.
        for (size_t i = 0; i < standings.size(); ++i) standings[i]->EarnedCurrency = 900 - 100 * static_cast<int>(i);
        ui->ShowClassicGameOver(standings, "Time is up", [] {});
        PoinView* last = screen->pointViews.back();
        EXPECT_EQ(last->place->text, c.lastPlace) << c.playerAt;
        EXPECT_EQ(last->nickname->text, c.lastNick) << c.playerAt;
        // The screen is reused between cases, so a highlight left on the previous case's row would
        // make this count 2.
        int highlighted = 0;
        for (PoinView* row : screen->pointViews) {
            if (!row->greenBG->activeSelf()) continue;
            ++highlighted;
            EXPECT_EQ(row->nickname->text, "Hero");
            EXPECT_EQ(row->point->text, std::to_string(900 - 100 * static_cast<int>(c.playerAt))) << "their reward";
        }
        EXPECT_EQ(highlighted, 1) << c.playerAt;
        // The bots belong to this case alone; the player is kept because the next case inserts it
        // again.
        for (Slime* s : standings)
            if (s != player) engine::Destroy(&s->gameObject());
        Frames(1);
    }
}

TEST_F(BattleUiTest, DeathmatchRowShowsTheCoinsEarned) {
    // Set before the screen is shown, since the text is read straight afterwards with no frame in
    // between.
    player->EarnedCurrency = 340;
    ui->ShowDeathMatchGameOver({player}, "WIN!!!", [] {});
    EXPECT_EQ(ui->deathmatchGameOverScreen->pointView->point->text, "340");
}

TEST_F(BattleUiTest, DeathmatchCountsHideForTheSoleSurvivor) {
    auto* a = MakeSlime("A");
    auto* b = MakeSlime("B");
    DeathmatchGameOverScreen* screen = ui->deathmatchGameOverScreen;
    // The expected counts include the player: with the player eaten and only A active, one is
    // alive and two are dead. When the player alone is left, the panel is hidden.
    const struct {
        const char* what;
        bool playerDead, aDead, bDead;
        bool panel;
        const char* alive;
        const char* dead;
    } cases[] = {
        {"the player is the last slime alive", false, true, true, false, "", ""},
        {"the player was eaten", true, false, true, true, "1", "2"},
        {"several are alive", false, false, true, true, "2", "1"},
    };
    for (const auto& c : cases) {
        // Being eaten is represented by an inactive object; the slime stays in the list passed to
        // the screen and is counted as dead there.
        player->gameObject().SetActive(!c.playerDead);
        a->gameObject().SetActive(!c.aDead);
        b->gameObject().SetActive(!c.bDead);
        // Cleared so that texts from the previous case cannot pass for new ones. In the hidden
        // case they must stay empty, which shows the counts are not written at all.
        screen->aliveCount->text = screen->deadCount->text = "";
        ui->ShowDeathMatchGameOver({player, a, b}, "EATEN!", [] {});
        EXPECT_EQ(screen->deadAlive->activeSelf(), c.panel) << c.what;
        EXPECT_EQ(screen->aliveCount->text, c.alive) << c.what;
        EXPECT_EQ(screen->deadCount->text, c.dead) << c.what;
        EXPECT_EQ(screen->pointView->nickname->text, "Hero");
        EXPECT_TRUE(screen->continueBtn->gameObject().activeSelf());
    }
}

TEST_F(BattleUiTest, EatAllFillsTheBarAndCountsTheCurrencyUp) {
    auto* court = engine::GameObject::Create("FoodCourt")->AddComponent<FoodCourt>();
    auto* eaten = engine::GameObject::Create("Eaten")->AddComponent<TestFood>();
    eaten->points = 37;
    engine::GameObject::Create("Left")->AddComponent<TestFood>()->points = 63;
    // Both foods exist with their points before Setup. Eating 37 of 37 + 63 gives the progress of
    // 0.37 checked below.
    court->Setup();
    court->OnFoodEaten(*eaten);
    ASSERT_FLOAT_EQ(court->CeilProgress(), 0.37f);
    player->EarnedCurrency = 50;

    int loads = 0;
    ui->ShowEatAllGameOver("Time is up", *court, [&] { ++loads; });
    EatAllGameOverScreen* screen = ui->eatAllGameOverScreen;
    EXPECT_FALSE(screen->continueBtn->gameObject().activeSelf()) << "hidden until the filling ends";
    EXPECT_EQ(screen->pointView->nickname->text, "Hero");
    EXPECT_EQ(screen->pointView->point->text, "0");
    // At 60 frames a second this is half a second, half of the filling, so the currency reads 25
    // of 50.
    Frames(30);
    EXPECT_EQ(screen->pointView->point->text, "25");
    EXPECT_FALSE(screen->continueBtn->gameObject().activeSelf());
    // Makes 62 frames in total, just over the one second the filling takes. The last values are
    // then reached and the button has appeared.
    Frames(32);
    EXPECT_EQ(screen->eatProgress->percent->text, "37%");
    EXPECT_EQ(screen->pointView->point->text, "50");
    // The bar's width is a share of its size reference, so the check holds for whatever width the
    // layout gives it.
    EXPECT_NEAR(screen->eatProgress->fill->rect().width, 0.37f * screen->eatProgress->sizeReference->rect().width, 1e-3);
    ASSERT_TRUE(screen->continueBtn->gameObject().activeSelf());
    Frames(1);
    engine::Tap(engine, *screen->continueBtn);
    EXPECT_EQ(loads, 1);
}

// With a curtain in the scene the load callback is delayed: the tap activates the curtain, and the
// load runs once it has closed.
TEST_F(BattleUiTest, ContinueLeavesThroughTheLoadingCurtain) {
    auto* curtainObject = engine::GameObject::Create("LoadScreen");
    auto* curtain = curtainObject->AddComponent<LoadScreen>();
    curtain->canvasGroup = curtainObject->AddComponent<engine::CanvasGroup>();
    curtainObject->SetActive(false);  // found although inactive

    int loads = 0;
    ui->ShowDeathMatchGameOver({player}, "WIN!!!", [&] { ++loads; });
    Frames(1);
    engine::Tap(engine, *ui->deathmatchGameOverScreen->continueBtn);
    EXPECT_EQ(loads, 0) << "the curtain closes first";
    EXPECT_TRUE(curtainObject->activeSelf());
    // One second is enough for the curtain to close; it stays fully opaque after the load has been
    // called.
    Frames(60);
    EXPECT_EQ(loads, 1);
    EXPECT_FLOAT_EQ(curtain->canvasGroup->alpha(), 1);
    // A second load would also come late, behind the curtain, so the test waits another 60 frames
    // before checking that the count is still 1.
    engine::Tap(engine, *ui->deathmatchGameOverScreen->continueBtn);
    Frames(60);
    EXPECT_EQ(loads, 1);
}

}  // namespace
