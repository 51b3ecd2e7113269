// The city generator writes the committed city data again, byte for byte, and keeps what others
// add to the scene files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/support/Fixtures.h"
#include "engine/data/Fields.h"

namespace fs = std::filesystem;

namespace {

// The committed data in the source tree. The tests only read or copy from it; each generator run
// writes into a temporary directory.
const fs::path kData = GLOOPOLIS_SOURCE_DATA_DIR;
// Scene names without their extension. The first two keep their city under a root object called
// "City", MainMenu under "MenuCity".
const char* kScenes[] = {"NewYork", "Village", "MainMenu"};

// Reads in binary mode so that no line-ending translation can hide a difference. A file that
// cannot be opened comes back as an empty string.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every file under `relative` in both trees, compared byte for byte (and none missing either way).
void ExpectSameTree(const fs::path& expected, const fs::path& actual, const std::string& relative) {
    // Paths are kept relative to their own tree's root, so the same file has the same name in both
    // lists.
    std::vector<std::string> want, got;
    for (const auto& e : fs::recursive_directory_iterator(expected / relative))
        if (e.is_regular_file()) want.push_back(fs::relative(e.path(), expected).generic_string());
    for (const auto& e : fs::recursive_directory_iterator(actual / relative))
        if (e.is_regular_file()) got.push_back(fs::relative(e.path(), actual).generic_string());
    // Directory iteration has no specified order, so both lists are sorted before they are
    // compared.
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    // A mismatch leaves this helper only, and the calling test goes on. Past this point every name
    // in `want` exists in both trees.
    ASSERT_EQ(want, got) << "the generator writes other files under " << relative;
    // The contents are compared inside EXPECT_TRUE, so a failure names the file instead of
    // printing both texts.
    for (const auto& f : want)
        EXPECT_TRUE(Slurp(expected / f) == Slurp(actual / f)) << f << " differs from a fresh run";
}

// Runs the generator as its own process on the committed level table, so only what already lies in
// `out` differs between the tests.
testsupport::ProcessResult Generate(const fs::path& out) {
    return testsupport::RunProgram(
        "gloopolis-citygen", {"--out", out.string(), "--levels", (kData / "tables/SlimeProgressPlayer.json").string()});
}

// Returns a copy of the first top-level object with this name; objects without a name are passed
// over. The ordered JSON type keeps key order, so comparing two roots also compares the order of
// their keys.
nlohmann::ordered_json Root(const nlohmann::ordered_json& scene, const std::string& name) {
    for (const auto& o : scene["objects"])
        if (o.value("name", "") == name) return o;
    // Becomes a JSON null, which the callers test with is_null().
    return nullptr;
}

}  // namespace

TEST(CitygenGenerate, RegeneratesTheCommittedDataByteForByte) {
    ASSERT_TRUE(fs::exists(testsupport::BinDir() / "gloopolis-citygen"))
        << "gloopolis-citygen is not built (target of tools/citygen)";
    // Into existing copies of the scenes: every byte the same, the others' roots included.
    testsupport::TempDir dir;
    // Only the scenes are copied in. The props and materials compared below must therefore all
    // come from this run.
    for (const char* s : kScenes) {
        fs::create_directories(dir.path() / "scenes");
        fs::copy_file(kData / "scenes" / (std::string(s) + ".json"),
                      dir.path() / "scenes" / (std::string(s) + ".json"));
    }
    auto r = Generate(dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* s : kScenes) {
        const std::string f = std::string("scenes/") + s + ".json";
        EXPECT_TRUE(Slurp(kData / f) == Slurp(dir.path() / f)) << f << " is not what the generator writes";
    }
    ExpectSameTree(kData, dir.path(), "templates/props");
    ExpectSameTree(kData, dir.path(), "materials");
}

