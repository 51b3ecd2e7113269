/*
 * Writes JSON scenes and templates into a temporary directory, loads them by scene name through
 * the engine and checks the objects, fields and references that come out. A small registered
 * component acts as the probe, and the fixture points the resource root at the temporary directory
 * for the length of a test. A parameterised suite feeds in broken scenes and checks the error text
 * and that no objects stay behind. The last tests start the program as a child process and judge
 * it by exit status and output.
 */
#include <gtest/gtest.h>

#include "engine/data/ComponentRegistry.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "tests/support/Fixtures.h"

using namespace engine;
using testsupport::EngineTest;
using testsupport::TempDir;

namespace {

enum class Flavour { Sweet, Sour };

// Probe component filled from the scene text. Its speed, count, label and flavour start with
// values other than those in kScene, so a field the loader skipped shows up as a failed
// comparison.
class LoaderThing : public Component {
public:
    float speed = 1;
    int count = 0;
    std::string label;
    Flavour flavour = Flavour::Sweet;
    Vector3 offset;
    Color tint;
    std::vector<int> numbers;
    // Three forms of reference, each written in JSON as an object path: a Ref to a Transform, a
    // plain component pointer and a plain object pointer. The component does not own what they
    // point at.
    Ref<Transform> target;
    LoaderThing* buddy = nullptr;
    GameObject* holder = nullptr;
    bool loaded = false;
    // Copies the state of loaded at the time of Awake, so it stays false if Awake runs before
    // OnDataLoaded.
    bool awokenAfterLoad = false;

    // Ties JSON keys to members. The two bool members are left out because the callbacks set them,
    // not the scene text. A key that is not listed here is an error, as the case with "sped"
    // shows.
    static void Describe(FieldSet<LoaderThing>& f) {
        f.Field("speed", &LoaderThing::speed);
        f.Field("count", &LoaderThing::count);
        f.Field("label", &LoaderThing::label);
        f.Field("flavour", &LoaderThing::flavour);
        f.Field("offset", &LoaderThing::offset);
        f.Field("tint", &LoaderThing::tint);
        f.Field("numbers", &LoaderThing::numbers);
        f.Field("target", &LoaderThing::target);
        f.Field("buddy", &LoaderThing::buddy);
        f.Field("holder", &LoaderThing::holder);
    }
    void OnDataLoaded() override { loaded = true; }
    void Awake() override { awokenAfterLoad = loaded; }
};
// The string is the name that a scene gives as "type", so it must match the JSON texts below.
GLOOPOLIS_COMPONENT(LoaderThing, "LoaderThing");

}  // namespace

// A specialisation has to be declared in a namespace that encloses engine, so the unnamed
// namespace is closed before it and opened again after it. The table gives the JSON spelling of
// the values: "Sour" loads as Flavour::Sour, while "Salty" in the BadEnum case finds no entry and
// is refused.
template <>
struct engine::EnumNames<Flavour> {
    static const std::vector<std::pair<const char*, Flavour>>* Get() {
        static const std::vector<std::pair<const char*, Flavour>> names = {{"Sweet", Flavour::Sweet},
                                                                          {"Sour", Flavour::Sour}};
        return &names;
    }
};

