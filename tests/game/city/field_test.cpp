// The battlefield grid: border and chunk mapping, bucketing at set-up, the bots' food queries and
// how chunks keep up when foods leave play.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "engine/data/DataError.h"
#include "engine/data/SceneLoader.h"
#include "engine/physics/Collider.h"
#include "game/city/Chunk.h"
#include "game/city/Field.h"
#include "game/city/FoodStuff.h"
#include "tests/support/Fixtures.h"

using engine::Vector3;

namespace {

// A food of a fixed eaten size that leaves play like static food does (ChunkLeft, deactivate).
class SizedFood : public Food {
public:
    // The eaten size that queries compare with their limit. Tests pick it to put a food just
    // under, on or above that limit.
    float size = 1;
    void LogicUpdate() override {}
    void LogicFixedUpdate() override {}
    bool FoodEaten() override { return true; }
    void Digestion() override {}
    float EatPoint() override { return 1; }
    // Raises ChunkLeft before deactivating, so the chunk drops the food while it is still active.
    // Without the raise the chunk would go on listing it, since queries do not look at the active
    // flag.
    void Die() override {
        ChunkLeft.Raise(*this);
        gameObject().SetActive(false);
    }
    float GetEatenSize() override { return size; }
};

// Starts each test with a fresh field of 40 by 40 chunks, 10 units wide, which spans -200 to 200
// on x and z. Tests that need other sizes build a second field next to it.
class FieldTest : public testsupport::EngineTest {
protected:
    Field* field = nullptr;

    void SetUp() override { field = MakeField(10, 40); }

    // The sizes have to be set before Create, which derives the border and the chunk array from
    // them.
    Field* MakeField(float chunkSize, int sideChunks) {
        auto* f = engine::GameObject::Create("Entry")->AddComponent<Field>();
        f->chunkSize = chunkSize;
        f->sideChunks = sideChunks;
        f->Create();
        return f;
    }

    // The food is positioned and sized before Initialize. It is in no chunk yet; a test lists it
    // through SetChunk.
    SizedFood* Put(const std::string& name, float size, const Vector3& at) {
        engine::GameObject* o = engine::GameObject::Create(name);
        o->transform().SetPosition(at);
        auto* f = o->AddComponent<SizedFood>();
        f->size = size;
        f->Initialize();
        return f;
    }

    // Builds the kind of food that FillChunks takes. The collider goes on before the food
    // component, so it is already there when Initialize runs.
    FoodStuff* Stuff(const char* name, const Vector3& at) {
        engine::GameObject* o = engine::GameObject::Create(name);
        o->transform().SetPosition(at);
        o->AddComponent<engine::BoxCollider>()->SetSize(Vector3(1, 1, 1));
        auto* f = o->AddComponent<FoodStuff>();
        f->Initialize();
        return f;
    }

    // A food listed straight into chunk (x, z) of `f`.
    SizedFood* PutInto(Field& f, int x, int z, float size) {
        // The position stays at the origin whatever the chunk, because membership comes from
        // SetChunk and not from where the food stands.
        SizedFood* food = Put("Food" + std::to_string(x) + "_" + std::to_string(z), size, Vector3::zero());
        food->SetChunk(&f.GetChunk(x, z));
        return food;
    }

