// The game in Russian (--lang ru), drawn on Mesa's software GL in an OpenGL 3.3 core and an
// OpenGL ES 3.0 context: the menu from its first start (consent, main screen, options, avatars),
// then a battle's HUD, its three offer windows and every game-over screen (Classic, Eat All, and
// Deathmatch with each of its end reasons). On every screen each drawn text is in Russian where
// the table has it, has all its glyphs in the font and stays inside its box, measured with the
// renderer's own layout. Set GLOOPOLIS_UI_SNAPSHOTS to a folder to get the PNGs.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "game/battle/DeathMatchRound.h"
#include "engine/data/Fields.h"
#include "game/battle/SlimeSorting.h"
#include "game/common/Loc.h"
#include "game/menu/EntryPointMain.h"
#include "game/menu/GDPRScreen.h"
#include "game/menu/MainScreen.h"
#include "game/menu/MainUI.h"
#include "game/menu/Options.h"
#include "game/menu/PlayButtons.h"
#include "game/menu/avatars/AvatarsScreen.h"
#include "tests/engine/backend/VirtualDisplay.h"
#include "tests/window/BattleWindowFixture.h"
#include "tests/window/TextFitSupport.h"
#include "tests/window/WindowShotSupport.h"

namespace {

using namespace windowtest;

constexpr int kWidth = 540, kHeight = 960;

nlohmann::json Table() {
    std::ifstream in(std::filesystem::path(GLOOPOLIS_SOURCE_DATA_DIR) / "JsonData/Loc_text.json");
    EXPECT_TRUE(in) << "no localisation table";
    return in ? nlohmann::json::parse(in) : nlohmann::json::array();
}

// The English texts that differ in Russian, up to their first placeholder ("Kills {0}": "Kills"):
// one of them drawn on a Russian screen is a text that was not translated.
std::vector<std::string> EnglishPhrases() {
    std::vector<std::string> phrases;
    for (const auto& item : Table()) {
        const std::string english = item.at("English").get<std::string>();
        if (english == item.at("Russian").get<std::string>()) continue;
        std::string phrase = english.substr(0, english.find('{'));
        while (!phrase.empty() && (phrase.back() == ' ' || phrase.back() == ':')) phrase.pop_back();
        if (phrase.size() >= 2 && std::isalpha(static_cast<unsigned char>(phrase[0]))) phrases.push_back(phrase);
    }
    return phrases;
}

// Whether `phrase` is in `text` as whole words.
bool ContainsWords(const std::string& text, const std::string& phrase) {
    for (size_t at = text.find(phrase); at != std::string::npos; at = text.find(phrase, at + 1)) {
        const bool startsWord = at == 0 || !std::isalpha(static_cast<unsigned char>(text[at - 1]));
        const size_t end = at + phrase.size();
        const bool endsWord = end >= text.size() || !std::isalpha(static_cast<unsigned char>(text[end]));
        if (startsWord && endsWord) return true;
    }
    return false;
}

// Every Russian text of the table can be drawn: each of its characters has a glyph in the
// regular and the bold face (the interface uses both).
TEST(RussianTexts, EveryTextOfTheTableHasItsGlyphs) {
    engine::backend::FontLibrary fonts;
    std::string error;
    ASSERT_TRUE(fonts.Open(error)) << error;
    const nlohmann::json table = Table();
    ASSERT_GT(table.size(), 50u);
    for (const auto& item : table) {
        const std::string russian = item.at("Russian").get<std::string>();
        for (engine::FontStyle style : {engine::FontStyle::Normal, engine::FontStyle::Bold})
            EXPECT_EQ(MissingGlyphs(fonts, russian, style), "") << item.at("Key").get<std::string>() << ": " << russian;
    }
}

class RussianScreens : public GlShotTest<kWidth, kHeight> {
protected:
    void SetUp() override {
        GlShotTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::string fontError;
        ASSERT_TRUE(fonts.Open(fontError)) << fontError;
        lang = harness::Language::Russian;
    }
    // Draws the screen, checks that something is drawn, and that every text fits.
    void Check(const std::string& name) {
        SCOPED_TRACE(name);
        const RgbaImage img = Shot("ru_" + name);
        EXPECT_GT(DistinctColours(img), 30u) << "a drawn screen";
        EXPECT_GT(ExpectTextsFit(Engine(), fonts, name), 0) << "no text on the screen";
        // Nothing left in English.
        for (const engine::Text* text : DrawnTexts(Engine()))
            for (const std::string& phrase : english)
                EXPECT_FALSE(ContainsWords(text->displayedText(), phrase))
                    << name << ": " << text->gameObject().Path() << " '" << text->displayedText() << "' is in English";
    }
    static bool Ready(const engine::Selectable* s) {
        return s && s->gameObject().activeInHierarchy() && s->IsInteractable();
    }
    void Press(const engine::Selectable* s, const char* what) {
        ASSERT_TRUE(RunUntil([&] { return Ready(s); }, 10)) << what << " never took presses";
        ClickButton(*s);
    }