namespace {

class LoaderTest : public EngineTest {
protected:
    TempDir dir;
    // Initialised when the fixture object is constructed, which gtest does before SetUp, so it
    // still holds the root from before the change.
    std::filesystem::path oldRoot = Resources::Root();
    // Ground gets number 6 so that the layer name in kBall has a known result. The cache is
    // cleared because tests write different directories under the same names, such as
    // scenes/Town.json, and must not be served data from an earlier one. The resolver lets a scene
    // be loaded by its bare name.
    void SetUp() override {
        LayerMask::SetLayers({{"Default", 0}, {"Ground", 6}});
        Resources::SetRoot(dir.path());
        DataLoader::ClearCache();
        DataLoader::InstallSceneResolver(engine);
    }
    // The resource root and the loader cache are static and outlast the fixture, so the former
    // root is put back and data cached from the temporary directory is dropped.
    void TearDown() override {
        LoadProjectSettings(oldRoot);
        Resources::SetRoot(oldRoot);
        DataLoader::ClearCache();
    }
    // Finds an object by its full path from the root, such as "B/C", by walking through the
    // engine's objects. Returns null if no object has that path.
    LoaderThing* Thing(const std::string& path) {
        for (GameObject* o : engine.AllObjects())
            if (o->Path() == path) return o->GetComponent<LoaderThing>();
        return nullptr;
    }
};

// A refers to B/C, which comes later in the text, and C refers back to A, so no reading order
// would let references be resolved while objects are being made. The third entry takes its content
// from a template and overrides the name and position.
const char* kScene = R"({
  "name": "Town",
  "settings": { "navigation": { "cellSize": 0.3 } },
  "objects": [
    { "name": "A", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": 2,
      "components": [ { "type": "LoaderThing", "speed": 2.5, "count": 3, "label": "hi", "flavour": "Sour",
                        "offset": [1, 0, 0], "tint": "#ff0000", "numbers": [1, 2], "target": "B/C",
                        "buddy": "B/C", "holder": "B" } ],
      "children": [ { "name": "Inner", "active": false } ] },
    { "name": "B", "children": [ { "name": "C", "components": [ { "type": "LoaderThing", "buddy": "A" } ] } ] },
    { "template": "templates/ball", "name": "Ball1", "position": [5, 0, 0] }
  ]
})";

// The path "." means the object that carries the component, and "Core" is its own child, so both
// references stay inside the instance.
const char* kBall = R"({
  "name": "Ball", "layer": "Ground",
  "components": [ { "type": "LoaderThing", "label": "ball", "holder": ".", "target": "Core" } ],
  "children": [ { "name": "Core" } ]
})";

}  // namespace

TEST_F(LoaderTest, BuildsObjectsFieldsReferencesAndTemplates) {
    dir.Write("scenes/Town.json", kScene);
    dir.Write("templates/ball.json", kBall);
    // The load is complete on return: the checks below see resolved references and components that
    // are already awake, without a frame having run.
    engine.LoadSceneNow("Town");
    EXPECT_EQ(engine.ActiveScene().name, "Town");
    // ASSERT rather than EXPECT, because the next line dereferences the settings.
    ASSERT_TRUE(engine.ActiveScene().settings);
    EXPECT_FLOAT_EQ((*engine.ActiveScene().settings)["navigation"]["cellSize"].get<float>(), 0.3f);

    LoaderThing* a = Thing("A");
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->speed, 2.5f);
    EXPECT_EQ(a->count, 3);
    EXPECT_EQ(a->label, "hi");
    EXPECT_EQ(a->flavour, Flavour::Sour);
    EXPECT_FLOAT_EQ(a->tint.r, 1.0f);
    EXPECT_EQ(a->numbers, (std::vector<int>{1, 2}));
    EXPECT_TRUE(a->awokenAfterLoad);
    LoaderThing* c = Thing("B/C");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(a->buddy, c);
    EXPECT_EQ(c->buddy, a);  // backward and forward references both resolve
    EXPECT_EQ(a->target.get(), &c->transform());
    EXPECT_EQ(a->holder->name, "B");
    // The scene gives the scale as the single number 2. A is a root object, so no parent adds to
    // its world scale.
    EXPECT_FLOAT_EQ(a->transform().lossyScale().x, 2.0f);
    EXPECT_FALSE(a->transform().Find("Inner")->gameObject().activeSelf());

    // The label comes from the template, while the name and position come from the scene entry.
    LoaderThing* ball = Thing("Ball1");
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->label, "ball");
    EXPECT_EQ(ball->holder, &ball->gameObject());
    EXPECT_EQ(ball->target.get(), ball->transform().Find("Core"));
    EXPECT_EQ(ball->gameObject().layer, 6);
    EXPECT_FLOAT_EQ(ball->transform().position().x, 5.0f);
}

