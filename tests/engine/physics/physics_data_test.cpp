/*
 * Checks how physics settings written as JSON become engine state. The layer tests parse a small
 * in-memory document and query the resulting matrix, or expect a DataError giving the file, the
 * JSON path and the problem. The template tests go through the loader instead: they write their
 * JSON to disk, build a GameObject from it, then read its components back and cast a ray at them,
 * or expect an error at the field in question.
 */
#include <gtest/gtest.h>

#include "engine/data/DataError.h"
#include "engine/data/Fields.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneLoader.h"
#include "engine/physics/LayerMatrix.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

using namespace engine;
using physics::LayerMatrix;
using physicstest::PhysicsTest;

namespace {

const char* kLayers = R"("layers": {"Default": 0, "Ground": 6, "Food": 8, "Slime": 9})";

// kLayers has no outer braces, so `collisions` must be empty or start with a comma to keep the
// joined text valid JSON.
Json Doc(const std::string& collisions) { return Json::parse(std::string("{") + kLayers + collisions + "}"); }

struct BadMatrix {
    const char* name;
    const char* collisions;
    const char* path;
    // Matched as a substring, so the rest of the error's wording may change freely.
    const char* message;
};
class PhysicsBadMatrix : public ::testing::TestWithParam<BadMatrix> {};

}  // namespace

TEST(PhysicsLayerMatrix, ListedPairsStopCollidingBothWaysAndTheRestCollide) {
    LayerMatrix m = LayerMatrix::Parse(Doc(R"(, "collisions": {"ignore": [["Slime", "Ground"], ["Food", "Food"]]})"), "f");
    EXPECT_FALSE(m.Collides(9, 6));
    EXPECT_FALSE(m.Collides(6, 9));
    // A layer paired with itself stops colliding with its own kind.
    EXPECT_FALSE(m.Collides(8, 8));
    EXPECT_TRUE(m.Collides(8, 9));
    // Layer 31 has no name in the document, yet it still collides.
    EXPECT_TRUE(m.Collides(0, 31));
    // A row is a bit mask with one bit per other layer: ignoring layer 6 clears bit 6 (0x40) in
    // row 9.
    EXPECT_EQ(m.Row(9) & (1u << 6), 0u);
    EXPECT_TRUE(LayerMatrix::Parse(Doc(""), "f").Collides(9, 6));  // no block: all collide
}

TEST_P(PhysicsBadMatrix, NamesTheFilePlaceAndProblem) {
    const BadMatrix& c = GetParam();
    try {
        LayerMatrix::Parse(Doc(c.collisions), "layers.json");
        // Reached only if Parse threw nothing.
        FAIL() << "accepted";
    } catch (const DataError& e) {
        EXPECT_EQ(e.file, "layers.json");
        EXPECT_EQ(e.jsonPath, c.path);
        EXPECT_NE(e.message.find(c.message), std::string::npos) << e.message;
    }
}

// Paths count from zero and point at the smallest wrong part: /collisions/ignore/0/1 is the second
// name of the first pair, while a pair of the wrong length is reported as a whole. The names
// become test name suffixes, so they must be unique, without spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhysicsBadMatrix,
    ::testing::Values(BadMatrix{"UnknownLayer", R"(, "collisions": {"ignore": [["Slime", "Gorund"]]})",
                                "/collisions/ignore/0/1", "unknown layer \"Gorund\""},
                      BadMatrix{"NotAPair", R"(, "collisions": {"ignore": [["Slime"]]})", "/collisions/ignore/0",
                                "pair of layer names"},
                      BadMatrix{"NumberForName", R"(, "collisions": {"ignore": [["Slime", 6]]})",
                                "/collisions/ignore/0/1", "expected a layer name"},
                      BadMatrix{"NotAList", R"(, "collisions": {"ignore": "Slime"})", "/collisions/ignore",
                                "expected an array"},
                      BadMatrix{"UnknownKey", R"(, "collisions": {"ignore": [], "collide": []})", "/collisions/collide",
                                "unknown key"}),
    [](const ::testing::TestParamInfo<BadMatrix>& info) { return std::string(info.param.name); });

