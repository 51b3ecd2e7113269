/*
 * Tests the game's text lookup from the JSON table up to the start of the program: loading, key
 * lookup, placeholder formatting, choice of language and switching at run time. Loc holds its
 * table for the whole process and loads it once, so the fixture unloads it around each test and
 * points the resource root at a temporary directory. A test writes its asset first and then loads;
 * a later change to the file shows only after a reload. The last test runs the built game against
 * broken tables and checks its exit status and error output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/Debug.h"
#include "engine/data/Resources.h"
#include "game/common/Loc.h"
#include "tests/support/Fixtures.h"

using Halvane::Localization::LocDictionary;
using Halvane::Localization::SupportedLangs;
using Halvane::Localization::SystemLanguage;

namespace {

class LocTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousRoot = engine::Resources::Root();
        engine::Resources::SetRoot(dir.path());
        // Loading happens once per process, so a table left by an earlier test would keep this
        // test's asset from being read.
        Loc::Unload();
    }
    void TearDown() override {
        Loc::Unload();
        engine::Resources::SetRoot(previousRoot);
    }
    // Writes the file and nothing more; a table that is already loaded stays as it is until
    // ReloadData.
    void Asset(const std::string& json) { dir.Write("JsonData/Loc_text.json", json); }

    testsupport::TempDir dir;
    // Taken before the root is moved to the temporary directory, which is deleted with the
    // fixture.
    std::filesystem::path previousRoot;
};

// Mixes good items with awkward ones: member names in other letter cases, an extra member, items
// without a usable key, a text asking for {1} where callers pass one argument, and a second BUY.
// The tests below each lean on some of these, so a change here can affect several of them.
const char* kSmallTable = R"([
  {"Key": "FIRSTPLC", "English": "Win {0} battles", "Russian": "Победи в боях: {0}"},
  {"key": "BUY", "ENGLISH": "Buy", "russian": "Купить", "Note": "ignored"},
  {"Key": "", "English": "never shown", "Russian": "-"},
  {"English": "no key at all", "Russian": "-"},
  {"Key": "BROKEN", "English": "Needs {1}", "Russian": "-"},
  {"Key": "BUY", "English": "Second buy", "Russian": "-"}
])";

TEST_F(LocTest, LooksUpEnglishTexts) {
    Asset(kSmallTable);
    // The capture must exist before the load, because the messages checked below are written
    // during it.
    engine::LogCapture log;
    Loc::LoadData();
    EXPECT_TRUE(log.Contains("English"));
    EXPECT_TRUE(log.Contains("Loc is loaded"));
    EXPECT_TRUE(log.Contains("Duplicate text key BUY"));
    EXPECT_EQ(Loc::Text("BUY"), "Buy") << "item keys match without case; the first duplicate wins";
    EXPECT_EQ(Loc::FormattedText("FIRSTPLC", {3}), "Win 3 battles");
    EXPECT_TRUE(Loc::ContainsKey("FIRSTPLC"));
    EXPECT_FALSE(Loc::ContainsKey(""));
    EXPECT_FALSE(Loc::ContainsKey("buy")) << "lookups are exact";
}

TEST_F(LocTest, EmptyAndUnknownKeys) {
    Asset(kSmallTable);
    Loc::LoadData();
    engine::LogCapture log;
    EXPECT_EQ(Loc::Text(""), "");
    EXPECT_EQ(Loc::FormattedText("", {1}), "");
    EXPECT_EQ(log.Count("Empty id"), 2u);

    // Starts the count afresh, so the single entry expected next can only come from the unknown
    // key.
    log.Clear();
    EXPECT_EQ(Loc::Text("NOPE"), "NOPE");
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].type, engine::LogType::Warning);
    EXPECT_EQ(log.Entries()[0].text, "Wrong text key: NOPE");
    EXPECT_EQ(Loc::FormattedText("NOPE", {5}), "NOPE") << "the key is formatted as if it were the text";
}

TEST_F(LocTest, ATextThatDoesNotFitItsArgumentsIsShownAsItIs) {
    Asset(kSmallTable);
    Loc::LoadData();
    engine::LogCapture log;
    // One argument fills index 0 only, so {1} has no value. The raw text comes back and the log
    // names the key, instead of the call failing.
    EXPECT_EQ(Loc::FormattedText("BROKEN", {1}), "Needs {1}");
    EXPECT_TRUE(log.Contains("BROKEN"));
}

TEST_F(LocTest, OnlyEmptyKeysGiveAnEmptyTable) {
    Asset(R"([{"Key": "", "English": "a", "Russian": "b"}, {"Key": null, "English": "c", "Russian": "d"}])");
    // The dictionary reads the asset by itself, without going through the table that Loc holds.
    Halvane::Localization::LocDictionary english("English");
    EXPECT_TRUE(english.Dict().empty());
}

TEST_F(LocTest, MissingOrBrokenAssetGivesAnEmptyTable) {
    // The missing file must be the first case, since the later ones write the asset and nothing
    // removes it. The cast gives the list one element type, which a bare nullptr beside string
    // literals would not allow.
    for (const char* contents : {static_cast<const char*>(nullptr), "{not json", "{\"Key\": \"A\"}"}) {
        SCOPED_TRACE(contents ? contents : "(missing)");
        if (contents) Asset(contents);
        engine::LogCapture log;
        // A reload is needed here: LoadData would keep the table from the previous pass.
        Loc::ReloadData();
        EXPECT_TRUE(log.Contains("Can't load text file"));
        // With no entries in the table the lookup falls back to returning the key itself.
        EXPECT_EQ(Loc::Text("BUY"), "BUY");
        EXPECT_TRUE(log.Contains("Wrong text key: BUY"));
    }
}

TEST_F(LocTest, LoadsOncePerProcessUntilReloaded) {
    Asset(R"([{"Key": "BUY", "English": "Buy", "Russian": "Купить"}])");
    engine::LogCapture log;
    Loc::LoadData();
    // The file changes between the two loads; the old text and the single log entry below show
    // that the second load left it unread.
    Asset(R"([{"Key": "BUY", "English": "Purchase", "Russian": "Купить"}])");
    Loc::LoadData();  // the other scene entry
    EXPECT_EQ(log.Count("Loc is loaded"), 1u);
    EXPECT_EQ(Loc::Text("BUY"), "Buy");
    Loc::ReloadData();
    EXPECT_EQ(Loc::Text("BUY"), "Purchase");
}

TEST_F(LocTest, DictionaryPerLanguage) {
    Asset(kSmallTable);
    LocDictionary russian("Russian");
    EXPECT_EQ(russian.sl(), SystemLanguage::Russian);
    EXPECT_EQ(russian.Dict().at("BUY"), "Купить");
    // Names are matched with their letter case, so even "russian" ends up with the English texts.
    for (const char* other : {"Klingon", "russian", ""}) {
        LocDictionary d(other);
        EXPECT_EQ(d.sl(), SystemLanguage::English) << other;
        EXPECT_EQ(d.Dict().at("BUY"), "Buy");
    }
}

TEST(SupportedLangsTest, NamesMatchExactly) {
    EXPECT_EQ(SupportedLangs::Default(), "English");
    EXPECT_EQ(SupportedLangs::NativeName("Russian"), "Русский");
    EXPECT_EQ(SupportedLangs::NativeName("English"), "English");
    EXPECT_EQ(SupportedLangs::NativeName("Elvish"), "Elvish");
    EXPECT_TRUE(SupportedLangs::Supported("Russian"));
    EXPECT_FALSE(SupportedLangs::Supported("russian"));
    EXPECT_TRUE(SupportedLangs::Supported(SystemLanguage::Russian));
    EXPECT_EQ(SupportedLangs::nativeLangNames().size(), 2u);
}

TEST(CompositeFormatTest, Placeholders) {
    using Zelvo::CompositeFormat;
    using Zelvo::FormatArg;
    // Four arguments give valid indexes 0 to 3. The last two show how numbers print: 2.5 keeps its
    // fraction and 4.0f becomes plain 4.
    const FormatArg args[] = {FormatArg(3), FormatArg("abc"), FormatArg(2.5), FormatArg(4.0f)};
    // Doubled braces stand for a literal brace. A width pads with spaces, on the left when
    // positive and on the right when negative: "abc" in 5 gets two.
    const std::pair<const char*, const char*> good[] = {
        {"{0} and {1}", "3 and abc"}, {"{{0}} {0}", "{0} 3"}, {"[{1,5}]", "[  abc]"},
        {"[{1,-5}]", "[abc  ]"},      {"{2}/{3}", "2.5/4"},   {"no braces", "no braces"},
    };
    for (const auto& [format, text] : good) EXPECT_EQ(CompositeFormat(format, args), text) << format;
    // An index past the arguments, a lone brace, a format specifier or a missing width gives no
    // result at all, so the caller can tell a failure from a text.
    for (const char* bad : {"{4}", "{", "}", "{x}", "{0:D2}", "{-1}", "{0,}"})
        EXPECT_FALSE(CompositeFormat(bad, args).has_value()) << bad;
}

}  // namespace

namespace {

TEST(SupportedLangsTest, LanguageOfALocale) {
    // Only the language part before the first separator counts, in either letter case, and it must
    // match whole: "rus" is not "ru". C and POSIX name no language.
    const std::pair<const char*, const char*> cases[] = {
        {"ru", "Russian"},          {"ru_RU.UTF-8", "Russian"}, {"ru-RU", "Russian"}, {"RU_ru", "Russian"},
        {"en_GB@euro", "English"}, {"en", "English"},          {"C", ""},           {"POSIX", ""},
        {"C.UTF-8", ""},           {"de_DE.UTF-8", ""},        {"", ""},            {"rus", ""},
    };
    for (const auto& [locale, language] : cases) EXPECT_EQ(SupportedLangs::FromLocale(locale), language) << locale;
    const std::vector<std::string> preferred = {"de_DE", "C", "ru_RU", "en_US"};
    EXPECT_EQ(SupportedLangs::FirstSupported(preferred), "Russian") << "the first supported one, in order";
    EXPECT_EQ(SupportedLangs::FirstSupported(std::vector<std::string>{"fr", "ja_JP"}), "");
    // The languages form a ring, and an unknown name leads to English.
    EXPECT_EQ(SupportedLangs::Next("English"), "Russian");
    EXPECT_EQ(SupportedLangs::Next("Russian"), "English");
    EXPECT_EQ(SupportedLangs::Next("Klingon"), "English");
}

TEST(SupportedLangsTest, TheEnvironmentsMessageLocaleAsPosixReadsIt) {
    struct Case {
        // A null pointer stands for a variable that is not set at all.
        const char *all, *messages, *lang;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"ru_RU.UTF-8", "en_US", "en_US", {"ru_RU.UTF-8"}},
        {"", "ru_RU", "en_US", {"ru_RU"}},
        {nullptr, nullptr, "ru_RU.UTF-8", {"ru_RU.UTF-8"}},
        {"de_DE", nullptr, "ru_RU", {"de_DE"}},  // LC_ALL rules even when unsupported
        {nullptr, nullptr, nullptr, {}},
    };
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    // Holds copies, because a pointer from getenv may become invalid once the environment is
    // changed. No value means the variable was not set.
    std::optional<std::string> saved[3];
    for (int i = 0; i < 3; ++i)
        if (const char* v = std::getenv(names[i])) saved[i] = v;
    for (const Case& c : cases) {
        const char* values[] = {c.all, c.messages, c.lang};
        for (int i = 0; i < 3; ++i) {
            // The last argument makes setenv overwrite an existing value; without it, the values
            // of the previous case would stay.
            if (values[i]) setenv(names[i], values[i], 1);
            else unsetenv(names[i]);
        }
        // A failed EXPECT lets the loop go on, so the restoring code below is still reached.
        EXPECT_EQ(SupportedLangs::EnvironmentLocales(), c.expected) << (c.lang ? c.lang : "(no LANG)");
    }
    for (int i = 0; i < 3; ++i) {
        // A variable that was absent before is removed again, not left holding the last case's
        // value.
        if (saved[i]) setenv(names[i], saved[i]->c_str(), 1);
        else unsetenv(names[i]);
    }
}

class LocLanguageTest : public LocTest {
protected:
    // The sources are dropped first, then the base class unloads the table and restores the root.
    // The base call must stay, because this override replaces it.
    void TearDown() override {
        Loc::ResetLanguageSources();
        LocTest::TearDown();
    }
};

TEST_F(LocLanguageTest, TheRunsChoiceThenTheSavedOneThenTheSystemsThenEnglish) {
    using Saved = std::optional<std::string>;
    const struct {
        const char* forced;
        // No value means that the player has no saved choice.
        Saved saved;
        // Locale names in order of preference: with de_DE before ru_RU the first is unsupported,
        // so Russian is chosen.
        std::vector<std::string> system;
        const char* chosen;
    } cases[] = {
        {"", std::nullopt, {}, "English"},
        {"", std::nullopt, {"C.UTF-8"}, "English"},
        {"", std::nullopt, {"de_DE", "ru_RU"}, "Russian"},
        {"", Saved("English"), {"ru_RU"}, "English"},
        {"", Saved("Klingon"), {"ru_RU"}, "Russian"},  // an unknown saved value is passed over
        {"Russian", Saved("English"), {"en_US"}, "Russian"},
        {"English", Saved("Russian"), {"ru_RU"}, "English"},
    };
    Asset(kSmallTable);
    for (const auto& c : cases) {
        // The lambda owns a copy of the saved value, so it does not depend on the loop's data when
        // it is called later.
        Loc::SetLanguageSources(c.forced, [s = c.saved] { return s; }, c.system);
        EXPECT_EQ(Loc::ChosenLanguage(), c.chosen);
        // ChosenLanguage answers from the sources alone, while Language and the texts follow only
        // after a load.
        Loc::ReloadData();
        EXPECT_EQ(Loc::Language(), c.chosen);
        EXPECT_EQ(Loc::Text("BUY"), std::string(c.chosen) == "Russian" ? "Купить" : "Buy");
    }
}

TEST_F(LocLanguageTest, SwitchingReloadsAndTellsOnlyOnAChange) {
    Asset(kSmallTable);
    // The saved choice is Russian, so the English text further down can only come from the
    // explicit switch.
    Loc::SetLanguageSources("", [] { return std::optional<std::string>("Russian"); }, {});
    int changed = 0;
    const engine::EventToken token = Loc::LanguageChanged().Add([&] { ++changed; });
    EXPECT_TRUE(Loc::SetLanguage("English")) << "before loading: remembered for the load";
    EXPECT_EQ(changed, 0);
    Loc::LoadData();
    EXPECT_EQ(Loc::Text("BUY"), "Buy") << "the switch wins over the saved choice";
    // The texts change at once, without a further LoadData call, and the listener is told once.
    EXPECT_TRUE(Loc::SetLanguage("Russian"));
    EXPECT_EQ(Loc::Text("BUY"), "Купить");
    EXPECT_EQ(changed, 1);
    // Asking for the current language still succeeds; only the event is left out.
    EXPECT_TRUE(Loc::SetLanguage("Russian"));
    EXPECT_EQ(changed, 1) << "the same language: nothing to tell";
    // A refused name returns false and leaves the language as it was, letter case included.
    EXPECT_FALSE(Loc::SetLanguage("russian"));
    EXPECT_FALSE(Loc::SetLanguage("Klingon"));
    EXPECT_EQ(Loc::Language(), "Russian");
    // The handler refers to a local counter, so it must be removed before the test returns.
    Loc::LanguageChanged().Remove(token);
}



// The game itself refuses a broken text table at start-up, headless and in the window, with one
// line naming the file, the place and the fault, and the data error status (2); the generic loader
// above still shows what it can of any table (the small tables of these tests).
TEST(LocStartupTest, ABrokenTextTableStopsTheGameWithOneLine) {
    const std::filesystem::path source = std::filesystem::path(GLOOPOLIS_SOURCE_DATA_DIR) / "JsonData/Loc_text.json";
    const nlohmann::json table = nlohmann::json::parse(std::ifstream(source));
    // The helpers below index the table and loop over its items, so another shape has to stop the
    // test here.
    ASSERT_TRUE(table.is_array());
    // Copies every item except those with the given key, which leaves a table that is well formed
    // but incomplete.
    auto without = [&](std::string_view key) {
        nlohmann::json t = nlohmann::json::array();
        for (const auto& item : table)
            if (item.value("Key", "") != key) t.push_back(item);
        return t.dump(1);
    };
    // Removes by position, because the expected message names the place as /1/Russian.
    auto withoutRussian = [&](size_t index) {
        nlohmann::json t = table;
        t[index].erase("Russian");
        return t.dump(1);
    };
    // Read from the shipped table, so the expected line stays right if another key moves to that
    // position.
    const std::string secondKey = table[1].value("Key", "");
    const struct {
        const char* name;
        std::optional<std::string> text;  // none: the file is missing
        std::string line;                 // after "FILE: "
    } cases[] = {
        {"bad JSON", std::string(R"([{"Key": "BUY", "English": "Buy",)"), "/: invalid JSON: parse error at line 1"},
        {"not an array", std::string(R"({"Key": "BUY", "English": "Buy", "Russian": "Купить"})"),
         "/: expected an array of texts"},
        {"a key the game uses missing", without("KILLS_COUNT"), "/: missing key(s) the game uses: KILLS_COUNT"},
        {"a language missing", withoutRussian(1), "/1/Russian: key " + secondKey + " has no Russian text"},
        {"no file", std::nullopt, "/: cannot open the file"},
    };
    // Five faults times three ways of starting make 15 runs of the program.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::filesystem::path data = dir.path() / "data";
        // The game gets a full data tree in which only the text table is broken, so the reported
        // error can be put down to that file.
        std::filesystem::copy(GLOOPOLIS_SOURCE_DATA_DIR, data, std::filesystem::copy_options::recursive);
        const std::filesystem::path file = data / "JsonData/Loc_text.json";
        // The temporary stream closes at once, so the game reads a complete file.
        if (c.text) std::ofstream(file, std::ios::trunc) << *c.text;
        else std::filesystem::remove(file);
        // Normalised so that the path has the same form as in the program's message.
        const std::string expected = file.lexically_normal().string() + ": " + c.line;
        const std::vector<std::string> common = {"--data", data.string(), "--data-dir", (dir.path() / "p").string(),
                                                 "--seed", "1"};
        // Three ways to start: a chosen scene without a window, a headless run limited by frames,
        // and the ordinary window run. The table must be refused in each of them.
        const std::vector<std::vector<std::string>> runs = {
            {"--headless", "--quiet", "--mode", "classic", "--scene", "NewYork", "--summary", "-"},
            {"--headless", "--quiet", "--until", "frames:10"},
            {"--frames", "5", "--width", "320", "--height", "480"},  // the window (or its headless stand-in)
        };
        for (const auto& extra : runs) {
            std::vector<std::string> args = common;
            args.insert(args.end(), extra.begin(), extra.end());
            // The last argument serves as the label of the run: "-", "frames:10" or "480".
            SCOPED_TRACE(extra.back());
            const auto r = testsupport::RunProgram("gloopolis", args);
            // A mismatch prints the program's error output and goes on, so one wrong run does not
            // hide the others.
            EXPECT_EQ(r.status, 2) << r.err;
            // (Without a display the window run plays the menu loop headless, which prefixes the line.)
            EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
            // (The display library may say why it found no display.)
            if (extra.front() == "--headless") {
                // One newline means that the error is the only line written, with no further
                // messages before or after it.
                EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            }
            EXPECT_EQ(r.out.find("frames"), std::string::npos) << "nothing ran: " << r.out;
        }
    }
}

}  // namespace
