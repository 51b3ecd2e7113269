/*
 * Checks materials from three sides: the property store of a single Material, the rules by which
 * renderers share or copy one, and materials and scenes read from JSON. The data tests write files
 * into a temporary directory that serves as the resource root, load them through Material::Load or
 * the engine's scene loading, and inspect the resulting objects or the DataError thrown. Loaded
 * data is cached, so the caches are cleared around each data test and whenever a file is rewritten
 * under the same name.
 */
#include <gtest/gtest.h>

#include "engine/data/Resources.h"
#include "engine/data/DataError.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/Renderer.h"
#include "tests/support/Fixtures.h"

using namespace engine;
using testsupport::EngineTest;
using testsupport::TempDir;

namespace {

// Names and ids reach the same entry. Reading a float that was never set gives 0 and adds nothing,
// so HasProperty is the way to tell an unset value from a stored 0.
TEST(MaterialTest, PropertiesByNameAndId) {
    Material m("Slime");
    EXPECT_FALSE(m.HasProperty("_Flatten"));
    EXPECT_EQ(m.GetFloat("_Flatten"), 0.0f);
    EXPECT_EQ(m.color(), Color::white()) << "the main colour is white until set";
    m.SetFloat("_Flatten", 0.546875f);
    m.SetVector("_Shift", Vector4(1, 2, 3, 0));
    m.SetColor("_SlimeColor", Color(1, 0.5f, 0, 1));
    // Without a name the colour goes to "_Color", which the lookup by that name below confirms.
    m.SetColor(Color::red());
    EXPECT_TRUE(m.HasProperty("_Flatten"));
    EXPECT_FLOAT_EQ(m.GetFloat(Material::PropertyToID("_Flatten")), 0.546875f);
    EXPECT_EQ(m.GetVector("_Shift"), Vector4(1, 2, 3, 0));
    EXPECT_EQ(m.GetColor("_SlimeColor"), Color(1, 0.5f, 0, 1));
    EXPECT_EQ(m.GetColor("_Color"), Color::red());
    EXPECT_EQ(Material::IDToName(Material::PropertyToID("_Shift")), "_Shift");
    // Version must rise on a write even when the property already exists, so that a holder of an
    // older number can tell that the values have changed.
    const uint64_t v = m.Version();
    m.SetFloat("_Flatten", 0.5f);  // overwrites, no second entry
    EXPECT_GT(m.Version(), v);
    // The four entries are _Flatten, _Shift, _SlimeColor and _Color. The second write to _Flatten
    // reuses its entry.
    EXPECT_EQ(m.Properties().size(), 4u);
}

class RendererMaterialTest : public EngineTest {
protected:
    // Each call makes a new object, and the material is stored as shared, so two renderers given
    // the same pointer start out with one material between them.
    MeshRenderer* MakeRenderer(const std::shared_ptr<Material>& m) {
        auto* r = engine.CreateGameObject("R")->AddComponent<MeshRenderer>();
        r->SetSharedMaterial(m);
        return r;
    }
};

TEST_F(RendererMaterialTest, MaterialCopiesDoNotChangeTheSharedOne) {
    auto shared = std::make_shared<Material>("Slime");
    shared->name = "Body";
    shared->SetColor("_SlimeColor", Color::white());
    MeshRenderer* a = MakeRenderer(shared);
    MeshRenderer* b = MakeRenderer(shared);

    // Asking for material() is what makes the copy: from here on a draws with its own, while b
    // still holds the shared one. Code that only wants to read should use sharedMaterial() and
    // avoid the copy.
    const std::shared_ptr<Material> own = a->material();
    EXPECT_NE(own, shared);
    EXPECT_EQ(own->name, "Body (Instance)");
    own->SetColor("_SlimeColor", Color::green());
    EXPECT_EQ(shared->GetColor("_SlimeColor"), Color::white());
    EXPECT_EQ(b->sharedMaterial(), shared);
    EXPECT_EQ(a->sharedMaterial(), own) << "the copy is what the renderer draws with now";
    EXPECT_EQ(a->material(), own) << "one copy, made on first use";

    // Putting a shared material back: the next material() copies again.
    a->SetSharedMaterial(shared);
    EXPECT_NE(a->material(), shared);
    EXPECT_EQ(shared->GetColor("_SlimeColor"), Color::white());

    // A material given as the renderer's own is not copied.
    auto tinted = shared->Clone();
    b->SetMaterial(tinted);
    EXPECT_EQ(b->material(), tinted);

    // materials() copies every slot.
    auto second = std::make_shared<Material>("Eyes");
    b->SetSharedMaterials({shared, second});
    const auto& all = b->materials();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_NE(all[0], shared);
    EXPECT_NE(all[1], second);
}

// material() does not return null here. It puts a default on the renderer and logs a warning with
// the object's name, and the value written through the second call shows up in sharedMaterial(),
// so the default stays in place.
TEST_F(RendererMaterialTest, MaterialOfARendererWithoutOneIsAFreshDefaultAndAWarning) {
    auto* r = engine.CreateGameObject("Bare")->AddComponent<MeshRenderer>();
    LogCapture log;
    ASSERT_NE(r->material(), nullptr);
    EXPECT_TRUE(log.Contains("'Bare' has no material"));
    r->material()->SetFloat("_Flatten", 1);
    EXPECT_EQ(r->sharedMaterial()->GetFloat("_Flatten"), 1.0f);
}

// Points the resource root at a temporary directory for one test. The caches are cleared after the
// root changes, on the way in and on the way out, so that no test is served data read under
// another root.
class MaterialDataTest : public EngineTest {
protected:
    TempDir dir;
    // Initialised when the fixture is constructed, before SetUp changes the root, so it holds the
    // value to put back.
    std::filesystem::path oldRoot = Resources::Root();
    void SetUp() override {
        Resources::SetRoot(dir.path());
        DataLoader::ClearCache();
        Material::ClearCache();
        // Lets the engine find a scene by name in the data directory, so LoadSceneNow("City")
        // works from scenes/City.json with no RegisterScene call.
        DataLoader::InstallSceneResolver(engine);
        // Fixes the layer numbers that names in the test data resolve to, such as "Food" to 8.
        LayerMask::SetLayers({{"Default", 0}, {"Food", 8}, {"UI", 5}});
    }
    void TearDown() override {
        Resources::SetRoot(oldRoot);
        DataLoader::ClearCache();
        Material::ClearCache();
    }
};

TEST_F(MaterialDataTest, MaterialFilesAreReadOnceAndShared) {
    dir.Write("materials/food.json", R"({"shader": "Lit", "color": "#ff8000",
        "renderQueue": "Transparent", "props": {"_Flatten": 0.25, "_Shift": [1, 2, 3], "_Rim": "#00ff00"}})");
    auto m = Material::Load("food");
    EXPECT_EQ(m->name, "food");
    EXPECT_EQ(m->shader, "Lit");
    EXPECT_TRUE(m->IsTransparent());
    // The green part of #ff8000 is hex 80, which is 128 of 255.
    EXPECT_NEAR(m->color().g, 128.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(m->GetFloat("_Flatten"), 0.25f);
    // The file gives three numbers, and the missing fourth is filled with 0.
    EXPECT_EQ(m->GetVector("_Shift"), Vector4(1, 2, 3, 0));
    EXPECT_EQ(m->GetColor("_Rim"), Color::green());
    // The second load must return the same object and not merely an equal one, since renderers
    // share materials by pointer.
    EXPECT_EQ(Material::Load("food"), m);
}

// A faulty material file and the error expected for it. path is the place inside the JSON, empty
// when the whole document is at fault, and message needs to be only a part of the full text.
struct BadMaterial {
    const char* name;
    const char* json;
    const char* path;
    const char* message;
};

class BadMaterialData : public MaterialDataTest, public ::testing::WithParamInterface<BadMaterial> {};

TEST_P(BadMaterialData, FailsWithFilePathAndReason) {
    const BadMaterial& b = GetParam();
    auto file = dir.Write("materials/bad.json", b.json);
    try {
        Material::Load("bad");
        FAIL() << "expected a DataError";
    } catch (const DataError& e) {
        // The error holds the normalised path, so the written path is normalised the same way
        // before the two are compared.
        EXPECT_EQ(e.file, file.lexically_normal().string());
        EXPECT_EQ(e.jsonPath, b.path);
        EXPECT_NE(e.message.find(b.message), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadMaterialData,
    ::testing::Values(BadMaterial{"NotAnObject", R"([1])", "", "a material is an object"},
                      BadMaterial{"UnknownKey", R"({"shadr": "Lit"})", "/shadr", "unknown key 'shadr'"},
                      BadMaterial{"BadColour", R"({"color": "orange"})", "/color", "expected a colour"},
                      BadMaterial{"BadQueue", R"({"renderQueue": "Overlay"})", "/renderQueue", "unknown render queue"},
                      BadMaterial{"QueueOutOfRange", R"({"renderQueue": 9000})", "/renderQueue", "0 to 5000"},
                      BadMaterial{"LongVector", R"({"props": {"_V": [1, 2, 3, 4, 5]}})", "/props/_V", "2 to 4 numbers"},
                      BadMaterial{"BoolProperty", R"({"props": {"_On": true}})", "/props/_On", "a property is a number"},
                      BadMaterial{"EmptyShader", R"({"shader": ""})", "/shader", "must not be empty"}),
    [](const ::testing::TestParamInfo<BadMaterial>& i) { return std::string(i.param.name); });

// Names may not lead out of the materials directory, either directly or after a detour:
// "a/../../b" goes into a, back out, and then one level above the start. An empty name gets the
// same error.
TEST_F(MaterialDataTest, MissingOrEscapingNamesAreErrors) {
    EXPECT_THROW(Material::Load("nope"), DataError);
    for (const char* name : {"../secret", "/etc/passwd", "a/../../b", ""}) {
        try {
            Material::Load(name);
            FAIL() << name;
        } catch (const DataError& e) {
            EXPECT_NE(e.message.find("inside data/materials"), std::string::npos) << e.what();
        }
    }
}

// The camera stands at (0, 20, -12) and looks 60 degrees down, along (0, -0.87, 0.5). FarHouse is
// offset from it by (0, -216, 125), almost exactly along that line at a depth of about 250. Only
// the far clip plane at 200 can hide it, not the sides of the view.
const char* kCityScene = R"({
  "name": "City",
  "settings": { "render": { "fog": true, "fogStartDistance": 40, "fogEndDistance": 90, "ambientLight": "#405060" } },
  "objects": [
    { "name": "Sun", "rotation": [50, -30, 0],
      "components": [ { "type": "Light", "color": "#fff4e0", "intensity": 1.2, "shadows": "Soft" } ] },
    { "name": "Rig", "children": [
      { "name": "Camera", "tag": "MainCamera", "position": [0, 20, -12], "rotation": [60, 0, 0],
        "components": [ { "type": "Camera", "fieldOfView": 45, "farClipPlane": 200, "cullingMask": ["Default", "Food"],
                          "backgroundColor": "#a8d8f0" } ] } ] },
    { "template": "templates/house", "name": "House1", "position": [0, 0, 0] },
    { "template": "templates/house", "name": "House2", "position": [4, 0, 0] },
    { "template": "templates/house", "name": "FarHouse", "position": [0, -196, 113] },
    { "name": "Apple", "layer": "Food", "position": [1, 0, 2],
      "components": [ { "type": "MeshFilter", "mesh": {"primitive": "sphere", "radius": 0.3} },
                      { "type": "MeshRenderer", "material": {"shader": "Lit", "color": "#ff0000"} } ] },
    { "name": "Label", "layer": "UI", "position": [0, 0, 1],
      "components": [ { "type": "MeshFilter", "mesh": "plane" }, { "type": "MeshRenderer", "material": "food" } ] }
  ]
})";

// The body asks for its box by name and the roof by an explicit size of 1, two spellings that must
// lead to the same mesh. The materials differ: the body uses the food file and the roof an inline
// one.
const char* kHouse = R"({
  "name": "House",
  "components": [ { "type": "MeshFilter", "mesh": "box" }, { "type": "MeshRenderer", "material": "food" } ],
  "children": [ { "name": "Roof", "position": [0, 0.75, 0], "scale": [1.2, 0.5, 1.2],
                  "components": [ { "type": "MeshFilter", "mesh": {"primitive": "box", "size": [1, 1, 1]} },
                                  { "type": "MeshRenderer", "material": {"shader": "Lit", "color": "#aa4444"} } ] } ]
})";

