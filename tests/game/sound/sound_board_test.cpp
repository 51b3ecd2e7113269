// The game's interface sounds and music on the real menu scene, headless: a click for every
// press (softer for a disabled button), the menu and battle loops, the music switch saved under
// its own key, and every ad silencing the game, in the menu and in a battle. Also what every
// synthesised cue is made of: energy where a phone speaker plays it, and headroom.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/avatar/sound/SlimeSounds.h"
#include "game/sound/SoundBoard.h"
#include "tests/game/menu/MenuTestSupport.h"

namespace {

using namespace menutest;
using Zelvo::Sound::MusicTrack;
using Zelvo::Sound::SoundBoard;

// What the device was asked to start, by clip name.
class Recorder final : public engine::AudioBackend {
public:
    std::vector<std::string> starts;
    bool Open() override { return true; }
    void Close() override {}
    void SetListener(const engine::AudioListenerState&) override {}
    void StartVoice(uint64_t, const engine::AudioVoiceState& s) override { starts.push_back(s.clip ? s.clip->name() : ""); }
    void UpdateVoice(uint64_t, const engine::AudioVoiceState&) override {}
    void StopVoice(uint64_t) override {}
    size_t Count(const std::string& clip) const { return static_cast<size_t>(std::count(starts.begin(), starts.end(), clip)); }
};

class SoundBoardTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        Returning();
        auto r = std::make_unique<Recorder>();
        device = r.get();
        engine.Service<engine::AudioSystem>().SetBackend(std::move(r));
    }
    SoundBoard& Board() { return engine.Service<SoundBoard>(); }
    Recorder* device = nullptr;
};

TEST_F(SoundBoardTest, EveryPressClicksAndADisabledButtonClicksSofter) {
    StartMenu();
    device->starts.clear();
    Click(Screen().optionsButton, "options");
    ASSERT_TRUE(RunUntil([this] { return UI().options->gameObject().activeSelf(); }, 2));
    Frames(2);
    EXPECT_EQ(device->Count(Zelvo::Sound::kClick), 1u);
    EXPECT_EQ(device->Count(Zelvo::Sound::kWindowOpen), 1u) << "the options window pops open";
    Click(UI().options->closeButton, "close");
    Frames(2);
    EXPECT_EQ(device->Count(Zelvo::Sound::kClick), 2u);
    WaitForMainScreen();

    engine::Button* play = Screen().playButtons->Play();
    play->interactable = false;
    device->starts.clear();
    engine.Service<engine::EventSystem>().UpdateLayout();
    engine::Tap(engine, *play);
    Frames(2);
    EXPECT_EQ(device->Count(Zelvo::Sound::kClick), 0u);
    EXPECT_EQ(device->Count(Zelvo::Sound::kClickDisabled), 1u);
    EXPECT_LT(SoundBoard::Level(Zelvo::Sound::kClickDisabled), SoundBoard::Level(Zelvo::Sound::kClick));
    EXPECT_TRUE(loadedScenes.empty()) << "the disabled press did nothing else";
}

TEST_F(SoundBoardTest, MusicFollowsTheSceneAndItsSwitchIsSavedUnderItsOwnKey) {
    StartMenu();
    EXPECT_EQ(Board().Track(), MusicTrack::Menu);
    EXPECT_TRUE(Board().MusicPlaying());
    const std::string before = Stored();

    Click(Screen().optionsButton, "options");
    ASSERT_TRUE(RunUntil([this] { return UI().options->gameObject().activeSelf(); }, 2));
    Zelvo::MainUI::Music& music = *UI().options->music;
    EXPECT_EQ(UI().options->musicNotice->text, "Music");
    EXPECT_TRUE(music.OnIcon->activeSelf());
    Click(music.button, "music");
    EXPECT_FALSE(Profile().music);
    EXPECT_FALSE(Board().MusicPlaying());
    EXPECT_TRUE(music.OffIcon->activeSelf());
    const std::string after = Stored();
    EXPECT_NE(after.find(",\"music\":false}"), std::string::npos) << after;
    // The keys that were there before are unchanged, in their order.
    EXPECT_EQ(after.substr(0, after.find(",\"music\"")), before.substr(0, before.find(",\"music\"")));
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 1.0f) << "the effects keep playing";
    Click(music.button, "music");
    EXPECT_TRUE(Board().MusicPlaying());

    engine.LoadScene("NewYork");
    Frames(2);
    EXPECT_EQ(Board().Track(), MusicTrack::Battle);
    EXPECT_TRUE(Board().MusicPlaying());
    Board().RoundOver(true);
    Frames(1);
    EXPECT_FALSE(Board().MusicPlaying()) << "the end of a round leaves room for its sting";
    EXPECT_EQ(device->Count(Zelvo::Sound::kWin), 1u);
}