TEST_F(LoaderTest, InstantiateCopiesFromDataAndRemapsInnerReferences) {
    dir.Write("scenes/Town.json", kScene);
    dir.Write("templates/ball.json", kBall);
    engine.LoadSceneNow("Town");
    LoaderThing* a = Thing("A");
    LoaderThing* c = Thing("B/C");
    // Moves A away from the position in the scene file, so the copy made further down shows
    // whether it takes the live position or the loaded one.
    a->transform().SetLocalPosition(Vector3(9, 9, 9));

    // A copy of B: its C points at the original A (outside the copy).
    GameObject* bCopy = Instantiate(c->transform().parent()->gameObject());
    // B itself carries no LoaderThing, so the search has to go down to the copy of C.
    auto* cCopy = bCopy->GetComponentInChildren<LoaderThing>();
    ASSERT_NE(cCopy, nullptr);
    EXPECT_NE(cCopy, c);
    EXPECT_EQ(cCopy->buddy, a);

    // A copy of the template instance: references inside point at the copy.
    LoaderThing* ball = Thing("Ball1");
    GameObject* ballCopy = Instantiate(ball->gameObject());
    auto* copyThing = ballCopy->GetComponent<LoaderThing>();
    EXPECT_EQ(copyThing->holder, ballCopy);
    EXPECT_EQ(copyThing->target.get(), ballCopy->transform().Find("Core"));

    // A copy of A takes A's current transform.
    GameObject* aCopy = Instantiate(a->gameObject());
    EXPECT_FLOAT_EQ(aCopy->transform().localPosition().x, 9.0f);
    // The buddy lies outside the copied tree and stays the original C, even though a copy of C
    // exists by now.
    EXPECT_EQ(aCopy->GetComponent<LoaderThing>()->buddy, c);

    Template t("templates/ball");
    GameObject* fresh = t.Instantiate();
    EXPECT_EQ(fresh->GetComponent<LoaderThing>()->holder, fresh);
}

