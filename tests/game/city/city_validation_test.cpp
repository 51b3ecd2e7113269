// The data validator's city checks on a small battle city and a small menu city written for the
// test: the sound ones pass; a copy broken in one way fails with one line naming the file, the
// JSON path of the object at fault and what is wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/core/Core.h"
#include "engine/data/Fields.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "engine/navigation/NavMesh.h"
#include "game/city/road/Road.h"
#include "tests/support/Fixtures.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// Builds small city scenes as JSON, breaks them one fault at a time and checks that the data
// validator and the game's own scene load report the same fault. The builders produce a sound
// battle city and cut a menu city out of it; the table of broken cases edits fresh copies of these
// and holds the expected path and message. The fixture writes a scene into a temporary data folder
// and validates the whole folder, while GameLoad points the engine at that folder and loads the
// scene for real. The expected paths are made of array indices, so the order of objects, children
// and components in the builders is part of the tests.
Json Position(double x, double y, double z) { return Json::array({x, y, z}); }

// Height is fixed at 0, the level of the floor's top, so a node is off the floor in height only
// when a case replaces its position.
Json Node(double x, double z, double radius = 1) {
    return {{"position", Position(x, 0, z)}, {"radius", radius}};
}

// A 40 × 40 floor inside a 50 × 50 field (5 chunks of 10), a ring of four nodes for people and
// for cars, 8 slime starts, two pedestrian starts and one food.
Json BattleCity() {
    // The floor reaches 20 units from the centre and the field 25, which leaves a strip 5 wide
    // that is inside the field but not walkable. Several broken cases depend on that strip. The
    // collider is 1 thick and centred at -0.5, so its top lies at height 0.
    Json floor = {{"name", "Floor"},
                  {"layer", "Ground"},
                  {"components",
                   {{{"type", "MeshFilter"}, {"mesh", {{"primitive", "plane"}, {"size", {40, 40}}}}},
                    {{"type", "BoxCollider"}, {"size", {40, 1, 40}}, {"center", {0, -0.5, 0}}}}}};
    Json ring = Json::array({Node(-10, -10), Node(10, -10), Node(10, 10), Node(-10, 10)});
    // Cars: a lane each way round the ring.
    Json peopleEdges = Json::array(), carEdges = Json::array();
    // The remainder closes the ring: for i = 3 the link runs from node 3 back to node 0.
    for (int i = 0; i < 4; ++i) {
        peopleEdges.push_back({{"node1", i}, {"node2", (i + 1) % 4}});
        carEdges.push_back({{"node1", i}, {"node2", (i + 1) % 4}});
    }
    // The reversed links bring the cars to eight lanes, so each node has two ways in and two ways
    // out, and a case can remove some without cutting off more than one node.
    for (int i = 0; i < 4; ++i) carEdges.push_back({{"node1", (i + 1) % 4}, {"node2", i}});
    Json roads = {{"name", "Roads"},
                  {"children",
                   {{{"name", "HumanRoad"}, {"components", {{{"type", "Road"}, {"nodes", ring}, {"edges", peopleEdges}}}}},
                    {{"name", "CarRoad"}, {"components", {{{"type", "Road"}, {"nodes", ring}, {"edges", carEdges}}}}}}}};
    // The keeper refers to its starts by scene path, so the paths are collected in the same loop
    // that names the objects. The x values run from -7 to 7 in steps of 2, all on the floor.
    Json starts = Json::array(), startPaths = Json::array();
    for (int i = 0; i < 8; ++i) {
        const std::string name = "Slime_" + std::to_string(i);
        starts.push_back({{"name", name}, {"position", Position(-7 + 2 * i, 0, 0)}});
        startPaths.push_back("City/SpawnPoints/" + name);
    }
    Json people = Json::array();
    for (int i = 0; i < 2; ++i)
        people.push_back({{"name", "Human_" + std::to_string(i)},
                          {"position", Position(-10, 0, -5 + 10 * i)},
                          {"components", {{{"type", "SpawnPoint"}, {"spawnType", "Human"}}}}});
    // The kiosk has no food component, just a mesh and layer 8, yet the broken cases expect the
    // checks to report it as food.
    Json food = {{"name", "Kiosk"},
                 {"layer", 8},
                 {"position", Position(3, 0, 3)},
                 {"components", {{{"type", "MeshFilter"}, {"mesh", {{"primitive", "box"}, {"size", {1, 1, 1}}}}}}}};
    // The resulting indices are 0 floor, 1 roads, 2 slime starts, 3 pedestrian starts, 4 road
    // users and 5 kiosk. The expected paths and MenuCity both count on them, so a new child
    // belongs at the end.
    Json city = {{"name", "City"},
                 {"children",
                  {floor, roads, {{"name", "SpawnPoints"}, {"children", starts}},
                   {{"name", "HumanSpawns"}, {"children", people}},
                   {{"name", "RoadUsers"}, {"components", {{{"type", "RoadUsers"}}}}}, food}}};
    // This is object 1, with the field, the slime keeper and the battle entry as components 0, 1
    // and 2. The broken cases reach them by these numbers.
    Json battle = {{"name", "Battle"},
                   {"components",
                    {{{"type", "Field"}, {"chunkSize", 10}, {"sideChunks", 5}},
                     {{"type", "SlimeKeeper"}, {"spawnPoint", startPaths}},
                     {{"type", "EntryPointGame"},
                      {"carRoad", "City/Roads/CarRoad"},
                      {"humenRoad", "City/Roads/HumanRoad"},
                      {"roadUsers", "City/RoadUsers"}}}}};
    return {{"name", "Village"}, {"objects", {city, battle}}};
}

