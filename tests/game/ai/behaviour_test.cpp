// Personalities: wish ranges and rolls, dealing without repetition, the authored lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "engine/core/Core.h"
#include "engine/data/Fields.h"
#include "engine/data/DataError.h"
#include "engine/data/Validation.h"
#include "game/ai/AIBehavior.h"
#include "game/ai/BehaviorGiver.h"
#include "game/ai/EnemyBehavior.h"
#include "tests/support/Fixtures.h"

using Zelvo::Avatar::AI::AIBehavior;
using Zelvo::Avatar::AI::BehaviorGiver;
using Zelvo::Avatar::AI::ClassicEnemyBehaviour;
using Zelvo::Avatar::AI::DeathmatchAIBehavior;
using Zelvo::Avatar::AI::EnemyBehavior;
using Type = AIBehavior::Type;

namespace {

// Covers the bots' personalities: how a roll on the weights becomes a wish, how the givers deal
// records out of an asset's two lists, and how those lists are read from JSON and validated.
// Weights and Asset build records in code, so the range and dealing tests need no data file. A
// dealt record is recognised by its address inside the asset, which also shows that it is shared
// rather than copied. Expectations about frequencies or dealing order come after a seed of
// engine::Random, because the rolls and the dealing draw from it.
AIBehavior Weights(float a, float h, float c) {
    AIBehavior b;
    b.angree = a;
    b.hunger = h;
    b.curiosity = c;
    return b;
}

// Passes fixed rolls to GetWishBehavior, so no random number is involved and each boundary can be
// hit exactly. The first row also checks a roll below zero.
TEST(AIBehaviorTest, RangesAreLaidEndToEndAndARollOutsideThemIsHunger) {
    struct Case {
        float a, h, c;
        std::vector<std::pair<float, Type>> rolls;
        size_t rangeCount;
    };
    // Ranges include their lower end and exclude their upper one. Weights 1, 2, 0.5 give Angree 0
    // to 1, Hunger 1 to 3 and Curiosity 3 to 3.5, so a roll of 1 is already Hunger, and 3.5 lies
    // past the last range and falls back to Hunger.
    const Case cases[] = {
        {1,
         2,
         0.5f,
         {{0, Type::Angree},
          {0.999f, Type::Angree},
          {1, Type::Hunger},
          {2.999f, Type::Hunger},
          {3, Type::Curiosity},
          {3.49f, Type::Curiosity},
          {3.5f, Type::Hunger},
          {-0.1f, Type::Hunger}},
         3},
        {0, 2, 0.5f, {{0, Type::Hunger}, {1.99f, Type::Hunger}, {2, Type::Curiosity}, {2.5f, Type::Hunger}}, 2},
        {0, 0, 0, {{0, Type::Hunger}, {1, Type::Hunger}}, 0},
        {2, 0, 0, {{0, Type::Angree}, {1.9f, Type::Angree}, {2, Type::Hunger}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "weights " << c.a << ", " << c.h << ", " << c.c);
        AIBehavior b = Weights(c.a, c.h, c.c);
        EXPECT_FLOAT_EQ(b.MaxValue(), c.a + c.h + c.c);
        for (const auto& [value, wish] : c.rolls)
            EXPECT_EQ(b.GetWishBehavior(value), wish)
                << "roll " << value << " gave " << TypeName(b.GetWishBehavior(value));
        // A zero weight leaves no empty range behind: 0, 2, 0.5 gives two ranges, with Hunger now
        // starting at 0, and all zeros give none.
        EXPECT_EQ(b.behaviorRanges().size(), c.rangeCount);
    }
    AIBehavior b = Weights(1, 2, 0.5f);
    const auto& r = b.behaviorRanges();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].Type, Type::Angree);
    EXPECT_FLOAT_EQ(r[0].Min, 0);
    EXPECT_FLOAT_EQ(r[0].Max, 1);
    EXPECT_EQ(r[1].Type, Type::Hunger);
    EXPECT_FLOAT_EQ(r[1].Max, 3);
    EXPECT_EQ(r[2].Type, Type::Curiosity);
    EXPECT_FLOAT_EQ(r[2].Min, 3);
    EXPECT_FLOAT_EQ(r[2].Max, 3.5f);
}