struct BadCase {
    // Also becomes the test name suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    const char* json;
    const char* path;     // expected JSON path in the message
    const char* message;  // expected fragment
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second Test base
// beside the one from LoaderTest.
class MalformedScene : public LoaderTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(MalformedScene, GivesOneLineNamingFilePathAndProblem) {
    const BadCase& bad = GetParam();
    auto file = dir.Write("scenes/Bad.json", bad.json);
    try {
        engine.LoadSceneNow("Bad");
        // Reached only when the load did not throw. FAIL returns from the test, so the object
        // count below is not checked then.
        FAIL() << "expected a DataError";
    } catch (const DataError& e) {
        std::string line = e.what();
        EXPECT_EQ(line.find('\n'), std::string::npos);
        // A reverse search from position 0 can match only at the start, so this is a prefix test.
        // For BadVector the line must start with the file path and then ": /objects/0/position: ".
        EXPECT_EQ(line.rfind(file.lexically_normal().string() + ": " + bad.path + ": ", 0), 0u) << line;
        EXPECT_NE(line.find(bad.message), std::string::npos) << line;
    }
    EXPECT_EQ(engine.LiveObjectCount(), 0u) << "a failed load leaves nothing behind";
}

// Each case holds one mistake. Paths count from 0, so /objects/0/components/0/type is the type of
// the first component of the first object. Text that does not parse has no such place and is
// reported at "/".
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedScene,
    ::testing::Values(
        BadCase{"BadJson", R"({"objects": [ { "name": "A", } ]})", "/", "invalid JSON"},
        BadCase{"UnknownComponent", R"({"objects": [ { "name": "A", "components": [ {"type": "Nope"} ] } ]})",
                "/objects/0/components/0/type", "unknown component type 'Nope'"},
        BadCase{"MissingReference",
                R"({"objects": [ { "name": "A", "components": [ {"type": "LoaderThing", "buddy": "Ghost"} ] } ]})",
                "/objects/0/components/0/buddy", "missing object 'Ghost'"},
        BadCase{"ReferenceWithoutComponent",
                R"({"objects": [ { "name": "A", "components": [ {"type": "LoaderThing", "buddy": "B"} ] }, {"name": "B"} ]})",
                "/objects/0/components/0/buddy", "has no"},
        BadCase{"WrongFieldType",
                R"({"objects": [ { "name": "A", "components": [ {"type": "LoaderThing", "speed": "fast"} ] } ]})",
                "/objects/0/components/0/speed", "expected a number"},
        BadCase{"UnknownField",
                R"({"objects": [ { "name": "A", "components": [ {"type": "LoaderThing", "sped": 1} ] } ]})",
                "/objects/0/components/0/sped", "unknown field 'sped'"},
        BadCase{"BadEnum",
                R"({"objects": [ { "name": "A", "components": [ {"type": "LoaderThing", "flavour": "Salty"} ] } ]})",
                "/objects/0/components/0/flavour", "unknown value 'Salty'"},
        BadCase{"BadVector", R"({"objects": [ { "name": "A", "position": [1, 2] } ]})", "/objects/0/position",
                "[x, y, z]"},
        BadCase{"UnknownObjectKey", R"({"objects": [ { "name": "A", "colour": 1 } ]})", "/objects/0/colour",
                "unknown key"},
        BadCase{"MissingTemplate", R"({"objects": [ { "template": "templates/none" } ]})", "/objects/0/template",
                "cannot open"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST(AppDataErrors, MalformedSceneExitsWithStatusTwoAndOneLine) {
    TempDir dir;
    auto file = dir.Write("broken.json", R"({"objects": [ { "name": "A", "components": [ {"type": "Nope"} ] } ]})");
    // The frame limit ends the run even if the scene were to load after all.
    auto r = testsupport::RunProgram("gloopolis", {"--headless", "--data-dir", (dir.path() / "store").string(),
                                                   "--scene", file.string(), "--until", "frames:5"});
    EXPECT_EQ(r.status, 2);
    // Compares the whole error stream, so an extra line of output fails the test too.
    EXPECT_EQ(r.err, file.lexically_normal().string() + ": /objects/0/components/0/type: unknown component type 'Nope'\n");
}

TEST(AppDataErrors, BadArgumentsExitWithStatusTwo) {
    // The element type is spelled out because a range-for cannot deduce it from nested braces. The
    // arguments are a count that is no number, an unknown unit and an unknown flag.
    for (std::vector<std::string> args : {std::vector<std::string>{"--until", "frames:x"},
                                          std::vector<std::string>{"--until", "minutes:3"},
                                          std::vector<std::string>{"--no-such-flag"}}) {
        auto r = testsupport::RunProgram("gloopolis", args);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_FALSE(r.err.empty());
    }
}

TEST(AppDemo, HeadlessDemoRunsTheLoopRoutinesAndEvents) {
    TempDir dir;
    auto r = testsupport::RunProgram("gloopolis", {"--headless", "--seed", "7", "--data-dir", dir.path().string(),
                                                   "--until", "seconds:5"});
    ASSERT_EQ(r.status, 0) << r.err;
    // 300 frames in 5 simulated seconds means 60 frames per second. The counts below are exact
    // because the run is measured in simulated time.
    EXPECT_NE(r.out.find("300 frames, 5.00 simulated seconds"), std::string::npos) << r.out;
    // The beat starts at the first frame: nine beats in five seconds; balls live 2.5 s.
    EXPECT_NE(r.err.find("'Left' heard 9 beats"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("'Right' heard 9 beats"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("spawner made 5 balls, 2 still alive"), std::string::npos) << r.err;
}