// The menu: the same floor and people ring, one pedestrian start, no battle.
Json MenuCity() {
    Json city = BattleCity();
    Json& children = city["objects"][0]["children"];
    // Children are picked by index: floor, roads and pedestrian starts. The roads stay at index 1,
    // so a path to the people graph reads the same in both cities.
    Json menu = Json::array({children[0], children[1], children[3]});
    menu[1]["children"].erase(1);  // people only
    return {{"name", "MainMenu"}, {"objects", {{{"name", "City"}, {"children", menu}}}}};
}

// Returns a reference into the scene itself, so assigning through it changes the scene. An unknown
// name throws, which keeps a misspelt case from quietly editing nothing. The reference must not be
// kept once the children array changes.
Json& Child(Json& parent, const std::string& name) {
    for (Json& c : parent["children"])
        if (c["name"] == name) return c;
    throw std::runtime_error("no child " + name);
}
Json& City(Json& scene) { return scene["objects"][0]; }
// Relies on the Road being the first component of its object.
Json& RoadOf(Json& scene, const char* road) { return Child(Child(City(scene), "Roads"), road)["components"][0]; }

class CityValidation : public ::testing::Test {
protected:
    testsupport::TempDir dir;

    // The real layers.json is copied in because the fixture floor names its layer "Ground" instead
    // of giving a number.
    void SetUp() override {
        fs::create_directories(dir.path() / "scenes");
        fs::copy_file(fs::path(GLOOPOLIS_SOURCE_DATA_DIR) / "layers.json", dir.path() / "layers.json");
    }

    // The validator's lines for the one scene file `name` holding `scene`.
    std::vector<std::string> Validate(const std::string& name, const Json& scene) {
        const fs::path file = dir.Write("scenes/" + name + ".json", scene.dump(1));
        // The whole folder is checked, not just this file, so the scene is removed afterwards.
        // Otherwise a broken Village would still add its line when MainMenu is validated next.
        std::vector<std::string> lines = engine::ValidateDataTree(dir.path());
        fs::remove(file);
        return lines;
    }
};

TEST_F(CityValidation, SoundFixturesPass) {
    auto battle = Validate("Village", BattleCity());
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(battle.empty()) << battle.front();
    auto menu = Validate("MainMenu", MenuCity());
    EXPECT_TRUE(menu.empty()) << menu.front();
}

