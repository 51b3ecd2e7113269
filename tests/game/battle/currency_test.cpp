// Currency by final place and the profile's end-of-round counters, on a round without a scene.
#include <gtest/gtest.h>

#include "engine/core/Core.h"
#include "engine/storage/KeyValueStore.h"
#include "game/avatar/CurrencyCoefficient.h"
#include "game/avatar/Move.h"
#include "game/battle/ClassicRound.h"
#include "game/profile/Persistent.h"
#include "game/profile/PlayerDataJson.h"
#include "tests/game/avatar/SlimeTestSupport.h"
#include "tests/support/Fixtures.h"

namespace {

using Zelvo::Avatar::Slime;

// Calls the pay and profile methods of a ClassicRound directly, on a bare game object with slimes
// built by hand. A test puts the skill in the profile, sets `round->player` and a place, makes one
// call and reads the result from the slime or the profile. Saves go to a memory store, which SetUp
// installs before it resets the profile. The bonus arithmetic is also tested alone, without the
// fixture.
class CurrencyTest : public testsupport::EngineTest {
protected:
    ClassicRound* round = nullptr;

    void SetUp() override {
        engine::Prefs::SetStore(std::make_unique<engine::MemoryStore>());
        Persistent::Reset();
        round = engine::GameObject::Create("ClassicRound")->AddComponent<ClassicRound>();
    }
    void TearDown() override {
        Persistent::Reset();
        engine::Prefs::SetStore(nullptr);
    }

    Slime* MakeSlime(const std::string& name, int place, int coefficient = 0) {
        Slime* s = slimetest::BuildBareSlime(name);
        // A coefficient of 0 adds no component at all, so those cases test a slime without one,
        // not a factor of zero.
        if (coefficient) s->gameObject().AddComponent<Zelvo::Avatar::CurrencyCoefficient>()->Coefficient = coefficient;
        s->Initialize(name, slimetest::FiveLevels());
        s->Place = place;
        return s;
    }