    // Works out the element independently of the field's own lookups, so they can be checked
    // against it. Columns lie one after the other: (20, 20) is 20 * 40 + 20 = 820. There is no
    // bounds check, so x and z must lie inside the grid.
    Chunk* ChunkAt(int x, int z) { return &field->chunks[static_cast<size_t>(x * field->sideChunks + z)]; }
};

// Gives the expected answers a vector type, so EXPECT_EQ compares the food pointers and their
// order too.
std::vector<Food*> Foods(std::initializer_list<Food*> list) { return list; }

TEST_F(FieldTest, CreateCentresTheBorderAndBuildsTheGrid) {
    // The grid is 10 * 40 = 400 wide and centred on the origin, which puts the edges at 200 either
    // side. The vector holds the lower x and z first, then the upper ones.
    EXPECT_EQ(field->border(), engine::Vector4(-200, -200, 200, 200));
    EXPECT_EQ(field->chunks.size(), 1600u);
    Field* small = MakeField(2.5f, 4);
    EXPECT_EQ(small->border(), engine::Vector4(-5, -5, 5, 5));
    EXPECT_EQ(small->chunks.size(), 16u);
    // Column times side length plus row: 3 * 4 + 1 = 13.
    EXPECT_EQ(small->GetChunkIndx(3, 1), 13);
    EXPECT_EQ(small->GetChunkIndx(Vector2Int(3, 1)), 13);
}

TEST_F(FieldTest, PositionsMapToChunksWithTheBorderInsideAndTheMaxBorderClamped) {
    struct Case {
        Vector3 position;
        bool inside;
        int column, row;
    };
    // NaN fails ordinary comparisons, so a position holding it has to count as outside, and the
    // index form still has to give a valid column, here 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The column is the distance from the lower border divided by the chunk size, rounded down: x
    // = 199.9 gives 399.9 / 10, so 39, and z = 0 gives 20. Height plays no part, as the y values
    // of 3 and -7 show.
    const Case cases[] = {
        {Vector3(-200, 3, -200), true, 0, 0},
        {Vector3(199.9f, 0, 0), true, 39, 20},
        {Vector3(200, -7, 200), true, 39, 39},   // on the max border: clamped into the last chunk
        {Vector3(-195, 0, 5), true, 0, 20},
        {Vector3(-190, 0, -180.5f), true, 1, 1},
        {Vector3(200.1f, 0, 0), false, 39, 20},  // outside; the index form still clamps
        {Vector3(0, 0, -200.1f), false, 20, 0},
        {Vector3(-500, 0, 500), false, 0, 39},
        {Vector3(nan, 0, 0), false, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position.x << ", " << c.position.z);
        // The pointer form answers null outside the border, while the index form below is expected
        // to clamp, so both are checked for the same position.
        EXPECT_EQ(field->GetChunk(c.position), c.inside ? ChunkAt(c.column, c.row) : nullptr);
        EXPECT_EQ(field->GetChunkIndx(c.position), Vector2Int(c.column, c.row));
    }
}

TEST_F(FieldTest, FillChunksBucketsInOrderLeavesOutsidersOutAndCopiesTheBorder) {
    FoodStuff* a = Stuff("A", Vector3(-195, 0, -195));
    FoodStuff* b = Stuff("B", Vector3(-191, 4, -199));  // same chunk (0, 0)
    FoodStuff* gone = Stuff("Gone", Vector3(-192, 0, -192));
    FoodStuff* outside = Stuff("Outside", Vector3(0, 0, 300));
    FoodStuff* c = Stuff("C", Vector3(5, 0, 5));
    // The list holds references, and one food is destroyed after it was listed. FillChunks
    // therefore meets an entry that reads as null and must pass over it without disturbing the
    // order of the others.
    std::vector<engine::Ref<FoodStuff>> list{a, b, gone, outside, c};
    engine::DestroyImmediate(&gone->gameObject());
    field->FillChunks(list);

    EXPECT_EQ(ChunkAt(0, 0)->GetFoodLess(10), Foods({a, b}));
    EXPECT_EQ(a->myChunk, ChunkAt(0, 0));
    // (5 + 200) / 10 = 20.5, so both column and row are 20.
    EXPECT_EQ(c->myChunk, ChunkAt(20, 20));
    EXPECT_EQ(outside->myChunk, nullptr) << "a food outside the border stays in no chunk";
    // The border is handed to the outsider as well, although it gets no chunk.
    for (FoodStuff* f : {a, b, outside, c}) EXPECT_EQ(f->fieldBorder, field->border());
    // Bucketing happens once: a food that moves later stays in its set-up chunk.
    a->transform().SetPosition(Vector3(100, 0, 100));
    EXPECT_EQ(ChunkAt(0, 0)->GetFoodLess(10), Foods({a, b}));
    // The plain-pointer form does the same.
    FoodStuff* d = Stuff("D", Vector3(-199, 0, -199));
    // A second fill adds to what the chunks already hold: D comes after A and B.
    field->FillChunks(std::vector<FoodStuff*>{d});
    EXPECT_EQ(ChunkAt(0, 0)->GetFoodLess(10), Foods({a, b, d}));
}

TEST_F(FieldTest, GetFoodLessFiltersBySizeInListOrderAndClampsIndices) {
    // Column 0, row 39 is a corner, so clamping can be tested on both axes with one chunk. The
    // sizes are listed out of order to show that answers follow the list and are not sorted.
    SizedFood* big = PutInto(*field, 0, 39, 5);
    SizedFood* small = PutInto(*field, 0, 39, 1);
    SizedFood* exact = PutInto(*field, 0, 39, 2);
    PutInto(*field, 1, 39, 0.5f);  // next column: never in the corner's answers

    // x = -199 falls in column 0 and z = 199 in row 39. The limit is inclusive, so the food of
    // size exactly 2 is returned.
    EXPECT_EQ(field->GetFoodLess(2, Vector3(-199, 0, 199)), Foods({small, exact})) << "<= the limit";
    EXPECT_EQ(field->GetFoodLess(0.9f, Vector3(-199, 0, 199)), Foods({}));
    // A position outside gives an empty answer, whereas the index form would clamp row 40 back to
    // 39.
    EXPECT_EQ(field->GetFoodLess(10, Vector3(-199, 0, 201)), Foods({})) << "outside the border";
    // Index form: clamped into the grid, so the edge neighbourhood repeats the corner chunk.
    EXPECT_EQ(field->GetFoodLess(10, Vector2Int(-1, 40)), Foods({big, small, exact}));
    EXPECT_EQ(field->GetFoodLess(2, Vector2Int(-5, 39)), Foods({small, exact}));
    // Without the copy, both sides of the next comparison would be the same list and it could not
    // fail.
    const std::vector<Food*> corner = field->GetFoodLess(2, Vector2Int(0, 39));  // a copy: the list is reused
    EXPECT_EQ(corner, field->GetFoodLess(2, Vector2Int(0, 1000)));
    // One list, refilled by every query: the earlier answer is replaced, not added to.
    const std::vector<Food*>& first = field->GetFoodLess(10, Vector2Int(0, 39));
    // This call also changes what `first` refers to, which is why callers must copy an answer they
    // want to keep.
    const std::vector<Food*>& second = field->GetFoodLess(0.9f, Vector2Int(0, 39));
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second, Foods({}));
    // The chunk's own queries.
    EXPECT_EQ(ChunkAt(0, 39)->GetFirstFoodLess(2), small);
    // The smallest food in the chunk has size 1, so a limit of 0.1 finds none.
    EXPECT_EQ(ChunkAt(0, 39)->GetFirstFoodLess(0.1f), nullptr);
    EXPECT_EQ(ChunkAt(5, 5)->GetFirstFoodLess(100), nullptr) << "empty chunk";
}