TEST_F(MaterialDataTest, SceneDataBuildsASharedSeenCity) {
    // The scene refers to the material and the template by name, so all three files have to exist
    // before the load.
    dir.Write("materials/food.json", R"({"shader": "Lit", "color": "#c9ccd3"})");
    dir.Write("scenes/City.json", kCityScene);
    dir.Write("templates/house.json", kHouse);
    engine.screen.width = 1080;
    engine.screen.height = 1920;
    engine.LoadSceneNow("City");
    Frames(1);

    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->gameObject().name, "Camera");
    EXPECT_FLOAT_EQ(cam->fieldOfView, 45);
    // Bit 0 for Default and bit 8 for Food, 257 together. UI is left out, which is why Label is
    // not visible below.
    EXPECT_EQ(cam->cullingMask, (1 << 0) | (1 << 8));

    RenderWorld& world = engine.Service<RenderWorld>();
    ASSERT_EQ(world.Lights().size(), 1u);
    EXPECT_EQ(world.Lights()[0]->shadows, LightShadows::Soft);
    EXPECT_FLOAT_EQ(world.Lights()[0]->intensity, 1.2f);
    EXPECT_TRUE(world.scene.fog);
    EXPECT_FLOAT_EQ(world.scene.fogEndDistance, 90);

    // Looks a renderer up by its full path, such as "House1/Roof", since both roofs have the same
    // name. The result is null when no object has the path or when the object has no MeshRenderer.
    auto find = [&](const std::string& path) -> MeshRenderer* {
        for (GameObject* o : engine.AllObjects())
            if (o->Path() == path) return o->GetComponent<MeshRenderer>();
        return nullptr;
    };
    MeshRenderer* h1 = find("House1");
    MeshRenderer* h2 = find("House2");
    MeshRenderer* roof1 = find("House1/Roof");
    MeshRenderer* roof2 = find("House2/Roof");
    // Stops the test here if a lookup failed, because the lines below dereference all four
    // pointers.
    ASSERT_TRUE(h1 && h2 && roof1 && roof2);
    // Copies of a template share their meshes and materials: the unit box is one mesh.
    EXPECT_EQ(h1->mesh(), h2->mesh());
    EXPECT_EQ(h1->mesh(), roof1->mesh());
    EXPECT_EQ(h1->sharedMaterial(), h2->sharedMaterial());
    EXPECT_EQ(roof1->sharedMaterial(), roof2->sharedMaterial());
    EXPECT_NE(roof1->sharedMaterial(), h1->sharedMaterial());

    EXPECT_TRUE(h1->isVisible());
    EXPECT_TRUE(roof2->isVisible());
    EXPECT_TRUE(find("Apple")->isVisible());
    EXPECT_FALSE(find("FarHouse")->isVisible()) << "straight ahead, beyond the far clip";
    EXPECT_FALSE(find("Label")->isVisible()) << "on a layer the camera does not see";
    // The roof's box is 1 wide and its scale is 1.2 on x, so the world bounds are 1.2 wide.
    EXPECT_NEAR(roof1->bounds().size().x, 1.2f, 1e-5f);

    // A scene without a render block goes back to the default look.
    dir.Write("scenes/Plain.json", R"({"name": "Plain", "objects": []})");
    // Loading Plain also removes City's objects, so no renderer and no camera may remain
    // registered.
    engine.LoadSceneNow("Plain");
    EXPECT_FALSE(world.scene.fog);
    EXPECT_TRUE(world.Renderers().empty());
    EXPECT_EQ(Camera::main(), nullptr);
}