// One fault and the line it must produce. The menu flag picks both the builder and the scene name,
// and edit works in place on a freshly built scene, so cases cannot affect each other.
struct BrokenCase {
    const char* what;
    bool menu;
    std::function<void(Json&)> edit;
    const char* jsonPath;  // where the line must point
    const char* message;   // what it must say
};
// Each copy broken in one way: the line the checks must give for it.
const std::vector<BrokenCase>& BrokenCases() {
    // Built once and shared by the validator test and the game load test. The positions are chosen
    // against the edges at 20 and 25: x = 30 is outside the field and gets that message alone
    // although it is off the floor too, while x = 23 is inside the field and gets the walkable
    // mesh message.
    static const std::vector<BrokenCase> cases = {
        {"people graph in two pieces", false,
         [](Json& s) {
             // The links 0-1, 1-2 and 2-0 form a triangle that leaves node 3 without any link, so
             // it is the one node to report.
             RoadOf(s, "HumanRoad")["edges"] = Json::array(
                 {{{"node1", 0}, {"node2", 1}}, {{"node1", 1}, {"node2", 2}}, {{"node1", 2}, {"node2", 0}}});
         },
         "/objects/0/children/1/children/0/components/0/nodes/3",
         "node 3 of road 'City/Roads/HumanRoad' is not connected to node 0"},
        {"car node without an outgoing link", false,
         [](Json& s) {
             // Dropping the links that start at node 3 removes 3 to 0 and 3 to 2. The lanes 2 to 3
             // and 0 to 3 stay, so a car can still arrive there but not leave.
             Json kept = Json::array();
             for (const Json& e : RoadOf(s, "CarRoad")["edges"])
                 if (e["node1"] != 3) kept.push_back(e);
             RoadOf(s, "CarRoad")["edges"] = kept;
         },
         "/objects/0/children/1/children/1/components/0/nodes/3",
         "node 3 of car road 'City/Roads/CarRoad' has no outgoing link"},
        {"a car node no lane leads to", false,
         [](Json& s) {
             // The opposite of the case before: node 3 has a lane out to node 0, but no lane ends
             // at it. Nodes 0, 1 and 2 form a loop of their own and stay sound.
             RoadOf(s, "CarRoad")["edges"] = Json::array({{{"node1", 0}, {"node2", 1}}, {{"node1", 1}, {"node2", 2}},
                                                          {{"node1", 2}, {"node2", 0}}, {{"node1", 3}, {"node2", 0}}});
         },
         "/objects/0/children/1/children/1/components/0/nodes/3",
         "node 3 of car road 'City/Roads/CarRoad' cannot be reached along the lanes from node 0"},
        {"road node outside the field", false,
         [](Json& s) { RoadOf(s, "CarRoad")["nodes"][1]["position"] = Position(30, 0, -10); },
         "/objects/0/children/1/children/1/components/0/nodes/1",
         "node 1 of road 'City/Roads/CarRoad' at (30.00, 0.00, -10.00) lies outside the field (-25.0 .. 25.0"},
        {"road node off the floor inside the field", false,
         [](Json& s) { RoadOf(s, "HumanRoad")["nodes"][2]["position"] = Position(23, 0, 10); },
         "/objects/0/children/1/children/0/components/0/nodes/2",
         "node 2 of road 'City/Roads/HumanRoad' at (23.00, 0.00, 10.00) is not on the walkable mesh"},
        {"slime start off the floor", false,
         [](Json& s) { Child(Child(City(s), "SpawnPoints"), "Slime_5")["position"] = Position(0, 4, 0); },
         "/objects/0/children/2/children/5",
         "slime start 'City/SpawnPoints/Slime_5' at (0.00, 4.00, 0.00) is not on the walkable mesh"},
        {"too few slime starts", false,
         [](Json& s) { s["objects"][1]["components"][1]["spawnPoint"].erase(7); },
         "/objects/1/components/1/spawnPoint", "the slime keeper has 7 slime starts; a battle city needs at least 8"},
        {"pedestrian start off the floor", false,
         [](Json& s) { Child(Child(City(s), "HumanSpawns"), "Human_1")["position"] = Position(-22, 0, 5); },
         "/objects/0/children/3/children/1",
         "pedestrian start 'City/HumanSpawns/Human_1' at (-22.00, 0.00, 5.00) is not on the walkable mesh"},
        {"city food outside the field", false,
         [](Json& s) { Child(City(s), "Kiosk")["position"] = Position(3, 0, 26); },
         "/objects/0/children/5", "food 'City/Kiosk' at (3.00, 0.00, 26.00) lies outside the field"},
        {"city food off the walkable floor", false,
         [](Json& s) { Child(City(s), "Kiosk")["position"] = Position(22, 0, 0); },
         "/objects/0/children/5", "food 'City/Kiosk' at (22.00, 0.00, 0.00) is not on the walkable floor"},
        {"an authored food component outside the field", false,
         [](Json& s) {
             // Appended after the kiosk, so it becomes child 6. It has a food component and no
             // mesh, unlike the kiosk, and x = -40 is beyond the field edge at -25.
             City(s)["children"].push_back(
                 {{"name", "Statue"}, {"position", Position(-40, 0, 0)}, {"components", {{{"type", "FoodStuff"}}}}});
         },
         "/objects/0/children/6", "food 'City/Statue' at (-40.00, 0.00, 0.00) lies outside the field"},
        {"no people graph on the battle entry", false,
         [](Json& s) { s["objects"][1]["components"][2].erase("humenRoad"); }, "/objects/1/components/2/humenRoad",
         "required reference is not set"},
        {"no road users on the battle entry", false,
         [](Json& s) { s["objects"][1]["components"][2].erase("roadUsers"); }, "/objects/1/components/2/roadUsers",
         "required reference is not set"},
        {"menu: people node off the floor", true,
         [](Json& s) { RoadOf(s, "HumanRoad")["nodes"][0]["position"] = Position(-10, 3, -10); },
         "/objects/0/children/1/children/0/components/0/nodes/0",
         "node 0 of road 'City/Roads/HumanRoad' at (-10.00, 3.00, -10.00) is not on the walkable mesh"},
    };
    return cases;
}