TEST(AIBehaviorTest, RollsFollowTheWeightsAndAZeroWeightNeverComesUp) {
    engine::Random::InitState(11);
    AIBehavior b = Weights(1, 2, 0.5f);
    std::map<Type, int> counts;
    const int n = 7000;
    for (int i = 0; i < n; ++i) ++counts[b.GetWishBehavior()];
    // The weights sum to 3.5, so 7000 rolls should give about 2000, 4000 and 1000. The tolerance
    // is 210 rolls either way.
    EXPECT_NEAR(counts[Type::Angree], n / 3.5, n * 0.03);
    EXPECT_NEAR(counts[Type::Hunger], n * 2 / 3.5, n * 0.03);
    EXPECT_NEAR(counts[Type::Curiosity], n * 0.5 / 3.5, n * 0.03);

    AIBehavior calm = Weights(0, 2, 0.5f);
    // With no ranges at all, every roll lands outside them, so Hunger here comes from the fallback
    // and not from a weight.
    AIBehavior none = Weights(0, 0, 0);
    for (int i = 0; i < 2000; ++i) {
        EXPECT_NE(calm.GetWishBehavior(), Type::Angree);
        EXPECT_EQ(none.GetWishBehavior(), Type::Hunger);
    }
}

// Records within a list differ in one weight: classic record i has angree i, deathmatch record i
// has hunger i. Tests keep pointers into these vectors, so nothing may be added to the lists once
// the asset is in use.
std::shared_ptr<EnemyBehavior> Asset(int classic, int deathmatch) {
    auto asset = std::make_shared<EnemyBehavior>();
    for (int i = 0; i < classic; ++i) asset->classic.push_back(Weights(static_cast<float>(i), 1, 0));
    for (int i = 0; i < deathmatch; ++i) asset->deathmatch.push_back(Weights(9, static_cast<float>(i), 0));
    return asset;
}

// Five deals from three records cross one refill of the pool, and twelve seeds keep the result
// from depending on one lucky order.
TEST(BehaviorGiverTest, EveryRecordIsDealtOnceBeforeAnyIsDealtAgain) {
    auto asset = Asset(3, 2);
    std::set<std::vector<const AIBehavior*>> orders;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        engine::Random::InitState(seed);
        ClassicEnemyBehaviour giver(asset);
        EXPECT_EQ(giver.necessary().size(), 3u);
        std::vector<const AIBehavior*> dealt;
        for (int bot = 0; bot < 5; ++bot) dealt.push_back(giver.GetBehavior().get());
        // The first three are the three records; the pool is then refilled for bots four and five.
        std::set<const AIBehavior*> first(dealt.begin(), dealt.begin() + 3);
        EXPECT_EQ(first, std::set<const AIBehavior*>({&asset->classic[0], &asset->classic[1], &asset->classic[2]}));
        // Both come from the refilled pool, which does not give out a record twice before it runs
        // empty.
        EXPECT_NE(dealt[3], dealt[4]);
        // Three deals empty the pool; the refill brings back three and bots four and five take
        // two, leaving one. That one was dealt only in the first round, hence the count of 1
        // below.
        EXPECT_EQ(giver.pool().size(), 1u);
        EXPECT_EQ(std::count(dealt.begin(), dealt.end(), giver.pool()[0]), 1);
        orders.insert(std::vector<const AIBehavior*>(dealt.begin(), dealt.begin() + 3));
    }
    // Three records can be dealt in six orders; twelve seeds must produce at least three of them.
    EXPECT_GT(orders.size(), 2u) << "the order of dealing is random";

    // The same seed deals the same order; the deathmatch giver deals its own list.
    engine::Random::InitState(5);
    ClassicEnemyBehaviour a(asset);
    std::vector<AIBehavior*> firstRun;
    for (int i = 0; i < 6; ++i) firstRun.push_back(a.GetBehavior().get());
    // Seeding again just before the second giver is built puts the generator back where the first
    // one started. Six deals cover two full rounds, so the refill has to repeat as well.
    engine::Random::InitState(5);
    ClassicEnemyBehaviour b(asset);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b.GetBehavior().get(), firstRun[static_cast<size_t>(i)]);
    DeathmatchAIBehavior dm(asset);
    const AIBehavior* fromDeathmatch = dm.GetBehavior().get();
    // Either record is accepted, because only the choice of list matters here and not the order.
    EXPECT_TRUE(fromDeathmatch == &asset->deathmatch[0] || fromDeathmatch == &asset->deathmatch[1]);
}

TEST(BehaviorGiverTest, DealtBehavioursKeepTheAssetAliveAndAnEmptyListIsAnError) {
    std::shared_ptr<AIBehavior> dealt;
    {
        // The asset and the giver go out of scope with this block, leaving the dealt pointer as
        // the only owner in the test. If it did not keep the asset alive, reading Hunger below
        // would touch freed memory.
        auto asset = Asset(1, 0);
        ClassicEnemyBehaviour giver(asset);
        dealt = giver.GetBehavior();
    }
    EXPECT_FLOAT_EQ(dealt->Hunger(), 1);

    // An empty list is accepted at construction and throws on the first deal, while a null asset
    // throws in the constructor.
    DeathmatchAIBehavior empty(Asset(2, 0));
    EXPECT_THROW(empty.GetBehavior(), std::logic_error);
    EXPECT_THROW(ClassicEnemyBehaviour(nullptr), std::logic_error);
}

