/*
 * Exercises the text table that Loc loads from a JSON asset, the per-language dictionary behind
 * it, the list of supported languages and the placeholder formatter. The fixture points the
 * resource root at a temporary folder, where each test writes its own asset before loading. Loc
 * keeps its table in static state, so it is unloaded around every fixture test, and within a test
 * the order of writing, loading and reloading matters. Log captures show which problems were
 * reported, and how often.
 */
#include <gtest/gtest.h>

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
        // The old root is remembered before it is replaced, so that TearDown can hand it back to
        // tests that read the real data.
        previousRoot = engine::Resources::Root();
        engine::Resources::SetRoot(dir.path());
        Loc::Unload();
    }
    void TearDown() override {
        Loc::Unload();
        engine::Resources::SetRoot(previousRoot);
    }
    void Asset(const std::string& json) { dir.Write("JsonData/Loc_text.json", json); }

    testsupport::TempDir dir;
    std::filesystem::path previousRoot;
};

// Each row covers one rule: column names match in any case, unknown columns are skipped, rows with
// an empty or absent key are dropped, BROKEN asks for an argument its test doesn't pass, and the
// last row repeats BUY.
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
    // Capturing starts after the load, so the duplicate-key message of the table doesn't disturb
    // the exact counts below.
    engine::LogCapture log;
    EXPECT_EQ(Loc::Text(""), "");
    EXPECT_EQ(Loc::FormattedText("", {1}), "");
    EXPECT_EQ(log.Count("Empty id"), 2u);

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
    // The single argument has index 0, so {1} has nothing to refer to; the raw text is returned
    // and the log names the key.
    EXPECT_EQ(Loc::FormattedText("BROKEN", {1}), "Needs {1}");
    EXPECT_TRUE(log.Contains("BROKEN"));
}

TEST_F(LocTest, OnlyEmptyKeysGiveAnEmptyTable) {
    Asset(R"([{"Key": "", "English": "a", "Russian": "b"}, {"Key": null, "English": "c", "Russian": "d"}])");
    Halvane::Localization::LocDictionary english("English");
    EXPECT_TRUE(english.Dict().empty());
}

TEST_F(LocTest, MissingOrBrokenAssetGivesAnEmptyTable) {
    // The missing file has to come first, because later turns leave an asset behind in the folder.
    // The last text is valid JSON, but an object where an array of rows is expected.
    for (const char* contents : {static_cast<const char*>(nullptr), "{not json", "{\"Key\": \"A\"}"}) {
        SCOPED_TRACE(contents ? contents : "(missing)");
        if (contents) Asset(contents);
        engine::LogCapture log;
        Loc::ReloadData();
        EXPECT_TRUE(log.Contains("Can't load text file"));
        EXPECT_EQ(Loc::Text("BUY"), "BUY");
        EXPECT_TRUE(log.Contains("Wrong text key: BUY"));
    }
}

TEST_F(LocTest, LoadsOncePerProcessUntilReloaded) {
    Asset(R"([{"Key": "BUY", "English": "Buy", "Russian": "Купить"}])");
    engine::LogCapture log;
    Loc::LoadData();
    // The asset changes on disk between the two loads, so getting the old text back proves that
    // the second LoadData didn't read it again.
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
    // An unknown name, a wrong case and an empty name all fall back to English without failing.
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
    const FormatArg args[] = {FormatArg(3), FormatArg("abc"), FormatArg(2.5), FormatArg(4.0f)};
    // Doubled braces stand for literal ones, and a width pads on the left when positive and on the
    // right when negative: "abc" in width 5 gets two spaces.
    const std::pair<const char*, const char*> good[] = {
        {"{0} and {1}", "3 and abc"}, {"{{0}} {0}", "{0} 3"}, {"[{1,5}]", "[  abc]"},
        {"[{1,-5}]", "[abc  ]"},      {"{2}/{3}", "2.5/4"},   {"no braces", "no braces"},
    };
    for (const auto& [format, text] : good) EXPECT_EQ(CompositeFormat(format, args), text) << format;
    // Four arguments allow the indexes 0 to 3, so {4} fails; format specifiers such as D2 are
    // refused as well.
    for (const char* bad : {"{4}", "{", "}", "{x}", "{0:D2}", "{-1}", "{0,}"})
        EXPECT_FALSE(CompositeFormat(bad, args).has_value()) << bad;
}

}  // namespace
