// The skill panel: prices, buying with currency (two steps per row and visit), a step for an ad
// when the balance is short or the two steps are used, the cap, and the bonus texts.
#include "engine/ui/Image.h"
#include "game/menu/Currency.h"
#include "tests/game/menu/MenuTestSupport.h"

namespace {

using namespace menutest;
using Zelvo::MainUI::SkillButton;

class SkillsTest : public MenuTest {
protected:
    // Returning() comes after the base set-up, so a test can still change Profile(), save it and
    // only then let StartMenu show the rows from it.
    void SetUp() override {
        MenuTest::SetUp();
        Returning();
    }
    // Looked up through Screen() on every call, so after a scene load it gives the current menu's
    // panel and not one kept from the visit before.
    SkillButton& Panel() { return *Screen().skillButton; }
};

TEST(SkillTexts, PricesAndBonusTextsPerLevel) {
    EXPECT_EQ(GameSettings::GetPrice(0), 100);
    EXPECT_EQ(GameSettings::GetPrice(1), 200);
    EXPECT_EQ(GameSettings::GetPrice(19), 2000);
    const struct {
        int level;
        const char *speed, *factor;
    } cases[] = {{0, "+0.1", "+5 %"},  {1, "+0.2", "+10 %"}, {2, "+0.3", "+15 %"},
                 {6, "+0.7", "+35 %"}, {18, "+1.9", "+95 %"}, {19, "+2", "\u00d72"}};
    for (const auto& c : cases) {
        EXPECT_EQ(SkillButton::SpeedValueText(c.level), c.speed) << c.level;
        EXPECT_EQ(SkillButton::FactorValueText(c.level, GameSettings::foodPointStep), c.factor) << c.level;
        EXPECT_EQ(SkillButton::FactorValueText(c.level, GameSettings::currencyStep), c.factor) << c.level;
    }
}

TEST_F(SkillsTest, TwoStepsForCurrencyThenOneForAnAdThenTheRowRestsUntilTheNextVisit) {
    // The two steps cost 100 + 200 and leave 700. That would still pay the third price of 300, so
    // the switch to an ad below comes from the step limit and not from a short balance.
    Profile().currency = 1000;
    Persistent::Save();
    StartMenu();
    SkillButton& panel = Panel();
    EXPECT_EQ(TextOf(panel.speedPrice), "100");
    EXPECT_EQ(TextOf(panel.speedProgressValue), "+0.1");
    EXPECT_EQ(panel.speedPriceType->sprite, panel.currencyType);

    Click(panel.speedButton, "speed");
    EXPECT_EQ(Profile().speedMultiply, 1);
    EXPECT_EQ(Profile().currency, 900);
    EXPECT_EQ(TextOf(panel.speedPrice), "200");
    EXPECT_EQ(TextOf(Screen().currency->value), "900") << "the balance display follows";
    EXPECT_NE(Stored().find("\"speedMultiply\":1"), std::string::npos);
    Click(panel.speedButton, "speed");
    EXPECT_EQ(Profile().speedMultiply, 2);
    EXPECT_EQ(Profile().currency, 700);
    EXPECT_EQ(TextOf(panel.speedPrice), Loc::Text("WATCH_AD")) << "two steps for currency per visit";
    EXPECT_EQ(panel.speedPriceType->sprite, panel.adType);
    EXPECT_EQ(TextOf(panel.foodPointPrice), "100") << "the other rows are their own";

    // The count is compared with this starting value, so ads shown earlier do not matter.
    const int shows = sdk->showCalls;
    Click(panel.speedButton, "speed");
    ASSERT_TRUE(RunUntil([&] { return Profile().speedMultiply == 3; }, 3)) << "the watched ad gives a step";
    EXPECT_EQ(sdk->showCalls, shows + 1);
    EXPECT_EQ(Profile().currency, 700) << "nothing charged for the ad step";
    EXPECT_FALSE(panel.speedButton->interactable);
    EXPECT_EQ(panel.speedPriceBG->color, panel.nonActivePrice);
    EXPECT_NE(Stored().find("\"speedMultiply\":3"), std::string::npos);

    // The next visit starts over.
    engine.LoadSceneNow("MainMenu");
    ASSERT_TRUE(RunUntil([this] { return Entry() && Entry()->InitCompleted(); }, 10));
    EXPECT_TRUE(Panel().speedButton->interactable);
    // Three steps are owned now, so the price is 100 * (3 + 1), and the 700 left covers it.
    EXPECT_EQ(TextOf(Panel().speedPrice), "400");
}

TEST_F(SkillsTest, AShortBalanceOffersTheAdAndAnUnwatchedAdGivesNothing) {
    Profile().currency = 50;
    Persistent::Save();
    StartMenu();
    SkillButton& panel = Panel();
    EXPECT_EQ(TextOf(panel.currencyPrice), Loc::Text("WATCH_AD"));
    EXPECT_EQ(panel.currencyPriceType->sprite, panel.adType);
    sdk->QueueShow(engine::ScriptedAdSdk::ClosedEarly(0.1));
    Click(panel.currencyButton, "currency");
    Frames(30);
    EXPECT_EQ(Profile().currencyMultiply, 0);
    EXPECT_EQ(Profile().currency, 50);
    EXPECT_TRUE(panel.currencyButton->interactable);
    Click(panel.currencyButton, "currency");
    ASSERT_TRUE(RunUntil([&] { return Profile().currencyMultiply == 1; }, 3));
    EXPECT_EQ(TextOf(panel.currencyProgressValue), "+10 %");
}

// A card that reads "Watch ad" shows an ad when pressed, and one that shows a price charges it,
// even when the balance changed since the cards were drawn (a reward paid elsewhere).
TEST_F(SkillsTest, ACardsLabelAndItsActionAgreeWhenTheBalanceChanges) {
    Profile().currency = 50;
    Persistent::Save();
    StartMenu();
    SkillButton& panel = Panel();
    ASSERT_EQ(TextOf(panel.speedPrice), Loc::Text("WATCH_AD"));
    Profile().currency = 5000;  // paid by something that does not redraw the cards
    Frames(1);
    EXPECT_EQ(TextOf(panel.speedPrice), "100") << "the card follows the balance";
    EXPECT_EQ(panel.speedPriceType->sprite, panel.currencyType);
    const int shows = sdk->showCalls;
    Click(panel.speedButton, "speed");
    EXPECT_EQ(Profile().currency, 4900) << "a card showing a price charges it";
    EXPECT_EQ(sdk->showCalls, shows);

    // Now the other way: the card reads a price, the balance drops behind its back, a press the
    // same frame shows the ad the card now reads instead of failing silently.
    Profile().currency = 10;
    Click(panel.foodPointButton, "food");
    EXPECT_EQ(sdk->showCalls, shows + 1) << "the short balance leads to the ad";
    EXPECT_EQ(Profile().currency, 10);
    EXPECT_EQ(TextOf(panel.foodPointPrice), Loc::Text("WATCH_AD"));
}

TEST_F(SkillsTest, ARowAtTheCapIsOffAndSaysSo) {
    Profile().foodPointMultiply = 20;
    // Plenty of money, so only the cap can turn the row off.
    Profile().currency = 100000;
    Persistent::Save();
    StartMenu();
    SkillButton& panel = Panel();
    EXPECT_FALSE(panel.foodPointButton->interactable);
    EXPECT_FALSE(panel.foodPointPriceBG->gameObject().activeSelf());
    EXPECT_EQ(TextOf(panel.feedNotice), Loc::Text("MAX_FOOD"));
    EXPECT_EQ(TextOf(panel.speedNotice), Loc::Text("BECOME_FASTER"));
    EXPECT_TRUE(panel.speedButton->interactable);
}

}  // namespace