TEST_F(FieldTest, QueriesIgnoreEatersAndActiveFlagsUntilTheFoodLeavesItsChunk) {
    SizedFood* a = PutInto(*field, 3, 3, 1);
    SizedFood* b = PutInto(*field, 3, 3, 1);
    a->gameObject().SetActive(false);  // inactive but not consumed: still listed
    EXPECT_EQ(ChunkAt(3, 3)->GetFoodLess(1), Foods({a, b}));
    a->gameObject().SetActive(true);
    // Die raises ChunkLeft, and that event, not the inactive flag, is what takes the food off the
    // list.
    a->Die();
    EXPECT_EQ(ChunkAt(3, 3)->GetFoodLess(1), Foods({b})) << "gone from the moment it left play";
    EXPECT_EQ(ChunkAt(3, 3)->foodCount(), 1);
    // Raising the event again must not lower the count a second time or remove the food that is
    // left.
    a->ChunkLeft.Raise(*a);  // the chunk no longer follows it
    EXPECT_EQ(ChunkAt(3, 3)->foodCount(), 1);
    // Moving to another chunk drops it from the old one.
    b->SetChunk(ChunkAt(4, 4));
    EXPECT_EQ(ChunkAt(3, 3)->foodCount(), 0);
    EXPECT_EQ(ChunkAt(4, 4)->GetFoodLess(1), Foods({b}));
}

TEST_F(FieldTest, GetAnyFoodScansFromTheRandomStartAndWrapsAround) {
    Field* f = MakeField(1, 4);  // 16 chunks
    // A seed whose first draw starts the scan at chunk 10.
    uint32_t seed = 0;
    // Searches for a seed rather than fixing one, so the test does not depend on a particular
    // generator. The assertion stops the loop if no seed below 10000 gives 10.
    for (;; ++seed) {
        engine::Random::InitState(seed);
        if (engine::Random::Range(0, 16) == 10) break;
        ASSERT_LT(seed, 10000u);
    }
    // Reseeding before each query makes every scan start at chunk 10; otherwise each call would
    // draw a new start.
    auto anyFood = [&](float maxCalories) {
        engine::Random::InitState(seed);
        return f->GetAnyFood(maxCalories);
    };
    EXPECT_EQ(anyFood(100), nullptr) << "no food at all";

    SizedFood* in3 = PutInto(*f, 0, 3, 1);    // chunk 3
    SizedFood* in1 = PutInto(*f, 0, 1, 5);    // chunk 1: too big below 5
    SizedFood* in12 = PutInto(*f, 3, 0, 9);   // chunk 12: too big below 9
    // The scan passes chunk 12, whose food of 9 is too big, wraps, and passes chunk 1, whose food
    // of 5 is too big as well.
    EXPECT_EQ(anyFood(2), in3) << "nothing from 10 on: wraps to 0 and finds chunk 3";
    EXPECT_EQ(anyFood(5), in1) << "after the wrap, the first chunk from 0 wins";
    EXPECT_EQ(anyFood(9), in12) << "chunks from the start come first";
    // 2 * 4 + 2 = 10. It ties with chunk 12 on size, so the result depends on scan order alone.
    SizedFood* in10 = PutInto(*f, 2, 2, 9);  // chunk 10, the start itself
    EXPECT_EQ(anyFood(9), in10);
    // No food is this small, so the scan goes once round the grid and ends with null.
    EXPECT_EQ(anyFood(0.5f), nullptr);
}

