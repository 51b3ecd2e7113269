// The options switches, the rating offer and its answers, the name editor and the way the
// rating window comes after a battle that went well.
#include "engine/device/TouchScreenKeyboard.h"
#include "engine/ui/Image.h"
#include "tests/game/menu/MenuTestSupport.h"

namespace {

using namespace menutest;
using Zelvo::MainMenu::RateUs;
using Zelvo::MainUI::UserChangeName;

// Drives the windows by real clicks and checks three places: what the window shows, the profile in
// memory and the saved text. Tests that change the profile for the start-up do so before
// StartMenu().
class WindowsTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        Returning();
    }
    // Waits up to two seconds for the window. A failed ASSERT in here returns from this helper
    // only, and the calling test goes on.
    void OpenOptions() {
        Click(Screen().optionsButton, "options");
        ASSERT_TRUE(RunUntil([this] { return UI().options->gameObject().activeSelf(); }, 2));
    }
    Zelvo::UI::RateUsWindow& Rating() { return *Screen().rateUs; }
    // A profile the rating offer is due for.
    void DueForRating() {
        // One second past the limit: the thresholds test below shows that 400 is not yet enough.
        Profile().gameplayTime = 401;
        // Call this before StartMenu(): the offer comes with the menu's start. The time is saved
        // with the profile, while the battle's result is a static beside it.
        Persistent::Save();
        BattleResult::succeedInGame = true;
    }
};

TEST_F(WindowsTest, SoundSwitchSetsTheVolumeAtOnceAndSaves) {
    StartMenu();
    OpenOptions();
    auto& sound = *UI().options->sound;
    EXPECT_TRUE(sound.OnIcon->activeSelf());
    Click(sound.button, "sound");
    EXPECT_FALSE(Profile().sound);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.0f);
    EXPECT_TRUE(sound.OffIcon->activeSelf());
    EXPECT_FALSE(sound.OnIcon->activeSelf());
    // Read right after the click, so the switch itself has to save; closing the window is not
    // needed for it.
    EXPECT_NE(Stored().find("\"sound\":false"), std::string::npos);
    // An ad does not bring the sound back.
    Zelvo::AdMediation::Instance().AdStarted.Raise();
    Zelvo::AdMediation::Instance().AdFinished.Raise();
    // The end of an ad applies the profile's setting, which is off here, and not full volume.
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.0f);
    Click(sound.button, "sound");
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 1.0f);

    Click(UI().options->closeButton, "close");
    EXPECT_FALSE(UI().options->gameObject().activeSelf());
    WaitForMainScreen();
}

TEST_F(WindowsTest, VibrationSwitchVibratesWhenTurnedOnAndAtEveryStartWithItOn) {
    StartMenu();
    EXPECT_EQ(vibrator->VibrateCount(), 1u) << "the start applies the setting: one 200 ms pulse";
    // The count and the total run on from the start-up, so the checks below read 1 after switching
    // off and 2 after switching on, not 0 and 1.
    EXPECT_EQ(vibrator->TotalMilliseconds(), 200);
    OpenOptions();
    auto& vibration = *UI().options->vibration;
    Click(vibration.button, "vibration");
    EXPECT_FALSE(Profile().vibration);
    EXPECT_EQ(vibrator->VibrateCount(), 1u) << "turning it off is silent";
    EXPECT_NE(Stored().find("\"vibration\":false"), std::string::npos);
    Click(vibration.button, "vibration");
    EXPECT_TRUE(Profile().vibration);
    EXPECT_EQ(vibrator->VibrateCount(), 2u);
}