    // A seed after which the first bot draw (0..19) is `step`.
    static uint32_t SeedForStep(int step) {
        for (uint32_t seed = 1;; ++seed) {
            engine::Random::InitState(seed);
            if (engine::Random::Range(0, GameSettings::maxStep) == step) return seed;
        }
    }
};

TEST_F(CurrencyTest, EarnedCurrencyByPlaceSkillAndCoefficient) {
    struct Case {
        const char* name;
        int place;
        int skill;        // the player's currency skill
        int coefficient;  // on the player's avatar, 0: none
        bool bot;
        int botStep;
        int earned;
    };
    // Pay is the base for the place plus 5 % per step, times the player's coefficient. For the bot
    // with the coefficient that is 450 * 1.5 = 675, then 675 * 3 = 2025. Places past the table get
    // its last entry, and the last case shows that the player's skill does not raise a bot's pay.
    const Case cases[] = {
        {"first with full skill", 0, 20, 0, false, 0, 1000},
        {"beyond the table", 12, 0, 0, false, 0, 50},
        {"last entry", 9, 0, 0, false, 0, 50},
        {"517.5 rounds half up", 1, 3, 0, false, 0, 518},
        {"5 % of 400 pays 420, not a float's 419", 2, 1, 0, false, 0, 420},
        {"15 % of 400", 2, 3, 0, false, 0, 460},
        {"the player's coefficient", 0, 0, 3, false, 0, 1500},
        {"a bot paid with the player's coefficient", 1, 0, 3, true, 10, 2025},
        {"a bot without one", 4, 0, 0, true, 19, 585},
        {"a bot at step 0", 2, 20, 0, true, 0, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Persistent::PlayerData().currencyMultiply = c.skill;
        // In a bot case the coefficient sits on the player and the bot has none, which shows whose
        // coefficient is used.
        round->player = MakeSlime("Player", c.bot ? 0 : c.place, c.coefficient);
        Slime* paid = c.bot ? MakeSlime("Bot", c.place) : round->player;
        // Seeded after both slimes are built, so the next draw is the one made for the bot's pay.
        if (c.bot) engine::Random::InitState(SeedForStep(c.botStep));
        round->SetSlimeEarnedCurrency(*paid, round->currencyPerPlace);
        EXPECT_EQ(paid->EarnedCurrency, c.earned);
    }
}

TEST(CurrencyBonusTest, ExactWholeCoins) {
    using Zelvo::Avatar::CurrencyCoefficient;
    // Halves round up, and zero or negative steps leave the base unchanged. The last case doubles
    // 2000000000 to 4000000000, which does not fit 32 bits and is held at the largest int32_t.
    const struct {
        int32_t base, steps;
        int32_t paid;
    } cases[] = {
        {400, 1, 420},     {400, 20, 800},  {450, 3, 518},  {10, 1, 11} /* 10.5 up */, {0, 20, 0},
        {400, 0, 400},     {400, -3, 400},  {1, 19, 2} /* 1.95 */,
        {2000000000, 20, 2147483647} /* saturates */,
    };
    for (const auto& c : cases)
        EXPECT_EQ(CurrencyCoefficient::WithBonus(c.base, c.steps, GameSettings::currencyStep), c.paid)
            << c.base << " with " << c.steps << " steps";
}

TEST_F(CurrencyTest, ProfileCountersAfterARoundAndTheirSave) {
    struct Case {
        const char* name;
        int place;
        bool wasDead;
        int passed, first, podium;
    };
    // Passing depends on having stayed alive and the podium on the place: third place after a
    // death counts for the podium only, fourth place alive counts as passed only.
    const Case cases[] = {
        {"first, alive", 0, false, 1, 1, 1},
        {"third, eaten once", 2, true, 0, 0, 1},
        {"fourth", 3, false, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counters add up from round to round, so each case needs an empty store and a reset
        // profile to expect a count of 1.
        engine::Prefs::SetStore(std::make_unique<engine::MemoryStore>());
        Persistent::Reset();
        PlayerData& profile = Persistent::PlayerData();
        // Starting values other than zero tell adding from replacing: currency goes from 10 to 310
        // and distance from 5 to 17.5, while the kill count of 9 is replaced by 2.
        profile.currency = 10;
        profile.distance = 5;
        profile.gameplayTime = 100;
        profile.eatEnemyAtOnce = 9;
        Slime* player = slimetest::BuildBareSlime("Player");
        // MakeSlime adds no Move, but the distance of the round is read from it.
        player->gameObject().AddComponent<Zelvo::Avatar::Move>();
        player->Initialize("Player", slimetest::FiveLevels());
        player->Place = c.place;
        player->kills = 2;
        player->EarnedCurrency = 300;
        player->Move->DistanceTraveled = 12.5f;
        round->player = player;
        round->AddPointsToPlayerData(c.wasDead, 61.25f);

        EXPECT_EQ(profile.passedLevel, c.passed);
        EXPECT_EQ(profile.firstPlace, c.first);
        EXPECT_EQ(profile.firstSecondThirdPlace, c.podium);
        EXPECT_EQ(profile.justPassedfirstSecondThirdPlace, c.podium == 1);
        EXPECT_EQ(profile.playLevelCount, 1);
        EXPECT_FLOAT_EQ(profile.distance, 17.5f);
        EXPECT_EQ(profile.eatEnemyAtOnce, 2) << "the kills of this round replace the count";
        EXPECT_EQ(profile.currency, 310);
        EXPECT_FLOAT_EQ(profile.gameplayTime, 161.25f);

        // Saved: a fresh read of the store has the same record.
        auto reread = PlayerDataFromJson(engine::Prefs::GetString(Persistent::key));
        ASSERT_TRUE(reread.has_value());
        EXPECT_EQ(reread->currency, 310);
        EXPECT_EQ(reread->playLevelCount, 1);
        EXPECT_EQ(reread->firstPlace, c.first);
    }
}

}  // namespace