// Every case puts one faulty component into the same small scene, so the paths share the prefix
// /objects/0/components/0. An entry of a list is named by its index, as in cullingMask/0.
TEST_F(MaterialDataTest, ComponentErrorsNameTheSceneSpot) {
    struct Case {
        const char* component;
        const char* path;
        const char* message;
    };
    const Case cases[] = {
        {R"({"type": "MeshRenderer", "material": "missing"})", "/objects/0/components/0/material", "cannot load material 'missing'"},
        {R"({"type": "Camera", "fieldOfView": 180})", "/objects/0/components/0/fieldOfView", "between 0 and 180"},
        {R"({"type": "Camera", "nearClipPlane": 0})", "/objects/0/components/0/nearClipPlane", "positive number"},
        {R"({"type": "Camera", "cullingMask": ["Nope"]})", "/objects/0/components/0/cullingMask/0", "unknown layer 'Nope'"},
        {R"({"type": "Light", "shadows": "Blurry"})", "/objects/0/components/0/shadows", "unknown value 'Blurry'"},
        {R"({"type": "MeshFilter", "mesh": "teapot"})", "/objects/0/components/0/mesh", "unknown primitive"},
    };
    for (const Case& c : cases) {
        dir.Write("scenes/Bad.json", std::string(R"({"objects": [ {"name": "A", "components": [ )") + c.component + "]}]}");
        // Bad.json is rewritten for each case under the same name. Without clearing the cache, a
        // later case could be given the contents of an earlier one.
        DataLoader::ClearCache();
        try {
            engine.LoadSceneNow("Bad");
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << c.component;
        } catch (const DataError& e) {
            EXPECT_EQ(e.jsonPath, c.path) << e.what();
            EXPECT_NE(e.message.find(c.message), std::string::npos) << e.what();
        }
    }
}