TEST_F(FieldTest, ReplacedChunksLetGoOfTheirFoods) {
    SizedFood* a = PutInto(*field, 2, 2, 1);
    // Rebuilding destroys the old chunks. Their foods must drop the back pointer and the
    // subscription, or both would refer to freed memory.
    field->CreateChunks();
    EXPECT_EQ(a->myChunk, nullptr);
    EXPECT_EQ(field->chunks[22].foodCount(), 0);
    a->Die();  // raising ChunkLeft must not reach the freed chunk
    EXPECT_FALSE(a->gameObject().activeSelf());
    // A listed food that is destroyed reads as none and is skipped.
    SizedFood* b = PutInto(*field, 2, 2, 1);
    SizedFood* c = PutInto(*field, 2, 2, 1);
    engine::DestroyImmediate(&b->gameObject());
    EXPECT_EQ(field->GetChunk(2, 2).GetFoodLess(1), Foods({c}));
    // The destroyed food keeps its place in the list, so index 0 reads as null and C does not move
    // up into it.
    EXPECT_EQ(field->GetChunk(2, 2).GetFood(0), nullptr);
}

TEST_F(FieldTest, GetChunkByIndexIsUnclampedAndRejectsIndicesOutsideTheArray) {
    EXPECT_EQ(&field->GetChunk(0, 40), ChunkAt(1, 0)) << "the raw element x * sideChunks + z";
    // 39 * 40 + 40 = 1600, one past the last element, 1599.
    EXPECT_THROW(field->GetChunk(39, 40), std::out_of_range);
    EXPECT_THROW(field->GetChunk(-1, 0), std::out_of_range);
}

TEST_F(FieldTest, BadSizesAreRefused) {
    Field* f = engine::GameObject::Create("Bad")->AddComponent<Field>();
    f->chunkSize = 0;
    EXPECT_THROW(f->Create(), std::invalid_argument);
    // The first size is made valid again, so the next throw can come from sideChunks alone.
    f->chunkSize = 10;
    f->sideChunks = 0;
    EXPECT_THROW(f->Create(), std::invalid_argument);
    EXPECT_EQ(f->GetChunk(Vector3::zero()), nullptr) << "no chunks yet: no answer, no crash";
    EXPECT_EQ(f->GetFoodLess(1, Vector2Int(0, 0)), Foods({}));
    EXPECT_EQ(f->GetAnyFood(1), nullptr);
}

class FieldData : public testsupport::EngineTest {
protected:
    testsupport::TempDir dir;
    int files = 0;
    // Wraps one component's JSON in an object and loads it from a file, as game data is loaded.
    // The counter gives every file its own name, so a test can call this repeatedly.
    engine::GameObject* Build(const std::string& component) {
        auto file = dir.Write("field" + std::to_string(files++) + ".json",
                              R"({"name": "Entry", "components": [)" + component + "]}");
        return engine::DataLoader::BuildTemplate(engine, file.string(), nullptr);
    }
};

TEST_F(FieldData, ReadsItsSizesAndRejectsBadOnes) {
    Field* f = Build(R"({"type": "Field", "chunkSize": 5, "sideChunks": 8})")->GetComponent<Field>();
    ASSERT_NE(f, nullptr);
    f->Create();
    // 5 * 8 = 40 wide, so 20 either side of the origin.
    EXPECT_EQ(f->border(), engine::Vector4(-20, -20, 20, 20));
    Field* defaults = Build(R"({"type": "Field"})")->GetComponent<Field>();
    EXPECT_EQ(defaults->chunkSize, 10);
    EXPECT_EQ(defaults->sideChunks, 40);
    // Each bad value is paired with the JSON path the error must name. The last one, 2.5, is
    // positive but not whole, so the count must be an integer too.
    for (auto [json, path] : std::vector<std::pair<std::string, std::string>>{
             {R"({"type": "Field", "chunkSize": 0})", "/components/0/chunkSize"},
             {R"({"type": "Field", "sideChunks": -3})", "/components/0/sideChunks"},
             {R"({"type": "Field", "sideChunks": 2.5})", "/components/0/sideChunks"}}) {
        try {
            Build(json);
            // Reached only if the load did not throw, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << json << " was accepted";
        } catch (const engine::DataError& e) {
            EXPECT_EQ(e.jsonPath, path);
        }
    }
}

}  // namespace
