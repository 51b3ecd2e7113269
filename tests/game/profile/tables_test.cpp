/*
 * Checks the level and avatar tables: lookups on small hand-made data, the shipped JSON files, and
 * the errors for malformed input. Level tests read sizes, point totals and feed points from rows
 * indexed by level, including levels outside the table. Avatar tests write templates to a
 * temporary data root, then create objects from them by id, all together or at random. Both
 * parsers are held to the same rule: bad data throws a DataError whose JSON path points to the
 * faulty place.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/core/Random.h"
#include "engine/data/Fields.h"
#include "engine/data/DataError.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneLoader.h"
#include "game/profile/SlimeCollection.h"
#include "game/profile/SlimeProgress.h"
#include "tests/support/Fixtures.h"

namespace {

// Row order is size, needed points, feed points. The three columns grow differently, so a lookup
// that reads the wrong column gives a wrong number.
SlimeProgress ThreeRows() {
    SlimeProgress p;
    p.sizeAndPoints = {{1.0f, 10, 2}, {4.0f, 20, 4}, {9.0f, 40, 8}};
    return p;
}

// Levels start at 1 and lower ones use the first row. Past the table the size is the last one plus
// 3 per extra level: level 10 gives 9 + 7 * 3 = 30. The point total for a level adds the rows
// before it, so level 3 needs 10 + 20 = 30. The last row's 40 is never added, and the total stays
// at 30 from there on.
TEST(SlimeProgressTable, Lookups) {
    const SlimeProgress p = ThreeRows();
    EXPECT_EQ(p.maxLevel(), 3);
    // From the last level on, sizes keep growing by 3 per level.
    const std::pair<int, float> sizes[] = {{-1, 1.0f}, {0, 1.0f}, {1, 1.0f}, {2, 4.0f},
                                           {3, 9.0f},  {4, 12.0f}, {5, 15.0f}, {10, 30.0f}};
    for (const auto& [level, size] : sizes) EXPECT_FLOAT_EQ(p.GetSizeByLevel(level), size) << level;
    const std::pair<int, int> points[] = {{-3, 0}, {0, 0}, {1, 0}, {2, 10}, {3, 30}, {9, 30}};
    for (const auto& [level, total] : points) EXPECT_EQ(p.GetAllPointToLevel(level), total) << level;
    const std::pair<int, int> feeds[] = {{0, 2}, {1, 2}, {2, 4}, {3, 8}, {9, 8}};
    for (const auto& [level, feed] : feeds) EXPECT_EQ(p.GetFeedPointByLevel(level), feed) << level;
}

// The only row is also the last, so its 5 points count for no level and every total is 0. Size
// still grows past it: 2 + 3 = 5 at level 2.
TEST(SlimeProgressTable, SingleRowTable) {
    SlimeProgress p;
    p.sizeAndPoints = {{2.0f, 5, 1}};
    EXPECT_FLOAT_EQ(p.GetSizeByLevel(1), 2.0f);
    EXPECT_FLOAT_EQ(p.GetSizeByLevel(2), 5.0f);
    EXPECT_EQ(p.GetAllPointToLevel(1), 0);
    EXPECT_EQ(p.GetAllPointToLevel(4), 0);
}

TEST(SlimeProgressTable, ShippedTablesLoadAndGrow) {
    for (const char* resource : {"tables/SlimeProgressPlayer", "tables/SlimeProgressEnemy"}) {
        SCOPED_TRACE(resource);
        auto table = SlimeProgress::Load(resource);
        ASSERT_TRUE(table);
        ASSERT_GE(table->maxLevel(), 2);
        // Runs three levels past the table to cover the join between the last row and the computed
        // sizes. Sizes must rise strictly, but totals may stay equal because they are flat after
        // the last level.
        for (int level = 2; level <= table->maxLevel() + 3; ++level) {
            EXPECT_GT(table->GetSizeByLevel(level), table->GetSizeByLevel(level - 1)) << level;
            EXPECT_GE(table->GetAllPointToLevel(level + 1), table->GetAllPointToLevel(level));
        }
    }
}

// A scene stores the table as a path string. Comparing pointers, not contents, proves that the
// scene field and a direct Load() share one object.
TEST(SlimeProgressTable, SceneFieldNamesTheTable) {
    std::shared_ptr<const SlimeProgress> table;
    engine::ReadContext ctx;
    ctx.file = "scenes/X.json";
    ctx.path = "/objects/0/components/0/slimeProgress";
    using IO = engine::FieldIO<std::shared_ptr<const SlimeProgress>>;
    IO::Read(engine::Json("tables/SlimeProgressPlayer"), table, ctx);
    EXPECT_EQ(table, SlimeProgress::Load("tables/SlimeProgressPlayer")) << "one shared table";
    try {
        IO::Read(engine::Json(5), table, ctx);
        ADD_FAILURE() << "a number is not a table path";
    } catch (const engine::DataError& e) {
        // The error carries the path of the scene field being read, so it leads to the component
        // with the bad value.
        EXPECT_EQ(e.jsonPath, ctx.path);
    }
    EXPECT_THROW(IO::Read(engine::Json("tables/NoSuchTable"), table, ctx), engine::DataError);
}

// Sizes must be above 0 and rise from row to row, so an equal second size is reported at row 1.
// Needed points must be above 0, while feed points only may not be negative. Unknown keys are
// errors here, unlike in a player profile. A missing list is reported at the parent, "/", but an
// empty one at its own path.
TEST(SlimeProgressTable, BadTablesAreNamedErrors) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"sizeAndPoints": []})", "/sizeAndPoints"},
        {R"({})", "/"},
        {R"({"sizeAndPoints": [{"size": 1, "neededPoint": 5, "feedPoint": 1}, {"size": 1, "neededPoint": 5, "feedPoint": 1}]})",
         "/sizeAndPoints/1/size"},
        {R"({"sizeAndPoints": [{"size": 0, "neededPoint": 5, "feedPoint": 1}]})", "/sizeAndPoints/0/size"},
        {R"({"sizeAndPoints": [{"size": 1, "neededPoint": 0, "feedPoint": 1}]})", "/sizeAndPoints/0/neededPoint"},
        {R"({"sizeAndPoints": [{"size": 1, "neededPoint": 3, "feedPoint": -1}]})", "/sizeAndPoints/0/feedPoint"},
        {R"({"sizeAndPoints": [{"size": "big", "neededPoint": 3, "feedPoint": 1}]})", "/sizeAndPoints/0/size"},
        {R"({"sizeAndPoints": [{"size": 1, "neededPoint": 3, "feedPoint": 1, "colour": 2}]})", "/sizeAndPoints/0/colour"},
    };
    for (const auto& [text, path] : cases) {
        SCOPED_TRACE(text);
        try {
            SlimeProgress::FromJson(engine::Json::parse(text), "tables/X.json");
            ADD_FAILURE() << "accepted";
        } catch (const engine::DataError& e) {
            EXPECT_EQ(e.file, "tables/X.json");
            EXPECT_EQ(e.jsonPath, path) << e.what();
        }
    }
}

// A data root with three small avatar templates.
class CollectionTest : public testsupport::EngineTest {
protected:
    // The root and the loader cache are global, so the old root is remembered and the cache is
    // cleared after the switch; templates loaded under another root must not answer for these
    // paths.
    void SetUp() override {
        previousRoot = engine::Resources::Root();
        dir.Write("templates/avatars/A_B_C.json", R"({"name": "A_B_C"})");
        dir.Write("templates/avatars/Plain.json", R"({"name": "Plain"})");
        dir.Write("templates/avatars/Slime_Mint.json", R"({"name": "Slime_Mint"})");
        engine::Resources::SetRoot(dir.path());
        engine::DataLoader::ClearCache();
    }
    // Runs before the dir member is destroyed, so the root no longer points to the temporary
    // folder when that goes away.
    void TearDown() override {
        engine::DataLoader::ClearCache();
        engine::Resources::SetRoot(previousRoot);
    }

    // Ids are deliberately out of order (7, 3, 12), so an id lookup cannot pass by using the
    // index, and FirstID() must search for the smallest.
    static SlimeCollection Make() {
        SlimeCollection c;
        c.avatarAndCosts.resize(3);
        c.avatarAndCosts[0].slime = engine::Template("templates/avatars/A_B_C");
        c.avatarAndCosts[0].AvatarID = 7;
        c.avatarAndCosts[1].slime = engine::Template("templates/avatars/Plain");
        c.avatarAndCosts[1].AvatarID = 3;
        c.avatarAndCosts[2].slime = engine::Template("templates/avatars/Slime_Mint");
        c.avatarAndCosts[2].AvatarID = 12;
        return c;
    }

    testsupport::TempDir dir;
    std::filesystem::path previousRoot;
};

// A skin name is the part after the last underscore: A_B_C gives C, and a name without one is used
// whole. An unknown id gives a fixed word, and an empty collection gives 99999 as its first id.
TEST_F(CollectionTest, IdsAndSkinNames) {
    const SlimeCollection c = Make();
    EXPECT_EQ(c.FirstID(), 3);
    EXPECT_EQ(c.SkinsAmount(), 3);
    EXPECT_EQ(SlimeCollection().FirstID(), 99999);
    EXPECT_EQ(c.SkinName(7), "C");
    EXPECT_EQ(c.SkinName(3), "Plain");
    EXPECT_EQ(c.SkinName(12), "Mint");
    EXPECT_EQ(c.SkinName(5), "unexisted");
}

TEST_F(CollectionTest, CreatesInstancesFromTemplates) {
    const SlimeCollection c = Make();
    engine::GameObject* mint = c.CreateSlimeWithID(12);
    ASSERT_NE(mint, nullptr);
    EXPECT_EQ(mint->name, "Slime_Mint");
    // An unknown id yields null, so callers have to check the result.
    EXPECT_EQ(c.CreateSlimeWithID(4), nullptr);

    auto all = c.CreateAllSlimes();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->name, "A_B_C");
    EXPECT_EQ(all[1]->name, "Plain");
    EXPECT_EQ(all[2]->name, "Slime_Mint");
    EXPECT_NE(all[2], mint) << "a new instance each time";

    // The fixed seed makes the draws repeatable. The set keeps distinct names only, so its size
    // reaches 3 once each template has come up at least once in the 60 draws.
    engine::Random::InitState(42);
    std::set<std::string> seen;
    for (int i = 0; i < 60; ++i) seen.insert(c.CreateRandomSlime()->name);
    EXPECT_EQ(seen.size(), 3u) << "every entry can be drawn";
}

// Guards the balance of the shipped data, so editing the table can break it without any code
// change. It needs exactly two avatars of cost none and one for each of the five goals listed
// below.
TEST(SlimeCollectionData, ShippedCollectionCoversEveryCostType) {
    auto c = SlimeCollection::Load("tables/SlimeCollection");
    ASSERT_TRUE(c);
    EXPECT_GE(c->SkinsAmount(), 16);
    std::map<CostType, int> perType;
    // Starting from 0 also requires the first currency price to be positive. Avatars with other
    // costs are left out of the comparison and may stand between priced ones.
    int lastPrice = 0;
    for (const AvatarAndCost& a : c->avatarAndCosts) {
        ++perType[a.cost];
        if (a.cost == CostType::Currency) {
            EXPECT_GT(a.value, lastPrice) << "prices rise along the collection";
            lastPrice = a.value;
        }
        if (a.availableByEvent) {
            EXPECT_NE(a.cost, CostType::none) << "event avatars are not free from the start";
        }
    }
    EXPECT_EQ(perType[CostType::none], 2);
    for (CostType t : {CostType::FirstPlace, CostType::PassedLevel, CostType::DistanceTraveled, CostType::EatBuilding,
                       CostType::EatEnemyAtOnce})
        EXPECT_EQ(perType[t], 1) << static_cast<int>(t);
    EXPECT_GE(perType[CostType::Currency], 3);
    EXPECT_GE(perType[CostType::Reward], 2);
    EXPECT_GE(std::count_if(c->avatarAndCosts.begin(), c->avatarAndCosts.end(),
                            [](const AvatarAndCost& a) { return a.availableByEvent; }),
              3);
}

// A repeated id is reported at the second entry that uses it. An entry may leave out its cost, but
// one that costs Currency must have a value. In the last case no single field is at fault, so the
// error names the whole list.
TEST(SlimeCollectionData, BadCollectionsAreNamedErrors) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"avatarAndCosts": [{"slime": "t/a", "AvatarID": 1}, {"slime": "t/b", "AvatarID": 1}]})",
         "/avatarAndCosts/1/AvatarID"},
        {R"({"avatarAndCosts": [{"slime": "t/a"}]})", "/avatarAndCosts/0/AvatarID"},
        {R"({"avatarAndCosts": [{"slime": "t/a", "AvatarID": 1, "cost": 7, "value": 2}]})", "/avatarAndCosts/0/cost"},
        {R"({"avatarAndCosts": [{"slime": "t/a", "AvatarID": 1, "cost": "Gold", "value": 2}]})", "/avatarAndCosts/0/cost"},
        {R"({"avatarAndCosts": [{"slime": "t/a", "AvatarID": 1}, {"slime": "t/b", "AvatarID": 2, "cost": "Currency"}]})",
         "/avatarAndCosts/1/value"},
        {R"({"avatarAndCosts": [{"AvatarID": 1}]})", "/avatarAndCosts/0/slime"},
        {R"({"avatarAndCosts": [{"slime": "t/a", "AvatarID": 1, "cost": "Reward", "value": 1}]})", "/avatarAndCosts"},
    };
    for (const auto& [text, path] : cases) {
        SCOPED_TRACE(text);
        try {
            SlimeCollection::FromJson(engine::Json::parse(text), "tables/C.json");
            ADD_FAILURE() << "accepted";
        } catch (const engine::DataError& e) {
            EXPECT_EQ(e.jsonPath, path) << e.what();
        }
    }
}

}  // namespace