// Starts from an empty directory, so no scene has anything to merge with. Only the city root and
// the navigation and render settings are compared, because a committed scene may also hold roots
// added by others.
TEST(CitygenGenerate, FreshScenesHoldTheSameCityAndStartTheBattleSetUp) {
    testsupport::TempDir dir;
    auto r = Generate(dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* s : kScenes) {
        const std::string f = std::string("scenes/") + s + ".json";
        auto committed = nlohmann::ordered_json::parse(Slurp(kData / f));
        auto fresh = nlohmann::ordered_json::parse(Slurp(dir.path() / f));
        const std::string root = std::string(s) == "MainMenu" ? "MenuCity" : "City";
        EXPECT_TRUE(Root(fresh, root) == Root(committed, root)) << f << ": the city root differs from a fresh run";
        EXPECT_EQ(fresh["settings"]["navigation"], committed["settings"]["navigation"]) << f;
        EXPECT_EQ(fresh["settings"]["render"], committed["settings"]["render"]) << f;
    }
    // A new battle scene starts with the entry object, the camera rig and the UI; the menu with
    // its city only.
    auto ny = nlohmann::ordered_json::parse(Slurp(dir.path() / "scenes/NewYork.json"));
    EXPECT_FALSE(Root(ny, "Battle").is_null());
    EXPECT_FALSE(Root(ny, "CameraViewPoint").is_null());
    EXPECT_FALSE(Root(ny, "BattleUI").is_null());
    auto menu = nlohmann::ordered_json::parse(Slurp(dir.path() / "scenes/MainMenu.json"));
    EXPECT_EQ(menu["objects"].size(), 1u);
}

TEST(CitygenGenerate, KeepsOthersRootsAndSettingsAndDropsItsStaleFiles) {
    testsupport::TempDir dir;
    // A menu scene someone extended: an object before the city, one after, a setting of theirs.
    dir.Write("scenes/MainMenu.json", R"({"name": "MainMenu", "settings": {"audio": {"volume": 1}},
        "objects": [{"name": "MenuUI"}, {"name": "MenuCity", "children": [{"name": "Old"}]}, {"name": "Podium"}]})");
    // Two leftovers in directories the generator fills itself, and one file in a neighbouring
    // template directory that it must leave alone.
    dir.Write("templates/props/gone/thing.json", "{}");
    dir.Write("materials/gone.json", "{}");
    dir.Write("templates/other/keep.json", "{}");
    auto r = Generate(dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    auto menu = nlohmann::ordered_json::parse(Slurp(dir.path() / "scenes/MainMenu.json"));
    ASSERT_EQ(menu["objects"].size(), 3u);
    // The order matters as well as the presence: the city is replaced in place at index 1, between
    // its neighbours, and its old child is gone.
    EXPECT_EQ(menu["objects"][0]["name"], "MenuUI");
    EXPECT_EQ(menu["objects"][1]["name"], "MenuCity");
    EXPECT_NE(menu["objects"][1]["children"][0]["name"], "Old");
    EXPECT_EQ(menu["objects"][2]["name"], "Podium");
    EXPECT_EQ(menu["settings"]["audio"]["volume"], 1);
    EXPECT_TRUE(menu["settings"].contains("navigation"));
    EXPECT_FALSE(fs::exists(dir.path() / "templates/props/gone/thing.json"));
    EXPECT_FALSE(fs::exists(dir.path() / "materials/gone.json"));
    EXPECT_TRUE(fs::exists(dir.path() / "templates/other/keep.json"));
}

TEST(CitygenGenerate, RefusesToOverwriteASceneItCannotRead) {
    testsupport::TempDir dir;
    // The text stops inside the objects array, so it cannot be parsed.
    const std::string broken = R"({"name": "NewYork", "objects": [ )";
    dir.Write("scenes/NewYork.json", broken);
    auto r = Generate(dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("NewYork.json"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("not valid JSON"), std::string::npos) << r.err;
    // The refusal must leave the unreadable file exactly as it was, so that whoever wrote it can
    // still repair it.
    EXPECT_EQ(Slurp(dir.path() / "scenes/NewYork.json"), broken);

    // The broken scene is still in this directory, yet the error must name the missing level
    // table.
    auto missing =
        testsupport::RunProgram("gloopolis-citygen", {"--out", dir.path().string(), "--levels", "/no/such/table.json"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("/no/such/table.json"), std::string::npos) << missing.err;
}
