/*
 * Checks the data the game ships together with the checkers that guard it: the text table, the
 * nickname table, the validator for a whole data tree and the required references of templates.
 * The rejection tests start from a valid document, spoil one thing in a copy and expect a
 * DataError that names the fault or its place, so an unrelated error does not pass for the right
 * one. Layer names, the resource root and the loader's cache are shared by the whole process, so
 * the tests that replace them set them back at their end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/core/Engine.h"
#include "engine/data/Fields.h"
#include "engine/data/DataError.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "game/common/Loc.h"
#include "game/common/LocCheck.h"
#include "game/common/LocKeys.h"
#include "game/common/NicknameTable.h"
#include "tests/support/Fixtures.h"

namespace {

// Returns a copy, so a test can spoil its document without changing the one the loader handed out.
engine::Json LoadShipped(const std::string& resource) {
    return *engine::DataLoader::LoadDocument(resource);
}

// Expects `check` to throw a DataError whose message contains `fragment`.
template <class F>
void ExpectDataError(F&& check, const std::string& fragment) {
    // Just DataError is caught here; an exception of another type leaves the function and gtest
    // reports it as a failure.
    try {
        check();
        ADD_FAILURE() << "accepted; expected an error about: " << fragment;
    } catch (const engine::DataError& e) {
        EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
    }
}

TEST(LocAssetCheck, ShippedAssetHasEveryKeyInBothLanguages) {
    const engine::Json doc = LoadShipped("JsonData/Loc_text");
    EXPECT_NO_THROW(Zelvo::CheckLocTable(doc, "Loc_text.json"));
    for (const char* language : {"English", "Russian"}) {
        // An unknown language name falls back to English without an error, so these names must
        // match the supported ones exactly.
        Halvane::Localization::LocDictionary d(language);
        const auto dict = d.Dict();
        for (const auto& k : Zelvo::LocKeys::kAll) {
            // Stops the test here, because at() below would throw on a missing key.
            ASSERT_TRUE(dict.contains(k.name)) << language << " " << k.name;
            // Compared in both directions: a key with one argument must contain {0}, and a key
            // without arguments must not.
            EXPECT_EQ(dict.at(std::string(k.name)).find("{0}") != std::string::npos, k.arguments == 1) << k.name;
        }
    }
}

TEST(LocAssetCheck, RejectsBrokenAssets) {
    // A complete valid table, then one fault at a time.
    engine::Json good = engine::Json::array();
    for (const auto& k : Zelvo::LocKeys::kAll)
        good.push_back({{"Key", k.name}, {"English", k.arguments ? "x {0}" : "x"}, {"Russian", k.arguments ? "х {0}" : "х"}});
    // Screen labels are a separate list and get plain text without a placeholder.
    for (const auto& k : Zelvo::LocKeys::kScreenLabels) good.push_back({{"Key", k.name}, {"English", "x"}, {"Russian", "х"}});
    // If the starting table were itself refused, the cases below could fail for a reason other
    // than their own fault.
    ASSERT_NO_THROW(Zelvo::CheckLocTable(good, "f.json"));

    struct Case {
        const char* what;
        // Changes the table in place; the loop hands it a fresh copy for each case.
        std::function<void(engine::Json&)> spoil;
        const char* error;
    };
    // Several cases spoil item 0, which is the first entry of kAll. They rely on that entry being
    // ADDTIME and taking no argument, so reordering the key list means adjusting them.
    const Case cases[] = {
        {"duplicate", [](engine::Json& j) { j.push_back({{"Key", "BUY"}, {"English", "b"}, {"Russian", "б"}}); },
         "key BUY is already at"},
        {"missing key", [](engine::Json& j) { j.erase(j.begin()); }, "missing key(s) the game uses: ADDTIME"},
        {"no Russian", [](engine::Json& j) { j[0].erase("Russian"); }, "has no Russian text"},
        {"empty English", [](engine::Json& j) { j[0]["English"] = ""; }, "has no English text"},
        {"argument unused",
         [](engine::Json& j) {
             // Found by name, since this case needs a key that takes an argument and its position
             // does not matter.
             for (auto& item : j)
                 if (item["Key"] == "FIRSTPLC") item["English"] = "Win battles";
         },
         "does not use {0}"},
        {"stray placeholder", [](engine::Json& j) { j[0]["Russian"] = "время {0}"; }, "do not fit 0 argument"},
        {"empty key", [](engine::Json& j) { j.push_back({{"Key", ""}, {"English", "b"}, {"Russian", "б"}}); },
         "non-empty key"},
        {"not an array", [](engine::Json& j) { j = engine::Json::object(); }, "expected an array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Json spoilt = good;
        c.spoil(spoilt);
        ExpectDataError([&] { Zelvo::CheckLocTable(spoilt, "f.json"); }, c.error);
    }
}

TEST(NicknameTableCheck, ShippedTable) {
    const auto& names = Zelvo::NicknameTable::Names();
    ASSERT_EQ(names.size(), 322u);
    // Counts distinct names: one surplus copy among 322 entries leaves 321.
    std::map<std::string, int> count;
    for (const auto& n : names) {
        EXPECT_TRUE(Zelvo::NicknameTable::IsValidName(n)) << n;
        ++count[n];
    }
    EXPECT_EQ(count.size(), 321u) << "exactly one entry is in the table twice";
}

TEST(NicknameTableCheck, RejectsBadTables) {
    // The shipped table already holds its one permitted repeat, so copying a name over its
    // neighbour makes a second and is refused.
    const engine::Json shipped = LoadShipped(Zelvo::NicknameTable::resource);
    struct Case {
        const char* what;
        std::function<void(engine::Json&)> spoil;
        const char* error;
    };
    // Cases that overwrite an entry keep the count at 322, so the rule for single names is reached
    // instead of the count check. "FifteenLetters1" has 15 characters, which is over the limit,
    // and "Q" is under the minimum. The expected fragment is the JSON pointer of the entry that
    // was changed.
    const Case cases[] = {
        {"too few", [](engine::Json& j) { j["names"].erase(j["names"].begin()); }, "expected 322 nicknames, found 321"},
        {"underscore", [](engine::Json& j) { j["names"][5] = "Bad_Name"; }, "/names/5"},
        {"too long", [](engine::Json& j) { j["names"][6] = "FifteenLetters1"; }, "/names/6"},
        {"too short", [](engine::Json& j) { j["names"][7] = "Q"; }, "/names/7"},
        {"accented", [](engine::Json& j) { j["names"][8] = "Zoë"; }, "/names/8"},
        {"second repeat", [](engine::Json& j) { j["names"][1] = j["names"][0]; }, "only one entry"},
        {"not a text", [](engine::Json& j) { j["names"][9] = 7; }, "/names/9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Json spoilt = shipped;
        c.spoil(spoilt);
        ExpectDataError([&] { Zelvo::NicknameTable::FromJson(spoilt, "nicknames.json"); }, c.error);
    }
}

// The validator the build runs reports our files by name.
TEST(DataValidator, ReportsOurFilesWithTheirPlace) {
    // The validator loads the tree's layer names into the process; put the current ones back.
    std::vector<std::pair<std::string, int>> layers;
    // Walks the 32 layer slots and keeps the named ones with their index, so each name goes back
    // to its own slot.
    for (int i = 0; i < 32; ++i)
        if (std::string name = engine::LayerMask::LayerToName(i); !name.empty()) layers.emplace_back(name, i);
    // A destructor does the restoring, so it also happens if the test leaves early. The object is
    // declared after the list it refers to and is therefore destroyed before it.
    struct RestoreLayers {
        std::vector<std::pair<std::string, int>>& layers;
        ~RestoreLayers() { engine::LayerMask::SetLayers(layers); }
    } restore{layers};

    // Four of the five files have a fault: keys missing from the text table, one nickname where
    // 322 are expected, a size that falls from 2 to 1, and a refused cost. The layers file is
    // valid.
    testsupport::TempDir dir;
    dir.Write("layers.json", R"({"layers": {"Default": 0}})");
    dir.Write("JsonData/Loc_text.json", R"([{"Key": "BUY", "English": "Buy", "Russian": "Купить"}])");
    dir.Write("tables/nicknames.json", R"({"names": ["Solo"]})");
    dir.Write("tables/SlimeProgressBots.json", R"({"sizeAndPoints": [{"size": 2, "neededPoint": 5, "feedPoint": 1},
                                                                     {"size": 1, "neededPoint": 5, "feedPoint": 1}]})");
    dir.Write("tables/SlimeCollection.json", R"({"avatarAndCosts": [{"slime": "t/a", "AvatarID": 1, "cost": 7, "value": 1}]})");
    const auto errors = engine::ValidateDataTree(dir.path());
    // Both fragments must be in the same message, so a place from one error cannot pair with a
    // reason from another.
    const auto has = [&](const std::string& a, const std::string& b) {
        return std::any_of(errors.begin(), errors.end(), [&](const std::string& e) {
            return e.find(a) != std::string::npos && e.find(b) != std::string::npos;
        });
    };
    EXPECT_TRUE(has("Loc_text.json: /: missing key(s) the game uses: ADDTIME, ADD_TIME,", "EATEN_CITY")) << ::testing::PrintToString(errors);
    EXPECT_TRUE(has("nicknames.json: /names:", "found 1"));
    EXPECT_TRUE(has("SlimeProgressBots.json: /sizeAndPoints/1/size:", "grow"));
    EXPECT_TRUE(has("SlimeCollection.json: /avatarAndCosts/0/cost:", "cost"));
    // One error per faulty file; a fifth would mean a fault reported twice or a complaint about
    // the valid file.
    EXPECT_EQ(errors.size(), 4u) << ::testing::PrintToString(errors);
}

// The game's templates declare the references they cannot work without: one left out, the
// template is refused at the reference's place, from that declaration alone.
TEST(RequiredReferences, AGameTemplateWithoutOneIsRefusedAtItsPlace) {
    struct Case {
        const char* file;     // data-relative
        const char* pointer;  // the reference removed
    };
    // The pointers address components and children by position, so reordering them in a template
    // means updating its entry here.
    const Case cases[] = {
        {"templates/traffic/car_base.json", "/components/0/foodCar"},
        {"templates/traffic/pedestrian.json", "/components/0/foodHuman"},
        {"templates/avatars/base_body.json", "/components/1/triggerSphere"},
        {"templates/avatars/base_body.json", "/children/2/components/3/mySlime"},
        {"templates/avatars/base_body.json", "/children/3/components/0/die"},
        {"templates/avatars/base_body.json", "/children/4/components/1/oneShotSource"},
        {"templates/avatars/parts/eyes.json", "/components/2/eyasMesh"},
    };
    const std::filesystem::path oldRoot = engine::Resources::Root();
    testsupport::TempDir dir;
    // The whole tree is copied, so the spoiled templates never touch the real data and the rest of
    // it stays in place for the build.
    std::filesystem::copy(oldRoot, dir.path(), std::filesystem::copy_options::recursive);
    engine::Resources::SetRoot(dir.path());
    engine::LoadProjectSettings(dir.path());  // the layer names the templates use
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.pointer);
        const std::filesystem::path file = (dir.path() / c.file).lexically_normal();
        // Keeps the exact text to write back after the case, because base_body.json is used by
        // four cases and each must remove only its own reference.
        std::string original;
        {
            std::ifstream in(file);
            original.assign(std::istreambuf_iterator<char>(in), {});
        }
        engine::Json doc = engine::Json::parse(original);
        const engine::Json::json_pointer pointer(c.pointer);
        ASSERT_TRUE(doc.contains(pointer)) << "the shipped template sets it";
        // For "/components/0/foodCar" the parent is "/components/0" and the last part is
        // "foodCar", so one member is removed and the component stays.
        doc[pointer.parent_pointer()].erase(pointer.back());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the loader reads it.
        std::ofstream(file) << doc.dump(1);
        // The same path is loaded again with new contents; a cached document would hide the
        // change.
        engine::DataLoader::ClearCache();
        // A new engine per case keeps objects from a half-built template out of the next one.
        engine::Engine engine;
        try {
            engine::DataLoader::BuildTemplate(engine, file.string(), nullptr, false);
            ADD_FAILURE() << "accepted";
        } catch (const engine::DataError& e) {
            // The whole message is compared, which is why the path was normalised above.
            EXPECT_EQ(std::string(e.what()), file.string() + ": " + c.pointer + ": required reference is not set");
        }
        std::ofstream(file) << original;
    }
    engine::LoadProjectSettings(oldRoot);
    engine::Resources::SetRoot(oldRoot);
    // Cleared after the root is back, so documents read from the temporary copy are not served to
    // later tests.
    engine::DataLoader::ClearCache();
}

}  // namespace