    engine::backend::FontLibrary fonts;
    const std::vector<std::string> english = EnglishPhrases();
};

TEST_P(RussianScreens, TheMenuFromItsFirstStart) {
    StartApp(kWidth, kHeight, 5);
    ASSERT_EQ(Loc::ChosenLanguage(), "Russian");
    Engine().LoadSceneNow("MainMenu");
    ASSERT_TRUE(RunUntil([&] { return Menu() && Menu()->ConsentScreen() && Ready(Menu()->ConsentScreen()->acceptButton); }, 20));
    Seconds(1);
    Check("consent");
    Press(Menu()->ConsentScreen()->acceptButton, "accept");

    Zelvo::MainUI::MainScreen& main = *Menu()->mainUI->mainScreen;
    ASSERT_TRUE(RunUntil([&] { return Menu()->InitCompleted() && Ready(main.playButtons->Play()); }, 20));
    Seconds(1.5);
    EXPECT_EQ(main.playButtons->Play()->GetComponentInChildren<engine::Text>()->text, Loc::Text("PLAY"));
    EXPECT_EQ(Loc::Text("PLAY"), "Играть");
    Check("main");

    Press(main.optionsButton, "options");
    Zelvo::MainUI::Options& options = *Menu()->mainUI->options;
    ASSERT_TRUE(RunUntil([&] { return Ready(options.closeButton); }, 5));
    Seconds(1);
    EXPECT_EQ(options.lable->text, "Настройки");
    ASSERT_NE(options.language, nullptr);
    EXPECT_EQ(options.language->label->text, "Русский");
    Check("options");
    Press(options.closeButton, "close");

    Press(main.skinsButton, "avatars");
    Zelvo::MainUI::AvatarsScreen& avatars = *Menu()->mainUI->avatarScreen;
    ASSERT_TRUE(RunUntil([&] { return Ready(avatars.exitButton); }, 10));
    Seconds(1);
    Check("avatars");
}

TEST_P(RussianScreens, TheBattleItsOffersAndEveryGameOverScreen) {
    StartBattle(kWidth, kHeight);
    ASSERT_EQ(Loc::Language(), "Russian");
    ASSERT_TRUE(RunUntil([&] { return RoundTime() > 2; }, 10)) << "the round did not start";
    Zelvo::GameUI::GameUI& ui = *UI();
    Check("hud");

    // The three offer windows, each answered "no".
    const struct {
        const char* name;
        Halvane::UI::SelectionWindow* window;
        std::function<void()> show;
    } offers[] = {
        {"offer_half_time", ui.halfTimeWnd, [&] { ui.ShowTimeOutChoice([] {}, [] {}, true, true); }},
        {"offer_resurrection", ui.deathWnd, [&] { ui.OfferResurrection([] {}, [] {}, true, true); }},
        {"offer_extra_time", ui.extraTimeWnd, [&] { ui.ShowContinueChoice([] {}, [] {}, true, true, *Round()); }},
    };
    for (const auto& offer : offers) {
        offer.show();
        ASSERT_TRUE(RunUntil([&] { return Ready(offer.window->refuseButton); }, 5)) << offer.name;
        Seconds(0.5);
        Check(offer.name);
        ClickButton(*offer.window->refuseButton);
        ASSERT_TRUE(RunUntil([&] { return !offer.window->gameObject().activeInHierarchy(); }, 5)) << offer.name;
    }

    // Classic's own end, then the other modes' screens with the same slimes.
    Round()->OnTimeIsUp();
    ASSERT_TRUE(Round()->IsEnded());
    Seconds(2);
    EXPECT_EQ(ui.classicGameOverScreen->reason->text, "Время вышло");
    Check("game_over_classic");
    ui.classicGameOverScreen->gameObject().SetActive(false);

    ui.ShowEatAllGameOver(Loc::Text("TIMEISUP"), *entry->foodCourt, [] {});
    Seconds(2.5);
    Check("game_over_eat_all");
    ui.eatAllGameOverScreen->gameObject().SetActive(false);

    const std::vector<Zelvo::Avatar::Slime*> slimes = Round()->Board()->slimes;
    for (const char* reason : {DeathMatchRound::eatenReason, DeathMatchRound::winReason, DeathMatchRound::timeReason}) {
        const std::string shown = DeathMatchRound::ReasonText(reason);
        EXPECT_NE(shown, reason) << "translated";
        ui.ShowDeathMatchGameOver(slimes, shown, [] {});
        Seconds(1.5);
        EXPECT_EQ(ui.deathmatchGameOverScreen->reason->text, shown);
        Check(std::string("game_over_deathmatch_") + (reason == DeathMatchRound::eatenReason ? "eaten"
                                                     : reason == DeathMatchRound::winReason ? "win"
                                                                                            : "time"));
        ui.deathmatchGameOverScreen->gameObject().SetActive(false);
    }
}

INSTANTIATE_TEST_SUITE_P(Contexts, RussianScreens, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Gles30" : "Gl33"; });

}  // namespace