TEST_F(CityValidation, EachBrokenFixtureFailsWithOneLine) {
    for (const BrokenCase& c : BrokenCases()) {
        SCOPED_TRACE(c.what);
        const std::string name = c.menu ? "MainMenu" : "Village";
        Json scene = c.menu ? MenuCity() : BattleCity();
        c.edit(scene);
        auto lines = Validate(name, scene);
        // The count is asserted before front() is used below. The message handles an empty list
        // itself, since it is built exactly when the count is wrong.
        ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "no line" : lines.front() + " / " + lines.back());
        const std::string& line = lines.front();
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_NE(line.find("scenes/" + name + ".json: /objects"), std::string::npos) << line;
        EXPECT_NE(line.find(c.jsonPath), std::string::npos) << line;
        EXPECT_NE(line.find(c.message), std::string::npos) << line;
        // A single line could still stand for several faults, so the count of one above is not
        // enough.
        EXPECT_EQ(line.find("more problems"), std::string::npos) << "one fault, one problem: " << line;
    }
}

// The game's way in: a scene named and loaded into an engine set up as a session sets it up
// (scene names found in the data folder, the walkable mesh a service), which already holds an
// object kept across scenes that the city checks would refuse if it were the city's: a food and
// a pedestrian start far off the floor and outside the field.
class GameLoad {
public:
    // The resource root and the caches are shared by the whole process, so the old root is saved
    // before it is replaced. The caches are emptied because the cases reuse the same scene names
    // with different content. The root has to be set before the template is built, as that is
    // where it is read from.
    explicit GameLoad(const fs::path& root) : oldRoot(engine::Resources::Root()) {
        engine::Resources::SetRoot(root);
        engine::DataLoader::ClearCache();
        engine::NavMeshModule::ClearCache();
        engine::LoadProjectSettings(root);
        game = std::make_unique<engine::Engine>();
        engine::DataLoader::InstallSceneResolver(*game);
        game->Service<engine::NavMeshModule>();
        engine::GameObject* object = engine::DataLoader::BuildTemplate(*game, "templates/Kept", nullptr);
        game->DontDestroyOnLoad(object);
        // The shared token outlives the object, so a test can still ask whether the object is
        // alive after it has been destroyed.
        kept = object->Life();
    }
    // The engine goes first, while the root it was set up with is still in place. The cache is
    // then emptied so that nothing read from the temporary folder is served under the old root.
    ~GameLoad() {
        game.reset();
        engine::DataLoader::ClearCache();
        engine::Resources::SetRoot(oldRoot);
    }
    // Static because the file must exist before a GameLoad is constructed, which builds this
    // template. At x = -40 it has the same position as the statue that the broken cases expect to
    // be refused.
    static void WriteKept(const testsupport::TempDir& dir) {
        const Json kept = {{"name", "Kept"},
                           {"position", Position(-40, 0, 0)},
                           {"components", {{{"type", "FoodStuff"}}, {{"type", "SpawnPoint"}, {"spawnType", "Human"}}}}};
        dir.Write("templates/Kept.json", kept.dump(1));
    }