// The language switch names the language in use; a click shows the options in the next one at
// once and keeps the choice in the profile as one added key; closing the window brings the whole
// menu back in it.
TEST_F(WindowsTest, LanguageSwitchSwitchesTheTextsAndKeepsTheChoice) {
    // The language is shared by the whole process. A destructor puts it back on every way out,
    // also when a failed ASSERT returns early, so later tests do not start in Russian.
    struct Restore {
        ~Restore() {
            Loc::ResetLanguageSources();
            Loc::Unload();
        }
    } restore;
    StartMenu();
    OpenOptions();
    Zelvo::MainUI::Options& options = *UI().options;
    ASSERT_NE(options.language, nullptr);
    EXPECT_EQ(options.language->label->text, "English");
    EXPECT_EQ(options.languageNotice->text, "Language");
    const std::string before = Stored();
    // A profile whose language was never chosen has no such key; the exact comparison below relies
    // on that.
    ASSERT_EQ(before.find("language"), std::string::npos);

    Click(options.language->button, "language");
    EXPECT_EQ(Profile().language, "Russian");
    // Cuts the closing brace off the old text and appends the key: {"a":1} would become
    // {"a":1,"language":"Russian"}. Comparing the whole text also proves that no other value
    // changed.
    EXPECT_EQ(Stored(), before.substr(0, before.size() - 1) + ",\"language\":\"Russian\"}") << "one key added";
    EXPECT_EQ(options.language->label->text, "Русский");
    EXPECT_EQ(options.lable->text, "Настройки");
    EXPECT_EQ(options.languageNotice->text, "Язык");
    EXPECT_EQ(TextOf(options.closeButton->GetComponentInChildren<engine::Text>()), "ОК") << "the layout's captions too";

    Click(options.closeButton, "close");
    // Closing after a change of language starts the menu anew, and Entry() can be null meanwhile.
    // From here on the window is reached through UI() again, not through the reference taken
    // above.
    ASSERT_TRUE(RunUntil([this] { return Entry() && Entry()->InitCompleted(); }, 10)) << "the menu came back";
    WaitForMainScreen();
    EXPECT_EQ(TextOf(Play().Play()->GetComponentInChildren<engine::Text>()), "Играть");
    EXPECT_EQ(TextOf(UI().options->languageNotice), "Язык");

    // And back: English again, stored so.
    OpenOptions();
    Click(UI().options->language->button, "language");
    EXPECT_EQ(Profile().language, "English");
    // Going back to English keeps the key with the new value; it is not removed again.
    EXPECT_NE(Stored().find(",\"language\":\"English\"}"), std::string::npos);
    EXPECT_EQ(UI().options->lable->text, "Options");
}

TEST_F(WindowsTest, RatingOfferThresholds) {
    // Read once, so that both postponed rows count from the same moment.
    const Zelvo::DateTime now = Zelvo::Clock::UtcNow();
    const struct {
        const char* name;
        bool succeed, rated;
        float playtime;
        int offered;
        // MinValue lies so far back that the day's wait is long over, which leaves the other
        // conditions to decide the row.
        Zelvo::DateTime last;
        bool due;
    } cases[] = {
        {"due", true, false, 401, 0, Zelvo::DateTime::MinValue(), true},
        {"battle went badly", false, false, 401, 0, Zelvo::DateTime::MinValue(), false},
        {"400 s is not enough", true, false, 400, 0, Zelvo::DateTime::MinValue(), false},
        {"already rated", true, true, 5000, 0, Zelvo::DateTime::MinValue(), false},
        {"third offer", true, false, 5000, 2, Zelvo::DateTime::MinValue(), true},
        {"three offers made", true, false, 5000, 3, Zelvo::DateTime::MinValue(), false},
        {"postponed less than a day ago", true, false, 5000, 0, now.AddSeconds(-86399), false},
        {"postponed a day ago", true, false, 5000, 0, now.AddSeconds(-86400), true},
    };
    // Each row that is not due breaks one condition, and its neighbour sits on the other side of
    // the limit: 401 s against 400, two offers against three, 86400 s (24 * 3600) against 86399.
    for (const auto& c : cases) {
        // A fresh profile per row, apart from the fixture's, so nothing carries over from one row
        // to the next.
        PlayerData p;
        p.rated = c.rated;
        p.gameplayTime = c.playtime;
        p.rateOfferedNum = c.offered;
        p.lastRateTime = c.last;
        EXPECT_EQ(RateUs(p, nullptr, "").TimeToShow(c.succeed), c.due) << c.name;
    }
}

TEST_F(WindowsTest, AGoodBattleOpensTheRatingAndEveryOfferCounts) {
    DueForRating();
    StartMenu();
    ASSERT_TRUE(RunUntil([this] { return Rating().gameObject().activeSelf(); }, 2)) << "no rating window";
    // The offer is counted and saved when the window opens, before any answer, so closing it uses
    // up one of the three.
    EXPECT_EQ(Profile().rateOfferedNum, 1);
    EXPECT_NE(Stored().find("\"rateOfferedNum\":1"), std::string::npos);
    EXPECT_FALSE(Rating().rate->interactable) << "no stars yet";
    Click(Rating().close, "close");
    ASSERT_TRUE(RunUntil([this] { return !Rating().gameObject().activeSelf(); }, 2));
    EXPECT_FALSE(Profile().rated);
    // An exact comparison: it holds as long as the clock reads the same now as when the window was
    // closed.
    EXPECT_EQ(Profile().lastRateTime, Zelvo::Clock::UtcNow()) << "closing postpones by a day";
    // The next menu visit is within the day: no offer.
    engine.LoadSceneNow("MainMenu");
    ASSERT_TRUE(RunUntil([this] { return Entry() && Entry()->InitCompleted(); }, 10));
    // A window that stays away can only be shown by giving it time to open; hence the frames
    // before the check.
    Frames(30);
    EXPECT_FALSE(Rating().gameObject().activeSelf());
    EXPECT_EQ(Profile().rateOfferedNum, 1);
}

