/*
 * Writes small JSON scenes and templates into a temporary folder, loads them through the engine,
 * and checks the built objects or the text of the DataError. Tests on the LoaderTest fixture work
 * in process and share global state: the resource root, the document cache and the layer table,
 * which SetUp replaces and TearDown puts back. The AppDataErrors and AppDemo tests start the game
 * or the validator as separate programs and judge exit status and printed lines. Some of those
 * copy the project's data from the current resource root, so they depend on the fixture having
 * restored it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "engine/data/ComponentRegistry.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "tests/support/Fixtures.h"

using namespace engine;
using testsupport::EngineTest;
using testsupport::TempDir;

namespace {

// Data spells these values as text, which the EnumNames specialisation below maps to the
// enumerators.
enum class Flavour { Sweet, Sour };

// Carries one field of each kind the loading test needs: plain numbers, text, an enum, a vector, a
// colour, a list and three sorts of reference. The defaults differ from the values object A gets
// in kScene, so a field that was skipped shows up as a failed expectation.
class LoaderThing : public Component {
public:
    float speed = 1;
    int count = 0;
    std::string label;
    Flavour flavour = Flavour::Sweet;
    Vector3 offset;
    Color tint;
    std::vector<int> numbers;
    // The three references are written in data as object paths. This one takes the named object's
    // transform, `buddy` needs a LoaderThing on that object (a target without one is an error),
    // and `holder` takes the object itself.
    Ref<Transform> target;
    LoaderThing* buddy = nullptr;
    GameObject* holder = nullptr;
    // This flag and the next are left out of Describe, so data can't set them; they record the
    // order of the callbacks.
    bool loaded = false;
    bool awokenAfterLoad = false;

    // The string is the JSON key, and it also ends the path in error messages, as in
    // "/objects/0/components/0/speed". Renaming a key here means changing the scenes and the
    // expected paths below.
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
    // Copies the flag instead of setting true, so the result is true only if OnDataLoaded ran
    // before Awake.
    void Awake() override { awokenAfterLoad = loaded; }
};
GLOOPOLIS_COMPONENT(LoaderThing, "LoaderThing");

// Declares its references required: the data must set them (the list's elements too).
class LoaderNeedy : public Component {
public:
    LoaderThing* thing = nullptr;
    std::vector<Ref<Transform>> spots;
    GameObject* spare = nullptr;  // optional

    static void Describe(FieldSet<LoaderNeedy>& f) {
        // A required reference fails in the same way whether its key is absent or null. For a
        // list, a null element fails too and is reported with its index, for example
        // ".../spots/1".
        f.Field("thing", &LoaderNeedy::thing).Required();
        f.Field("spots", &LoaderNeedy::spots).Required();
        f.Field("spare", &LoaderNeedy::spare);
    }
};
GLOOPOLIS_COMPONENT(LoaderNeedy, "LoaderNeedy");

}  // namespace

// The unnamed namespace is closed around this because a specialisation of an `engine` template has
// to be declared in a scope that encloses `engine`.
template <>
struct engine::EnumNames<Flavour> {
    static const std::vector<std::pair<const char*, Flavour>>* Get() {
        // Static, so the pointer handed out stays valid after the call returns.
        static const std::vector<std::pair<const char*, Flavour>> names = {{"Sweet", Flavour::Sweet},
                                                                          {"Sour", Flavour::Sour}};
        return &names;
    }
};

namespace {

// Points the loader at an empty temporary folder for each test, so resource names such as
// "templates/ball" resolve to files the test itself wrote.
class LoaderTest : public EngineTest {
protected:
    TempDir dir;
    // Read while the fixture is constructed, which is before SetUp changes the root. Reading it
    // after SetRoot would save the temporary folder instead.
    std::filesystem::path oldRoot = Resources::Root();
    void SetUp() override {
        // kBall names the layer "Ground", and the loading test expects that to become 6.
        LayerMask::SetLayers({{"Default", 0}, {"Ground", 6}});
        Resources::SetRoot(dir.path());
        // Documents loaded by an earlier test must not answer for files of the same name in this
        // folder.
        DataLoader::ClearCache();
        // Lets LoadSceneNow("Town") find scenes/Town.json under the root without the scene being
        // registered in code.
        DataLoader::InstallSceneResolver(engine);
    }
    void TearDown() override {
        // Reloads the project's own layers in place of the two set above. It takes the old root
        // explicitly, so it does not depend on the root being restored first.
        LoadProjectSettings(oldRoot);
        Resources::SetRoot(oldRoot);
        DataLoader::ClearCache();
    }
    // Looks an object up by its full path, such as "B/C". The first object with that path decides:
    // the result is null if it has no LoaderThing, just as when no object matches.
    LoaderThing* Thing(const std::string& path) {
        for (GameObject* o : engine.AllObjects())
            if (o->Path() == path) return o->GetComponent<LoaderThing>();
        return nullptr;
    }
};

// A refers to B/C, which comes later in the file, and C refers back to A, so references can't be
// resolved in a single pass while objects are being created. The single number for "scale" stands
// for a uniform scale. The last object overrides the name and position of its template.
const char* kScene = R"({
  "name": "Town",
  "settings": { "navigation": { "cellSize": 0.3 } },
  "objects": [
    { "name": "A", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": 2,
      "components": [ { "type": "LoaderThing", "speed": 2.5, "count": 3, "label": "hi", "flavour": "Sour",
                        "offset": [1, 0, 0], "tint": "#ff0000", "numbers": [1, 2], "target": "B/C",
                        "buddy": "B/C", "holder": "B" } ],
      "children": [ { "name": "Inner", "active": false } ] },
    { "name": "B", "children": [ { "name": "C", "components": [ { "type": "LoaderThing", "buddy": "A" },
                                                              { "type": "LoaderNeedy", "thing": "A", "spots": ["B", "A"] } ] } ] },
    { "template": "templates/ball", "name": "Ball1", "position": [5, 0, 0] }
  ]
})";

// References here are relative to the object that holds them: "." is the object itself and "Core"
// its child. They therefore still work when the scene renames the instance to Ball1.
const char* kBall = R"({
  "name": "Ball", "layer": "Ground",
  "components": [ { "type": "LoaderThing", "label": "ball", "holder": ".", "target": "Core" } ],
  "children": [ { "name": "Core" } ]
})";

}  // namespace

TEST_F(LoaderTest, BuildsObjectsFieldsReferencesAndTemplates) {
    dir.Write("scenes/Town.json", kScene);
    dir.Write("templates/ball.json", kBall);
    engine.LoadSceneNow("Town");
    EXPECT_EQ(engine.ActiveScene().name, "Town");
    // Checked with ASSERT because the next line dereferences it.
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
    // Shows that the fields were filled in before Awake ran.
    EXPECT_TRUE(a->awokenAfterLoad);
    LoaderThing* c = Thing("B/C");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(a->buddy, c);
    EXPECT_EQ(c->buddy, a);  // backward and forward references both resolve
    EXPECT_EQ(a->target.get(), &c->transform());
    EXPECT_EQ(a->holder->name, "B");
    EXPECT_FLOAT_EQ(a->transform().lossyScale().x, 2.0f);
    EXPECT_FALSE(a->transform().Find("Inner")->gameObject().activeSelf());
    auto* needy = c->gameObject().GetComponent<LoaderNeedy>();
    ASSERT_NE(needy, nullptr);
    EXPECT_EQ(needy->thing, a);
    // A fatal check, since reading spots[1] from a shorter list would be undefined behaviour.
    ASSERT_EQ(needy->spots.size(), 2u);
    EXPECT_EQ(needy->spots[1].get(), &a->transform());
    EXPECT_EQ(needy->spare, nullptr) << "an optional reference may be left out";

    LoaderThing* ball = Thing("Ball1");
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->label, "ball");
    // The template's "." must mean this instance, although its name is now Ball1 and not Ball.
    EXPECT_EQ(ball->holder, &ball->gameObject());
    EXPECT_EQ(ball->target.get(), ball->transform().Find("Core"));
    EXPECT_EQ(ball->gameObject().layer, 6);
    EXPECT_FLOAT_EQ(ball->transform().position().x, 5.0f);
}

// A reference to something inside the copied subtree moves to the copy, while one that points
// outside keeps its original target. The copies below cover both cases.
TEST_F(LoaderTest, InstantiateCopiesFromDataAndRemapsInnerReferences) {
    dir.Write("scenes/Town.json", kScene);
    dir.Write("templates/ball.json", kBall);
    engine.LoadSceneNow("Town");
    LoaderThing* a = Thing("A");
    LoaderThing* c = Thing("B/C");
    // Moves A away from the [1, 2, 3] in its data, so the copy made later shows whether the
    // current transform or the loaded one was used.
    a->transform().SetLocalPosition(Vector3(9, 9, 9));

    // A copy of B: its C points at the original A (outside the copy).
    GameObject* bCopy = Instantiate(c->transform().parent()->gameObject());
    // B has no LoaderThing of its own; the component sits on its child C.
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
    // A's buddy lies outside A, so it stays the original C even though a second B with its own C
    // now exists.
    EXPECT_EQ(aCopy->GetComponent<LoaderThing>()->buddy, c);

    // Instantiates straight from the resource path, with no scene object as the source, and "."
    // must again resolve to the new object.
    Template t("templates/ball");
    GameObject* fresh = t.Instantiate();
    EXPECT_EQ(fresh->GetComponent<LoaderThing>()->holder, fresh);
}

// One malformed scene and the error it must give. `name` becomes part of the test's name, so it
// has to be unique and made of letters and digits.
struct BadCase {
    const char* name;
    const char* json;
    const char* path;     // expected JSON path in the message
    const char* message;  // expected fragment
};

class MalformedScene : public LoaderTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(MalformedScene, GivesOneLineNamingFilePathAndProblem) {
    const BadCase& bad = GetParam();
    // The symlink needs its parent folder to exist, and the scene written below goes into a
    // different one.
    std::filesystem::create_directories(dir.path() / "templates");
    // Serves the TemplateDevice case. Reading this device yields bytes without end, so the loader
    // has to reject the file by its type and not by reading it.
    std::filesystem::create_symlink("/dev/zero", dir.path() / "templates" / "zero.json");
    auto file = dir.Write("scenes/Bad.json", bad.json);
    try {
        engine.LoadSceneNow("Bad");
        // Reached only if loading did not throw. An exception of another type is not caught here,
        // and gtest reports it as a failure.
        FAIL() << "expected a DataError";
    } catch (const DataError& e) {
        std::string line = e.what();
        EXPECT_EQ(line.find('\n'), std::string::npos);
        // rfind with position 0 tests for a prefix. For UnknownObjectKey the line must begin with
        // the scene's path followed by ": /objects/0/colour: ". The file named is the scene even
        // when the fault concerns the template it asks for.
        EXPECT_EQ(line.rfind(file.lexically_normal().string() + ": " + bad.path + ": ", 0), 0u) << line;
        EXPECT_NE(line.find(bad.message), std::string::npos) << line;
    }
    // Loading may fail after some objects were created, for example when a reference is resolved,
    // so those must be removed again.
    EXPECT_EQ(engine.LiveObjectCount(), 0u) << "a failed load leaves nothing behind";
}

// Paths are JSON pointers with indexes from zero: "/objects/0/components/1/thing" is the `thing`
// key of the first object's second component. BadJson gives "/" because text that doesn't parse
// has no value to point at. 1e308 is finite as a double but too large for a float, hence "finite".
// 1e12 and 1000000000000 are the same number, but JSON reads the first as floating point and the
// second as an integer, and the two give different messages. The lambda at the end names each test
// after its case.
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
        BadCase{"RequiredReferenceMissing",
                R"({"objects": [ { "name": "A", "components": [ {"type": "LoaderThing"}, {"type": "LoaderNeedy", "spots": []} ] } ]})",
                "/objects/0/components/1/thing", "required reference is not set"},
        BadCase{"RequiredReferenceNull",
                R"({"objects": [ { "name": "A", "components": [ {"type": "LoaderNeedy", "thing": null, "spots": []} ] } ]})",
                "/objects/0/components/0/thing", "required reference is not set"},
        BadCase{"RequiredListMissing",
                R"({"objects": [ { "name": "A", "components": [ {"type": "LoaderThing"}, {"type": "LoaderNeedy", "thing": "A"} ] } ]})",
                "/objects/0/components/1/spots", "required reference is not set"},
        BadCase{"RequiredListElementNull",
                R"({"objects": [ { "name": "A", "children": [ {"name": "B", "components": [ {"type": "LoaderThing"},
                      {"type": "LoaderNeedy", "thing": "A/B", "spots": ["A/B", null]} ] } ] } ]})",
                "/objects/0/children/0/components/1/spots/1", "required reference is not set"},
        BadCase{"BadVector", R"({"objects": [ { "name": "A", "position": [1, 2] } ]})", "/objects/0/position",
                "[x, y, z]"},
        BadCase{"UnknownObjectKey", R"({"objects": [ { "name": "A", "colour": 1 } ]})", "/objects/0/colour",
                "unknown key"},
        BadCase{"MissingTemplate", R"({"objects": [ { "template": "templates/none" } ]})", "/objects/0/template",
                "cannot open"},
        // Numbers that do not fit what they set, and transforms that are no transforms.
        BadCase{"HugePosition", R"({"objects": [ { "name": "A", "position": [1e308, 0, 0] } ]})", "/objects/0/position/0",
                "finite"},
        BadCase{"ZeroScale", R"({"objects": [ { "name": "A", "scale": [1, 0, 1] } ]})", "/objects/0/scale",
                "a scale of 0"},
        BadCase{"ZeroQuaternion", R"({"objects": [ { "name": "A", "rotation": [0, 0, 0, 0] } ]})", "/objects/0/rotation",
                "length 0"},
        BadCase{"IntTooLarge",
                R"({"objects": [ { "name": "A", "components": [ {"type": "LoaderThing", "count": 1e12} ] } ]})",
                "/objects/0/components/0/count", "fits"},
        BadCase{"IntegerTooLarge",
                R"({"objects": [ { "name": "A", "components": [ {"type": "LoaderThing", "count": 1000000000000} ] } ]})",
                "/objects/0/components/0/count", "does not fit"},
        BadCase{"FloatOutOfRange",
                R"({"objects": [ { "name": "A", "components": [ {"type": "LoaderThing", "speed": 1e300} ] } ]})",
                "/objects/0/components/0/speed", "finite"},
        // References stay inside the data folder; nothing outside is opened (or quoted).
        BadCase{"TemplateUpAndOut", R"({"objects": [ { "template": "../../etc/passwd" } ]})", "/objects/0/template",
                "'..' leaves the data folder"},
        BadCase{"TemplateAbsolute", R"({"objects": [ { "template": "/etc/passwd" } ]})", "/objects/0/template",
                "outside the data folder"},
        BadCase{"TemplateDevice", R"({"objects": [ { "template": "templates/zero" } ]})", "/objects/0/template",
                "not a regular file"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// The same fault as the UnknownComponent case, seen from outside the process and with the scene
// given as a file path instead of a name.
TEST(AppDataErrors, MalformedSceneExitsWithStatusTwoAndOneLine) {
    TempDir dir;
    auto file = dir.Write("broken.json", R"({"objects": [ { "name": "A", "components": [ {"type": "Nope"} ] } ]})");
    auto r = testsupport::RunProgram("gloopolis", {"--headless", "--data-dir", (dir.path() / "store").string(),
                                                   "--scene", file.string(), "--until", "frames:5"});
    EXPECT_EQ(r.status, 2);
    // Compares the whole of standard error, newline included, so an extra log line would fail the
    // test too.
    EXPECT_EQ(r.err, file.lexically_normal().string() + ": /objects/0/components/0/type: unknown component type 'Nope'\n");
}

// The error is placed at the reference that closes the loop, followed by the chain of files from
// the start. Starting at a.json, its child loads b.json, whose "template" asks for a.json again,
// so the line names b.json and ends in "a -> b -> a".
TEST_F(LoaderTest, TemplateCyclesAreOneLineNamingTheFiles) {
    const std::string self = dir.Write("templates/self.json", R"({"template": "templates/self"})").lexically_normal().string();
    const std::string a = dir.Write("templates/a.json", R"({"name": "A", "children": [ {"template": "templates/b"} ]})")
                              .lexically_normal().string();
    const std::string b = dir.Write("templates/b.json", R"({"template": "templates/a"})").lexically_normal().string();
    const std::pair<const char*, std::string> cases[] = {
        {"templates/self", self + ": /template: template cycle: " + self + " -> " + self},
        {"templates/a", b + ": /template: template cycle: " + a + " -> " + b + " -> " + a},
    };
    for (const auto& [resource, line] : cases) {
        try {
            // The temporary Template is enough, because the cycle has to be found during
            // Instantiate, before it can recurse without end.
            Template(resource).Instantiate();
            ADD_FAILURE() << resource << ": expected a DataError";
        } catch (const DataError& e) {
            EXPECT_EQ(std::string(e.what()), line);
        }
        // Template a describes an object with a child, so a failure in the child must leave no
        // half-built parent.
        EXPECT_EQ(engine.LiveObjectCount(), 0u) << resource;
    }
}

// Calls LoadDocument directly, so no scene or template needs to be built for these checks.
TEST_F(LoaderTest, DataFilesAreRegularFilesUnderTheSizeLimit) {
    const auto fifo = dir.path() / "templates" / "fifo.json";
    std::filesystem::create_directories(fifo.parent_path());
    // Opening a FIFO for reading normally blocks until a writer appears. A loader that opened the
    // file before looking at its type would hang here instead of failing.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    {
        // The inner scope closes the stream, so the file is fully written before it is loaded.
        std::ofstream big(dir.path() / "templates" / "big.json");
        // The two brackets bring the size to kMaxFileBytes + 2, just over the limit. The content
        // is an empty JSON array, so size is the one reason to refuse it.
        big << "[" << std::string(DataLoader::kMaxFileBytes, ' ') << "]";
    }
    // The link's target is relative to its own folder, so it points at itself and opening it
    // fails.
    std::filesystem::create_symlink("loop.json", dir.path() / "templates" / "loop.json");
    const std::pair<const char*, const char*> cases[] = {
        {"templates/fifo", "not a regular file"}, {"templates/big", "larger than the 16 MB"},
        {"templates/loop", "cannot open the file"}};
    for (const auto& [resource, fragment] : cases) {
        try {
            DataLoader::LoadDocument(resource);
            ADD_FAILURE() << resource;
        } catch (const DataError& e) {
            EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
        }
    }
}

TEST(AppDataErrors, BadArgumentsExitWithStatusTwo) {
    TempDir dir;
    const std::string store = (dir.path() / "store").string();
    // Serves as a number far out of range and as a long value to echo. The messages quote its
    // first 20 digits and then "...", which keeps the line short.
    const std::string huge(300, '9');
    struct Case {
        std::vector<std::string> args;
        const char* line;  // the start of the one line on standard error
    };
    // Each `line` is a prefix. An empty one accepts any text, so the two cases with a missing
    // scene are held to the exit status, the single line and the length limit.
    const Case cases[] = {
        {{"--until", "frames:x"}, "gloopolis: --until frames:N needs"},
        {{"--until", "minutes:3"}, "gloopolis: --until takes"},
        {{"--until", "seconds:1e308"}, "gloopolis: --until seconds:S needs"},
        {{"--until", "battles:" + huge}, "gloopolis: --until battles:N needs a whole number of battles from 1 to 1000000, not '99999999999999999999...'"},
        {{"--no-such-flag"}, "gloopolis: "},
        {{"--dt", "nan"}, "gloopolis: --dt takes a number of seconds from 0.0001 to 1, not 'nan'"},
        {{"--dt", "inf"}, "gloopolis: --dt takes"},
        {{"--dt", "1e-9"}, "gloopolis: --dt takes"},
        {{"--stop-after", "nan", "--mode", "classic"}, "gloopolis: --stop-after takes"},
        {{"--frames", "-1"}, "gloopolis: --frames takes"},
        {{"--width", "3x"}, "gloopolis: --width takes"},
        {{"--memory-mb", "1e400"}, "gloopolis: --memory-mb takes"},
        {{"--seed", ""}, "gloopolis: --seed takes"},
        {{"--seed", huge}, "gloopolis: --seed takes a whole number from 0 to 4294967295, not '99999999999999999999...'"},
        {{"--until", ""}, "gloopolis: --until needs a value"},
        {{"--data-dir", ""}, "gloopolis: --data-dir needs a value"},
        {{"--headless", "--data-dir", store, "--summary", store + "/prefs.sqlite3", "--until", "frames:1"},
         "gloopolis: --summary '"},
        {{"--headless", "--data-dir", store, "--mode", "classic", "--record", "/dev/null"},
         "gloopolis: --record '/dev/null' exists and is not a regular file"},
        {{"--headless", "--data-dir", store, "--scene", "Nowhere", "--until", "frames:1"}, ""},
        {{"--headless", "--data-dir", store, "--scene", (dir.path() / "none.json").string(), "--until", "frames:1"},
         ""},
    };
    for (const Case& c : cases) {
        auto r = testsupport::RunProgram("gloopolis", c.args);
        // The unknown flag is passed alone, so the second argument may not exist.
        const std::string shown = c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
        EXPECT_EQ(r.status, 2) << shown << ": " << r.err;
        EXPECT_EQ(r.err.rfind(c.line, 0), 0u) << shown << ": " << r.err;
        // One newline in total means one message: no usage text or log lines alongside it.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << shown << ": " << r.err;
        EXPECT_LT(r.err.size(), 200u) << shown;
    }
}

TEST(AppDataErrors, TheValidatorPrintsOnlyErrorsAndRefusesWhatTheGameCannotRead) {
    // The project's own data, not a temporary folder. It serves first as the valid example and
    // then as the source of the damaged copy.
    const std::filesystem::path data = Resources::Root();
    auto good = testsupport::RunProgram("gloopolis-validate", {"--data", data.string()});
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.out, "");
    EXPECT_EQ(good.err, "");

    // A copy of the game's data with faults the game would stop on.
    TempDir dir;
    // The faults go into a copy because other tests read the original.
    std::filesystem::copy(data, dir.path(), std::filesystem::copy_options::recursive);
    std::filesystem::remove(dir.path() / "scenes" / "MainMenu.json");
    std::filesystem::create_symlink("loop.json", dir.path() / "templates" / "loop.json");
    dir.Write("templates/self.json", R"({"template": "templates/self"})");
    auto bad = testsupport::RunProgram("gloopolis-validate", {"--data", dir.path().string()});
    EXPECT_EQ(bad.status, 2);
    const std::string root = dir.path().lexically_normal().string();
    // Each line is searched for separately, so their order does not matter. Together with the
    // count of three newlines below, this shows that the three faults are reported and nothing
    // else is.
    for (const std::string& line : {root + "/templates/loop.json: /: cannot open the file: Too many levels of symbolic links",
                                   root + "/templates/self.json: /template: template cycle: ",
                                   root + "/scenes/MainMenu.json: /: missing: the game needs this file"})
        EXPECT_NE(bad.out.find(line), std::string::npos) << bad.out;
    EXPECT_EQ(std::count(bad.out.begin(), bad.out.end(), '\n'), 3) << bad.out;
}

TEST(AppDemo, HeadlessDemoRunsTheLoopRoutinesAndEvents) {
    TempDir dir;
    auto r = testsupport::RunProgram("gloopolis", {"--headless", "--seed", "7", "--data-dir", dir.path().string(),
                                                   "--until", "seconds:5"});
    ASSERT_EQ(r.status, 0) << r.err;
    // 300 frames in 5 simulated seconds is 60 frames a second.
    EXPECT_NE(r.out.find("300 frames, 5.00 simulated seconds"), std::string::npos) << r.out;
    // The beat starts at the first frame: nine beats in five seconds; balls live 2.5 s.
    EXPECT_NE(r.err.find("'Left' heard 9 beats"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("'Right' heard 9 beats"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("spawner made 5 balls, 2 still alive"), std::string::npos) << r.err;
}

// One set of checks: each fault makes the validator and a battle of the game stop with the same
// line (exit 2), whichever of them reads the file.
TEST(AppDataErrors, TheGameAndTheValidatorRefuseTheSameData) {
    // Describes one edit to a copy of the project's data. The pointers hold fixed indexes such as
    // "/objects/1/components/0", so reordering objects or components in those data files means
    // updating them here.
    struct Case {
        const char* file;     // data-relative
        const char* pointer;  // JSON pointer of the value to replace
        const char* value;    // JSON text, or nullptr to remove the key
        const char* line;     // what the one line says after "FILE: "
    };
    const Case cases[] = {
        {"scenes/NewYork.json", "/settings/navigation/cellSize", "0", "/settings/navigation/cellSize: must be between"},
        {"scenes/NewYork.json", "/settings/navigation/tileSize", "0", "/settings/navigation/tileSize: must be between"},
        {"scenes/NewYork.json", "/objects/1/components/0/sideChunks", "1000000",
         "/objects/1/components/0/sideChunks: sideChunks must be from 1 to 1024"},
        {"scenes/NewYork.json", "/objects/1/components/1/EnemyCount", "-1",
         "/objects/1/components/1/EnemyCount: EnemyCount must be from 0 to"},
        {"scenes/NewYork.json", "/objects/1/components/1/EnemyCount", "1e12", "/objects/1/components/1/EnemyCount: "},
        {"materials/city/lane_white.json", "/color", "\"#ffzzff\"", "/color: "},
        {"layers.json", "/collisions/ignore/0/0", "\"Slimy\"", "/collisions/ignore/0/0: "},
        // A required reference, from its field's declaration alone: null, or left out.
        {"ui/battle/BattleUI.json", "/components/1/deathWnd", "null", "/components/1/deathWnd: required reference is not set"},
        {"ui/battle/BattleUI.json", "/components/1/enemyMarkerViewer", nullptr,
         "/components/1/enemyMarkerViewer: required reference is not set"},
    };
    for (const Case& c : cases) {
        // Both branches build a std::string because the conditional operator needs a common type
        // and `value` may be null.
        SCOPED_TRACE(std::string(c.file) + " " + c.pointer + (c.value ? std::string(" = ") + c.value : std::string(" removed")));
        TempDir dir;
        const std::filesystem::path data = dir.path() / "data";
        // A new copy for each case, so a case sees its own fault and not those of earlier ones.
        std::filesystem::copy(Resources::Root(), data, std::filesystem::copy_options::recursive);
        const std::filesystem::path file = data / c.file;
        // The temporary stream is closed at the end of this statement, before the same file is
        // opened for writing below.
        Json doc = Json::parse(std::ifstream(file));
        const Json::json_pointer pointer(c.pointer);
        // Replaces the value in place. The text is parsed as JSON, so a string value needs its own
        // quotes, as in "\"Slimy\"".
        if (c.value) doc[pointer] = Json::parse(c.value);
        else doc[pointer.parent_pointer()].erase(pointer.back());
        // The temporary stream flushes and closes here, so both programs started below read the
        // complete file.
        std::ofstream(file) << doc.dump(1);
        // The validator must print this at the start of one of its lines on standard output; the
        // game must have it in its single line on standard error.
        const std::string expected = file.lexically_normal().string() + ": " + c.line;

        auto validate = testsupport::RunProgram("gloopolis-validate", {"--data", data.string()});
        EXPECT_EQ(validate.status, 2);
        // One of its lines (a scene that uses the file reports it too, naming its template).
        EXPECT_TRUE(validate.out.rfind(expected, 0) == 0 || validate.out.find("\n" + expected) != std::string::npos)
            << validate.out;
        // The game gets the damaged copy through --data, while --data-dir points to a folder
        // beside that copy, so what it stores does not mix with the data under test.
        auto game = testsupport::RunProgram(
            "gloopolis", {"--headless", "--quiet", "--data", data.string(), "--data-dir", (dir.path() / "p").string(),
                          "--seed", "1", "--mode", "classic", "--scene", "NewYork", "--summary", "-"});
        EXPECT_EQ(game.status, 2) << game.err;
        EXPECT_NE(game.err.find(expected), std::string::npos) << game.err;
        // The validator may list several lines for one fault, but the game stops at the first and
        // prints just that one.
        EXPECT_EQ(std::count(game.err.begin(), game.err.end(), '\n'), 1) << game.err;
    }
}