    fs::path oldRoot;
    std::unique_ptr<engine::Engine> game;
    std::shared_ptr<engine::LifeToken> kept;
};

// A sound city loads in one build: its checks look at the scene the game plays (the kept object
// is not the city's), and the walkable mesh they sample is the one the battle keeps.
TEST_F(CityValidation, TheGameLoadsASoundCityWithOneBuild) {
    GameLoad::WriteKept(dir);
    const std::pair<const char*, Json> cities[] = {{"Village", BattleCity()}, {"MainMenu", MenuCity()}};
    for (const auto& [name, city] : cities) {
        SCOPED_TRACE(name);
        dir.Write(std::string("scenes/") + name + ".json", city.dump(1));
        // A new engine for each city, so the build count below belongs to this load alone.
        GameLoad load(dir.path());
        ASSERT_NO_THROW(load.game->LoadSceneNow(name));
        EXPECT_EQ(load.game->Service<engine::NavMeshModule>().BuildCount(), 1);
        EXPECT_TRUE(load.kept->alive);
        // Shows that the load really put the city into the scene, and did not merely finish
        // without an error.
        EXPECT_FALSE(engine::FindObjectsOfType<Road>().empty());
    }
}

// A broken city is refused by the game's load with the validator's own line, before anything
// starts; the engine is left without the city, and a second try is refused the same way.
TEST_F(CityValidation, TheGameRefusesEachBrokenCityWithTheValidatorsLine) {
    GameLoad::WriteKept(dir);
    for (const BrokenCase& c : BrokenCases()) {
        SCOPED_TRACE(c.what);
        const std::string name = c.menu ? "MainMenu" : "Village";
        Json scene = c.menu ? MenuCity() : BattleCity();
        c.edit(scene);
        // The kept template already lies in the folder, so a count of one also shows that it adds
        // no line of its own. Validate removes the scene file again, which is why it is written a
        // second time below.
        const std::vector<std::string> lines = Validate(name, scene);
        ASSERT_EQ(lines.size(), 1u);
        const fs::path file = dir.Write("scenes/" + name + ".json", scene.dump(1));
        GameLoad load(dir.path());
        // Counted after the kept object was built, so an equal number later means that the refused
        // city left nothing behind.
        const size_t before = load.game->LiveObjectCount();
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                load.game->LoadSceneNow(name);
                ADD_FAILURE() << "the load took the broken city";
            } catch (const engine::DataError& e) {
                // The whole text must match, not just a part, so the game and the validator tool
                // cannot drift apart. Another type of exception is not caught here and fails the
                // test.
                EXPECT_EQ(std::string(e.what()), lines.front());
            }
            EXPECT_EQ(load.game->LiveObjectCount(), before);
            EXPECT_TRUE(load.kept->alive);
        }
        // Without this the next case would validate the folder with the old scene still in it
        // whenever the scene name changes between Village and MainMenu.
        fs::remove(file);
    }
}

// The validator tool takes a data folder given relative to where it runs.
TEST_F(CityValidation, TheToolAcceptsARelativeDataFolder) {
    dir.Write("scenes/Village.json", BattleCity().dump(1));
    // The path is relative to this process's working directory, so the program has to be started
    // from the same one.
    const std::string relative = fs::relative(dir.path(), fs::current_path()).string();
    ASSERT_FALSE(fs::path(relative).is_absolute());
    auto good = testsupport::RunProgram("gloopolis-validate", {"--partial", "--data", relative});
    EXPECT_EQ(good.status, 0) << good.out << good.err;
    EXPECT_EQ(good.out, "");

    Json broken = BattleCity();
    Child(City(broken), "Kiosk")["position"] = Position(3, 0, 26);
    dir.Write("scenes/Village.json", broken.dump(1));
    auto bad = testsupport::RunProgram("gloopolis-validate", {"--partial", "--data", relative});
    // Status 2 with the kiosk's path, and no "cannot open", shows that the tool found the files
    // through the relative path and failed on the city itself.
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.out.find("scenes/Village.json: /objects/0/children/5"), std::string::npos) << bad.out;
    EXPECT_EQ(bad.out.find("cannot open"), std::string::npos) << bad.out;
}

}  // namespace