TEST_F(WindowsTest, StarsAnswerTheOfferThreeRateFiveAlsoOpensTheStore) {
    for (int stars : {3, 5}) {
        SCOPED_TRACE(stars);
        // The saved profile and the one in memory both go. Otherwise the rating given in the
        // three-star round would rule out the offer in the five-star round.
        engine::Prefs::DeleteKey(Persistent::key);
        Persistent::Reset();
        Returning();
        DueForRating();
        StartMenu();
        ASSERT_TRUE(RunUntil([this] { return Rating().gameObject().activeSelf(); }, 2));
        const size_t opened = browser->Opened().size();
        // The stars are counted from zero: three stars is a press on stars[2].
        Click(Rating().stars[static_cast<size_t>(stars - 1)], "star");
        EXPECT_EQ(Rating().rating, stars);
        // A press fills the row up to the pressed star: with three, icons 0 to 2 are full and 3
        // and 4 empty.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Rating().starsIcons[static_cast<size_t>(i)]->sprite, i < stars ? Rating().fillStar : Rating().emptyStar);
        Click(Rating().rate, "rate");
        EXPECT_TRUE(Profile().rated);
        EXPECT_NE(Stored().find("\"rated\":true"), std::string::npos);
        // Both answers mark the profile as rated; five stars open one page and three open none.
        EXPECT_EQ(browser->Opened().size(), opened + (stars == 5 ? 1u : 0u));
        if (stars == 5) {
            EXPECT_EQ(browser->Opened().back(), Entry()->storePage);
        }
    }
}

