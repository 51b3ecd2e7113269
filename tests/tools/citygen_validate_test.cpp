// The city checks of the data validator: the generated scenes pass; a copy broken in one way
// fails with one line naming the file, the JSON path and the fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/data/Resources.h"
#include "engine/data/Fields.h"
#include "engine/data/Validation.h"
#include "tests/support/Fixtures.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// Runs the data validator over a private copy of the data tree that holds one scene at a time,
// either as generated or after an edit to its JSON. ValidateCopy loads the scene from the source
// folder, applies the edit, writes the result into the copy and keeps the lines that name that
// scene. The edits reach their target through Find, FirstInstance and Component, which hand out
// pointers or references into the loaded document, so changes land in what is written. The copy is
// shared by all calls in the process, and each call removes its scene again.
const fs::path kData = GLOOPOLIS_SOURCE_DATA_DIR;

// A file that cannot be opened leaves the text empty, and parsing empty text throws, so a wrong
// scene name stops the test here.
Json Load(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return Json::parse(s.str());
}

// Resolves one path segment per call: "City/Roads/CarRoad" matches "City" in the root's "objects",
// then "Roads/CarRoad" is looked up in that object's "children". The first sibling with a matching
// name decides; a later one of the same name is not tried.
Json* Find(Json& node, const std::string& path) {
    size_t slash = path.find('/');
    const std::string first = path.substr(0, slash);
    Json& list = node.contains("objects") ? node["objects"] : node["children"];
    for (Json& o : list)
        if (o.value("name", "") == first) return slash == std::string::npos ? &o : Find(o, path.substr(slash + 1));
    return nullptr;
}

// The first object under `node` made from a template whose path starts with `prefix`.
Json* FirstInstance(Json& node, const std::string& prefix) {
    // rfind with position 0 can match only at the start, which makes it a prefix test. The node
    // itself is tested before its children, so the result is the first in depth-first order.
    if (node.is_object() && node.value("template", "").rfind(prefix, 0) == 0) return &node;
    for (const char* key : {"objects", "children"})
        if (node.contains(key))
            for (Json& child : node[key])
                if (Json* found = FirstInstance(child, prefix)) return found;
    return nullptr;
}

Json& Component(Json& object, const std::string& type) {
    for (Json& c : object["components"])
        if (c["type"] == type) return c;
    // A reference cannot be null, so a missing component is reported by throwing.
    throw std::runtime_error("no component " + type);
}

// A copy of the data folder holding only `scene` of the scenes, changed by `edit`; the
// validator's lines about it.
std::vector<std::string> ValidateCopy(const std::string& scene, const std::function<void(Json&)>& edit) {
    static testsupport::TempDir base;  // the rest of the data, copied once
    static bool copied = false;
    if (!copied) {
        fs::copy(kData, base.path() / "data", fs::copy_options::recursive);
        for (const auto& e : fs::directory_iterator(base.path() / "data" / "scenes"))
            if (e.is_regular_file() || e.is_directory()) fs::remove_all(e.path());
        copied = true;
    }
    const fs::path file = base.path() / "data" / "scenes" / (scene + ".json");
    // Read from the source folder, since the copy's scenes folder has been emptied.
    Json doc = Load(kData / "scenes" / (scene + ".json"));
    edit(doc);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // validator reads it.
    std::ofstream(file, std::ios::binary) << doc.dump(1);
    std::vector<std::string> errors = engine::ValidateDataTree(base.path() / "data");
    // Without this the next call would validate two scenes together.
    fs::remove(file);
    std::vector<std::string> mine;
    for (const auto& e : errors)
        if (e.find("scenes/" + scene + ".json") != std::string::npos) mine.push_back(e);
    return mine;
}

}  // namespace

TEST(CitygenValidate, GeneratedScenesPass) {
    for (const std::string scene : {"NewYork", "Village", "MainMenu"}) {
        auto errors = ValidateCopy(scene, [](Json&) {});
        EXPECT_TRUE(errors.empty()) << scene << ": " << (errors.empty() ? "" : errors.front());
    }
}

TEST(CitygenValidate, BrokenCopiesFailWithOneLine) {
    struct Case {
        const char* scene;
        const char* what;
        std::function<void(Json&)> edit;
        const char* jsonPath;  // where the line must point
        const char* message;   // what it must say
    };
    // Each edit targets one rule; the food case, for example, sets x to 130 against a limit of 80.
    const Case cases[] = {
        {"NewYork", "a car node without an outgoing link",
         [](Json& s) {
             // Only edges starting at node 7 go. Those leading into it stay, and the node list
             // keeps its indices, so the fault is still reported at nodes/7.
             Json& road = Component(*Find(s, "City/Roads/CarRoad"), "Road");
             Json kept = Json::array();
             for (const Json& e : road["edges"])
                 if (e["node1"] != 7) kept.push_back(e);
             road["edges"] = kept;
         },
         "/components/0/nodes/7", "node 7 of car road 'City/Roads/CarRoad' has no outgoing link"},
        {"Village", "a slime start off the floor",
         [](Json& s) {
             (*Find(s, "City/SpawnPoints/Slime_3"))["position"] = Json::array({0, 0, 300});
         },
         "", "slime start 'City/SpawnPoints/Slime_3' at (0.00, 0.00, 300.00) is not on the walkable mesh"},
        {"NewYork", "food outside the field",
         [](Json& s) { (*FirstInstance(s, "templates/props/buildings/"))["position"][0] = 130; }, "",
         "lies outside the field (-80.0 .. 80.0 on x and z)"},
        {"Village", "a pedestrian start off the floor",
         [](Json& s) {
             (*Find(s, "City/Traffic/HumanSpawns"))["children"][2]["position"] = Json::array({0, 5, 0});
         },
         "", "pedestrian start 'City/Traffic/HumanSpawns/Human_2' at (0.00, 5.00, 0.00) is not on the walkable mesh"},
        {"MainMenu", "a people graph in two pieces",
         [](Json& s) {
             // Dropping edges at both ends cuts node 12 off entirely, while the node itself
             // remains.
             Json& road = Component(*Find(s, "MenuCity/Roads/HumanRoad"), "Road");
             Json kept = Json::array();
             for (const Json& e : road["edges"])
                 if (e["node1"] != 12 && e["node2"] != 12) kept.push_back(e);
             road["edges"] = kept;
         },
         "/components/0/nodes/12", "node 12 of road 'MenuCity/Roads/HumanRoad' is not connected to node 0"},
    };
    for (const Case& c : cases) {
        auto errors = ValidateCopy(c.scene, c.edit);
        // ASSERT rather than EXPECT, because front() below needs a line to exist.
        ASSERT_EQ(errors.size(), 1u) << c.what;
        const std::string& line = errors.front();
        EXPECT_EQ(line.find('\n'), std::string::npos) << c.what;
        // The index after /objects/ is left open, so the check does not depend on the object's
        // place in the scene.
        EXPECT_NE(line.find(std::string("scenes/") + c.scene + ".json: /objects/"), std::string::npos)
            << c.what << ": " << line;
        EXPECT_NE(line.find(c.jsonPath), std::string::npos) << c.what << ": " << line;
        EXPECT_NE(line.find(c.message), std::string::npos) << c.what << ": " << line;
    }
}