// Fog that starts at 50 and ends at 10 is an error in the file, and it must be caught both by the
// offline check of the data tree and by the loader.
TEST_F(MaterialDataTest, RenderBlockErrorsAreFoundByTheValidatorAndRefusedAtRunTime) {
    dir.Write("layers.json", R"({"layers": {"Default": 0, "UI": 5, "Food": 8}})");
    dir.Write("scenes/Foggy.json", R"({"settings": {"render": {"fog": true, "fogStartDistance": 50, "fogEndDistance": 10}},
                                       "objects": [ {"name": "Cam", "components": [ {"type": "Camera"} ]} ]})");
    dir.Write("materials/odd.json", R"({"shader": "Lit", "props": {"_X": null}})");
    std::vector<std::string> errors = ValidateDataTree(dir.path());
    // The validator collects errors instead of stopping at the first. The material's null property
    // is reported before the scene's fog, and the checks below rely on that order.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("odd.json: /props/_X: "), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("Foggy.json: /settings/render: fog needs"), std::string::npos) << errors[1];

    // The game makes the validator's checks when it reads the file: the same error, no scene.
    Resources::SetRoot(dir.path());
    try {
        engine.LoadSceneNow("Foggy");
        FAIL() << "expected a DataError";
    } catch (const DataError& e) {
        // what() carries the file, the place in the JSON and the reason in one string, so this
        // single search checks all three.
        EXPECT_NE(std::string(e.what()).find("Foggy.json: /settings/render: fog needs"), std::string::npos) << e.what();
    }
}

}  // namespace