// Reads the project's own layers.json, so renumbering layers 6 and 9 there, or letting them
// collide, fails this test.
TEST(PhysicsLayerMatrix, ProjectDataParses) {
    std::string file;
    auto doc = DataLoader::LoadDocument("layers.json", &file);
    LayerMatrix m = LayerMatrix::Parse(*doc, file);
    EXPECT_FALSE(m.Collides(9, 6));
}

namespace {
class PhysicsTemplates : public PhysicsTest {
protected:
    testsupport::TempDir dir;
    // Starts at 0 for each test, since gtest makes a new fixture object every time.
    int files = 0;
    GameObject* Build(const std::string& json) {
        // A new file each time: documents are cached by path.
        auto file = dir.Write("t" + std::to_string(files++) + ".json", json);
        return DataLoader::BuildTemplate(engine, file.string(), nullptr);
    }
};
}  // namespace

TEST_F(PhysicsTemplates, CollidersAndBodiesReadTheirFields) {
    GameObject* o = Build(R"({"name": "Car", "components": [
        {"type": "Rigidbody", "mass": 3, "drag": 0.5, "angularDrag": 1, "useGravity": false, "isKinematic": true},
        {"type": "BoxCollider", "center": [0, 1, 0], "size": [2, 1, 4], "isTrigger": true},
        {"type": "SphereCollider", "radius": 0.25},
        {"type": "CapsuleCollider", "radius": 0.3, "height": 3, "direction": 2}]})");
    auto* rb = o->GetComponent<Rigidbody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->mass(), 3);
    EXPECT_EQ(rb->drag(), 0.5f);
    EXPECT_EQ(rb->angularDrag(), 1);
    EXPECT_FALSE(rb->useGravity());
    EXPECT_TRUE(rb->isKinematic());
    auto* box = o->GetComponent<BoxCollider>();
    EXPECT_EQ(box->size(), Vector3(2, 1, 4));
    EXPECT_EQ(box->center(), Vector3(0, 1, 0));
    EXPECT_TRUE(box->isTrigger());
    EXPECT_EQ(box->attachedRigidbody(), rb);
    EXPECT_EQ(o->GetComponent<SphereCollider>()->radius(), 0.25f);
    auto* capsule = o->GetComponent<CapsuleCollider>();
    EXPECT_EQ(capsule->direction(), 2);
    EXPECT_EQ(capsule->height(), 3);
    // The data shape is what queries see.
    RaycastHit hit;
    // The ray runs along the z axis at y = 0. The box spans y 0.5 to 1.5, so it is missed. The
    // capsule lies along z with height 3, so its tip at z = -1.5 comes before the sphere's at
    // -0.25: 10 - 1.5 = 8.5.
    ASSERT_TRUE(Physics::Raycast({0, 0, -10}, {0, 0, 1}, 20, Physics::AllLayers, hit));
    EXPECT_EQ(hit.collider, capsule);
    EXPECT_NEAR(hit.distance, 8.5f, 1e-4f);
}

TEST_F(PhysicsTemplates, BadValuesAreDataErrors) {
    // One negative component is enough to refuse a size, and the path names the whole field, not
    // the element. Direction 2 is accepted in the test above; 3 is not.
    for (auto [component, path] : std::vector<std::pair<std::string, std::string>>{
             {R"({"type": "SphereCollider", "radius": -1})", "/components/0/radius"},
             {R"({"type": "BoxCollider", "size": [1, -2, 1]})", "/components/0/size"},
             {R"({"type": "CapsuleCollider", "direction": 3})", "/components/0/direction"},
             {R"({"type": "Rigidbody", "mass": 0})", "/components/0/mass"},
             {R"({"type": "Rigidbody", "drag": -0.1})", "/components/0/drag"}}) {
        try {
            Build(R"({"name": "X", "components": [)" + component + "]}");
            // Unlike FAIL, this does not return, so the remaining cases still run.
            ADD_FAILURE() << component << " accepted";
        } catch (const DataError& e) {
            EXPECT_EQ(e.jsonPath, path) << e.what();
        }
    }
}