// Left-out weights take the defaults 1, 2 and 0.5. The second classic record therefore sums to 1 +
// 0 + 1 = 2, and the empty deathmatch record to 3.5. An explicit zero is kept and not replaced by
// the default.
TEST(EnemyBehaviorTest, ReadsBothListsWithDefaultsAndRejectsBadWeights) {
    auto asset = EnemyBehavior::FromJson(engine::Json::parse(R"({
        "classic": [ { "angree": 3 }, { "hunger": 0, "curiosity": 1 } ],
        "deathmatch": [ {} ] })"),
                                         "tables/EnemyBehavior.json");
    ASSERT_EQ(asset->Classic().size(), 2u);
    EXPECT_FLOAT_EQ(asset->classic[0].Angree(), 3);
    EXPECT_FLOAT_EQ(asset->classic[0].Hunger(), 2);
    EXPECT_FLOAT_EQ(asset->classic[0].Curiosity(), 0.5f);
    EXPECT_FLOAT_EQ(asset->classic[1].MaxValue(), 2);
    ASSERT_EQ(asset->Deathmatch().size(), 1u);
    EXPECT_FLOAT_EQ(asset->deathmatch[0].MaxValue(), 3.5f);

    try {
        EnemyBehavior::FromJson(engine::Json::parse(R"({ "classic": [ {}, { "hunger": -1 } ] })"), "tables/Bad.json");
        FAIL() << "a negative weight was accepted";
    } catch (const engine::DataError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("tables/Bad.json"), std::string::npos) << what;
        // The error names the file and the place as a path with indices from zero, so the second
        // record is /classic/1.
        EXPECT_NE(what.find("/classic/1/hunger"), std::string::npos) << what;
    }
    // An unknown key is an error, so a misspelt weight cannot silently fall back to its default.
    EXPECT_THROW(EnemyBehavior::FromJson(engine::Json::parse(R"({ "classic": [ { "anger": 1 } ] })"), "x.json"),
                 engine::DataError);
}

}  // namespace

namespace {

// The battle scenes' table: it loads, every bot of a battle gets one of its classic records, and
// the data validator reports a broken copy with the file and the place of the fault.
TEST(EnemyBehaviorTable, TheShippedTableLoadsAndABrokenOneIsReported) {
    auto shipped = EnemyBehavior::Load("tables/EnemyBehavior");
    ASSERT_GE(shipped->Classic().size(), 2u) << "bots of one battle differ";
    for (AIBehavior& b : shipped->classic) {
        EXPECT_GT(b.Hunger(), 0) << "every bot eats";
        EXPECT_GT(b.MaxValue(), 0);
    }
    engine::ReadContext scene;
    scene.file = "scenes/X.json";
    std::shared_ptr<EnemyBehavior> field;
    // Reads the table the way a scene field does, from a string holding its path. Bots' records
    // live in the asset, so a separate object per read keeps battles from sharing them.
    engine::FieldIO<std::shared_ptr<EnemyBehavior>>::Read(engine::Json("tables/EnemyBehavior"), field, scene);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->Classic().size(), shipped->Classic().size());
    EXPECT_NE(field, shipped) << "a fresh copy per battle";

    testsupport::TempDir dir;
    dir.Write("layers.json", R"({"layers": {"Default": 0}})");
    // An empty classic list and a missing one are reported at the same place. The third entry has
    // no deathmatch list, yet only its bad weight is expected.
    const std::pair<const char*, const char*> broken[] = {
        {R"({"classic": [], "deathmatch": [{}]})", "/classic"},
        {R"({"deathmatch": [{}]})", "/classic"},
        {R"({"classic": [{"curiosity": -0.5}]})", "/classic/0/curiosity"},
        {R"({"classic": [{}], "deathmatch": [{"angree": "lots"}]})", "/deathmatch/0/angree"},
    };
    for (const auto& [text, path] : broken) {
        SCOPED_TRACE(text);
        dir.Write("tables/EnemyBehavior.json", text);
        const std::vector<std::string> errors = engine::ValidateDataTree(dir.path());
        // Exactly one error: the rest of the small tree must validate, and one fault must not be
        // reported twice.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("tables/EnemyBehavior.json"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(path), std::string::npos) << errors[0];
    }
    dir.Write("tables/EnemyBehavior.json", R"({"classic": [{"angree": 0, "hunger": 0, "curiosity": 0}]})");
    EXPECT_TRUE(engine::ValidateDataTree(dir.path()).empty()) << "all-zero weights are allowed (always hungry)";
}

}  // namespace