// The music row sits between sound and vibration: in portrait phones and a landscape window every
// switch and its label are inside the panel, on screen, apart, and take presses where drawn.
TEST_F(SoundBoardTest, TheOptionsWindowFitsItsThreeSwitchesAtEverySize) {
    const struct {
        int w, h;
    } screens[] = {{720, 1280}, {1080, 2340}, {1280, 720}};
    for (const auto& size : screens) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        engine.screen.width = size.w;
        engine.screen.height = size.h;
        StartMenu();
        Click(Screen().optionsButton, "options");
        ASSERT_TRUE(RunUntil([this] { return UI().options->gameObject().activeSelf(); }, 2));
        Frames(30);
        engine.Service<engine::EventSystem>().UpdateLayout();
        Zelvo::MainUI::Options& o = *UI().options;
        const engine::Rect screen(0, 0, static_cast<float>(size.w), static_cast<float>(size.h));
        std::vector<engine::Rect> rects;
        for (const engine::Selectable* b : {static_cast<const engine::Selectable*>(o.sound->button),
                                            static_cast<const engine::Selectable*>(o.music->button),
                                            static_cast<const engine::Selectable*>(o.vibration->button),
                                            static_cast<const engine::Selectable*>(o.closeButton)}) {
            const engine::Rect r = b->GetScreenRect();
            EXPECT_GE(r.xMin(), 0);
            EXPECT_GE(r.yMin(), 0);
            EXPECT_LE(r.xMax(), screen.xMax());
            EXPECT_LE(r.yMax(), screen.yMax());
            EXPECT_EQ(engine.Service<engine::EventSystem>().Raycast(b->ClickPoint()).handler, b) << b->gameObject().name;
            for (const engine::Rect& other : rects) EXPECT_FALSE(r.Overlaps(other)) << b->gameObject().Path();
            rects.push_back(r);
        }
        for (const engine::Text* label : {o.soundNotice, o.musicNotice, o.vibrationNotice})
            for (const engine::Rect& r : rects) EXPECT_FALSE(label->rectTransform().GetScreenRect().Overlaps(r));
        const float musicY = o.music->button->GetScreenRect().center().y;
        EXPECT_LT(musicY, o.sound->button->GetScreenRect().center().y) << "below sound";
        EXPECT_GT(musicY, o.vibration->button->GetScreenRect().center().y) << "above vibration";
        Click(o.closeButton, "close");
    }
}

// The menu's entry is gone once a battle loads; the board is not.
TEST_F(SoundBoardTest, EveryAdSilencesTheGameInTheMenuAndInABattle) {
    StartMenu();
    Zelvo::AdMediation& ads = Zelvo::AdMediation::Instance();
    for (const char* scene : {"MainMenu", "NewYork"}) {
        SCOPED_TRACE(scene);
        if (engine.ActiveScene().name != scene) {
            engine.LoadScene(scene);
            Frames(2);
        }
        ASSERT_TRUE(Board().MusicPlaying());
        ads.AdStarted.Raise();
        Frames(1);
        EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.0f);
        EXPECT_FALSE(Board().MusicPlaying());
        ads.AdFinished.Raise();
        Frames(1);
        EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 1.0f);
        EXPECT_TRUE(Board().MusicPlaying());
    }
    Profile().sound = false;
    ads.AdStarted.Raise();
    ads.AdFinished.Raise();
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.0f) << "an ad never turns the sound back on";
}

// Energy of a clip in a band, through second-order filters (0 for "no limit").
double BandEnergy(const engine::AudioClip& clip, double low, double high) {
    auto filter = [&](std::vector<double> x, double f, bool highPass) {
        const double w = 2 * 3.14159265358979 * f / clip.frequency(), cw = std::cos(w), a = std::sin(w) / std::sqrt(2.0);
        const double a0 = 1 + a;
        const double b0 = (highPass ? (1 + cw) : (1 - cw)) / 2 / a0, b1 = (highPass ? -(1 + cw) : (1 - cw)) / a0;
        const double a1 = -2 * cw / a0, a2 = (1 - a) / a0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (double& v : x) {
            const double y = b0 * v + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
            x2 = x1, x1 = v, y2 = y1, y1 = y;
            v = y;
        }
        return x;
    };
    std::vector<double> x(clip.Data().begin(), clip.Data().end());
    if (low > 0) x = filter(x, low, true);
    if (high > 0) x = filter(x, high, false);
    double e = 0;
    for (double v : x) e += v * v;
    return e;
}

TEST(GameCues, EveryCueCarriesEnergyBetweenOneAndFourKilohertzWithHeadroom) {
    std::vector<std::string> names = Zelvo::Sound::CueNames();
    for (const std::string& n : Zelvo::Avatar::SlimeSoundNames()) names.push_back(n);
    std::printf("%-20s %8s %10s %8s\n", "cue", "peak dB", "in mix dB", "1-4 kHz");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        engine::AudioClipPtr clip = engine::AudioClips::Find(name);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(Zelvo::Sound::CueNames().size(), 17u);
        EXPECT_LE(clip->Peak(), 0.85f) << "headroom in every clip";
        const double band = BandEnergy(*clip, 1000, 4000) / BandEnergy(*clip, 0, 0);
        std::printf("%-20s %8.1f %10.1f %7.0f%%\n", name.c_str(), 20 * std::log10(clip->Peak()),
                    20 * std::log10(clip->Peak() * SoundBoard::Level(name)), band * 100);
        // The loops under the play (music, movement, chewing) may keep their body lower down; the
        // cues a player must hear carry at least a third of their energy where a phone plays it.
        const bool bed = name.rfind("music_", 0) == 0 || name == Zelvo::Avatar::kGulpClip;
        EXPECT_GT(band, bed ? 0.1 : 0.33);
    }
}

}  // namespace