// Characters are dropped one by one and the rest closes up. Length is not judged here: an empty
// result or a single letter passes, and the minimum of two is applied when the editor takes the
// name.
TEST(NameRules, OnlyAsciiLettersAndDigitsAreKept) {
    const std::pair<const char*, const char*> cases[] = {
        {"ab c!", "abc"}, {"Slime_42", "Slime42"}, {"\xd0\x9f\xd1\x80\xd0\xb8x", "x"}, {"", ""}, {"ZZtop9", "ZZtop9"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(UserChangeName::ValidateName(in), out) << in;
}

// The box opens with the old name selected and a caret: the first key replaces the name, a
// Backspace clears it, Done on the untouched selection keeps it; the caret blinks in place.
TEST_F(WindowsTest, TheOldNameStartsSelectedForReplacement) {
    StartMenu();
    auto& editor = *Screen().userChangeName;
    // The cast needs a ScriptedKeyboard as the installed backend; nothing checks the type here.
    auto& keys = static_cast<engine::ScriptedKeyboard&>(engine::TouchScreenKeyboard::Backend());
    const std::string selected = "<color=" + editor.selectionColor.ToHex() + ">Player</color>";
    const struct {
        const char* what;
        const char* keys;  // typed after opening; "\b" is a Backspace
        const char* label;  // displayed while open
        const char* kept;   // the profile's name after Done
    } cases[] = {
        {"Done at once keeps it", "", "Player|", "Player"},
        {"a letter replaces it", "Z", "Z|", "Player"},  // one letter is too short to take
        {"letters replace it", "Zed", "Zed|", "Zed"},
        {"a Backspace clears it", "\b", "|", "Player"},
    };
    for (const auto& c : cases) {
        // Set back in each round, since the "Zed" row changes the name.
        Profile().nickname = "Player";
        Click(editor.nameButton, "name");
        auto open = engine::TouchScreenKeyboard::Current();
        ASSERT_NE(open, nullptr) << c.what;
        // Searching backwards from position 0 can only match at the start, so this tests a prefix
        // and leaves open how the caret after it is drawn.
        EXPECT_EQ(TextOf(editor.nameText).rfind(selected, 0), 0u) << c.what << ": " << TextOf(editor.nameText);
        // One key per frame, so that the editor sees each change by itself: the first replaces the
        // selection, the next ones append, as in "Z", "Ze", "Zed".
        for (const char* k = c.keys; *k; ++k) {
            if (*k == '\b') keys.Backspace();
            else keys.Type(std::string(1, *k));
            Frames(1);
        }
        Frames(1);
        // The displayed text is free of the colour tags that the raw text carries, so a selected
        // name and a plain one compare alike.
        EXPECT_EQ(editor.nameText->displayedText(), c.label) << c.what;
        // Without a key the selection is still there, so the row that types nothing skips this
        // check.
        if (*c.keys) {
            EXPECT_EQ(TextOf(editor.nameText).find("<color=" + editor.selectionColor.ToHex()), std::string::npos)
                << c.what << ": the selection is gone";
        }
        keys.PressDone();
        Frames(1);
        EXPECT_EQ(Profile().nickname.value_or(""), c.kept) << c.what;
        EXPECT_EQ(TextOf(editor.nameText), c.kept) << c.what << ": no caret once closed";
    }
    // A name at the 12-character limit is replaced by a key all the same.
    Profile().nickname = "abcdefghijkl";
    Click(editor.nameButton, "name");
    // Were the key appended, it would be the 13th character and be refused. It replaces the
    // selected name instead, and "x" then follows it.
    keys.Type("Q");
    Frames(1);
    keys.Type("x");
    Frames(1);
    EXPECT_EQ(engine::TouchScreenKeyboard::Current()->text(), "Qx");
    EXPECT_EQ(engine::TouchScreenKeyboard::Current()->characterLimit(), 12);
    keys.PressDone();
    Frames(1);
    EXPECT_EQ(Profile().nickname.value_or(""), "Qx");
    // The caret checks below expect this name in the label.
    Profile().nickname = "Player";

    // The caret blinks without moving the name: on, then drawn clear.
    Click(editor.nameButton, "name");
    const std::string on = TextOf(editor.nameText);
    // Long enough for the caret to pass from drawn to clear. A change of the blink's timing may
    // need another count here.
    Frames(40);
    const std::string off = TextOf(editor.nameText);
    EXPECT_NE(on, off);
    // The raw texts differ only in how the caret is coloured; it still takes its place in the
    // line, so the name does not shift.
    EXPECT_EQ(editor.nameText->displayedText(), "Player|");
    keys.PressCancel();
    Frames(1);
    EXPECT_EQ(TextOf(editor.nameText), "Player");
}

TEST_F(WindowsTest, TheNameIsTypedOnTheKeyboardAndOnlyANameOfTwoOrMoreIsTaken) {
    StartMenu();
    auto& editor = *Screen().userChangeName;
    EXPECT_EQ(TextOf(editor.nameText), "Player");
    auto& keys = static_cast<engine::ScriptedKeyboard&>(engine::TouchScreenKeyboard::Backend());

    Click(editor.nameButton, "name");
    auto open = engine::TouchScreenKeyboard::Current();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), "Player");
    EXPECT_EQ(open->characterLimit(), 12);
    EXPECT_EQ(open->keyboardType(), engine::TouchScreenKeyboardType::ASCIICapable);
    EXPECT_FALSE(open->autocorrection());
    EXPECT_EQ(open->textPlaceholder(), "Allow only A-z, 0-9");
    // Empties the box, so the keys below build a name from nothing and do not act on the selected
    // old one.
    open->SetText("");
    // The space and the "!" are typed between accepted letters, to show that filtering goes on
    // during typing and not just at Done.
    for (const char* c : {"a", "b", " ", "c", "!"}) {
        keys.Type(c);
        Frames(1);
    }
    EXPECT_EQ(open->text(), "abc");
    EXPECT_EQ(editor.nameText->displayedText(), "abc|") << "the label follows the typing, with the caret";
    // Nine letters after "abc" fill the limit exactly, 3 + 9 = 12, so the next key is the first
    // one too many.
    keys.Type("defghijkl");
    Frames(1);
    keys.Type("m");
    Frames(1);
    EXPECT_EQ(open->text(), "abcdefghijkl") << "the 13th character is not taken";
    keys.PressDone();
    Frames(1);
    EXPECT_EQ(Profile().nickname.value_or(""), "abcdefghijkl");
    EXPECT_NE(Stored().find("\"nickname\":\"abcdefghijkl\""), std::string::npos);

    // One letter keeps the old name.
    Click(editor.nameButton, "name");
    // Text set directly goes the same way as typed text: at Done it is still too short to be
    // taken.
    engine::TouchScreenKeyboard::Current()->SetText("Q");
    keys.PressDone();
    Frames(1);
    EXPECT_EQ(Profile().nickname.value_or(""), "abcdefghijkl");

    // Cancelled: the label keeps what was typed, the name stays.
    Click(editor.nameButton, "name");
    // Three letters would be long enough for Done, so it is the cancelling alone that keeps the
    // old name.
    engine::TouchScreenKeyboard::Current()->SetText("Zed");
    Frames(1);
    keys.PressCancel();
    Frames(1);
    // Label and profile differ from here on: cancelling does not write the old name back into the
    // label.
    EXPECT_EQ(TextOf(editor.nameText), "Zed");
    EXPECT_EQ(Profile().nickname.value_or(""), "abcdefghijkl");
}

}  // namespace
