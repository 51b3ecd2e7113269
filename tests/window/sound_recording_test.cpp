// What the player hears, recorded for real: OpenAL Soft's wave driver writes the device's actual
// output to a file while a scripted player goes through the menu (consent, options, back) into
// a battle (the countdown, a few level-ups while roaming, an ad) at the real clock's pace. The
// recording is then checked by time window: a click at every button press, a tick at every
// countdown number, a pop at every level-up, music under the menu, silence while the ad shows,
// no sample at full scale, and enough energy above 1 kHz over steady play for a phone speaker.
//
// The driver is chosen through the environment before OpenAL starts in this process (ctest runs
// every test in a process of its own). Set GLOOPOLIS_SOUND_RECORDING to a path to keep the WAV.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/window/AdOverlay.h"
#include "engine/audio/AudioSystem.h"
#include "engine/backend/audio/OpenAlBackend.h"
#include "game/battle_ui/PrepareScreen.h"
#include "game/menu/EntryPointMain.h"
#include "game/menu/GDPRScreen.h"
#include "game/menu/MainScreen.h"
#include "game/menu/MainUI.h"
#include "game/menu/Options.h"
#include "game/menu/PlayButtons.h"
#include "game/sound/SoundBoard.h"
#include "tests/window/BattleWindowFixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// A float or 16-bit PCM WAV file, mixed down to mono.
struct Recording {
    int rate = 0;
    std::vector<float> mono;
    float peak = 0;  // loudest sample of any channel

    double Seconds() const { return rate ? static_cast<double>(mono.size()) / rate : 0; }
    size_t At(double t) const {
        return static_cast<size_t>(std::clamp(t, 0.0, Seconds()) * rate);
    }
};

bool ReadWav(const std::filesystem::path& path, Recording& out, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 44 || data.compare(0, 4, "RIFF") != 0 || data.compare(8, 4, "WAVE") != 0) {
        why = path.string() + ": not a WAV file (" + std::to_string(data.size()) + " bytes)";
        return false;
    }
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(static_cast<uint8_t>(data[at]) | static_cast<uint8_t>(data[at + 1]) << 8); };
    auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at)) | static_cast<uint32_t>(u16(at + 2)) << 16; };
    int format = 0, channels = 0, bits = 0;
    for (size_t at = 12; at + 8 <= data.size();) {
        const std::string id = data.substr(at, 4);
        // The writer leaves the sizes open until it closes; a chunk that runs on takes the rest.
        size_t size = std::min<size_t>(u32(at + 4), data.size() - at - 8);
        if (id == "fmt ") {
            format = u16(at + 8);
            channels = u16(at + 10);
            out.rate = static_cast<int>(u32(at + 12));
            bits = u16(at + 22);
            if (format == 0xFFFE && size >= 26) format = u16(at + 32);  // extensible: the sub-format
        } else if (id == "data") {
            if (channels < 1 || (format != 3 && format != 1) || (format == 3 && bits != 32) || (format == 1 && bits != 16)) {
                why = path.string() + ": sample format " + std::to_string(format) + "/" + std::to_string(bits) + " bits";
                return false;
            }
            const size_t frame = static_cast<size_t>(channels) * (bits / 8);
            const size_t frames = size / frame;
            out.mono.resize(frames);
            for (size_t i = 0; i < frames; ++i) {
                float sum = 0;
                for (int c = 0; c < channels; ++c) {
                    const size_t p = at + 8 + i * frame + static_cast<size_t>(c) * (bits / 8);
                    float v = 0;
                    if (format == 3) {
                        uint32_t raw = u32(p);
                        std::memcpy(&v, &raw, 4);
                    } else {
                        v = static_cast<float>(static_cast<int16_t>(u16(p))) / 32768.0f;
                    }
                    out.peak = std::max(out.peak, std::fabs(v));
                    sum += v;
                }
                out.mono[i] = sum / static_cast<float>(channels);
            }
            return true;
        }
        at += 8 + size + (size & 1);
    }
    why = path.string() + ": no data chunk";
    return false;
}

// A second-order high-pass (Butterworth) over the whole recording.
std::vector<float> HighPass(const Recording& r, double cutoff) {
    const double w = 2 * 3.14159265358979 * cutoff / r.rate, cw = std::cos(w), alpha = std::sin(w) / std::sqrt(2.0);
    const double a0 = 1 + alpha;
    const double b0 = (1 + cw) / 2 / a0, b1 = -(1 + cw) / a0, b2 = b0, a1 = -2 * cw / a0, a2 = (1 - alpha) / a0;
    std::vector<float> out(r.mono.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < r.mono.size(); ++i) {
        const double x = r.mono[i];
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        out[i] = static_cast<float>(y);
    }
    return out;
}

double Energy(const std::vector<float>& s, size_t from, size_t to) {
    double e = 0;
    for (size_t i = from; i < std::min(to, s.size()); ++i) e += static_cast<double>(s[i]) * s[i];
    return e;
}

double Db(double ratio) { return 10 * std::log10(std::max(ratio, 1e-30)); }

// RMS of 5 ms blocks of `s` between two times.
std::vector<double> BlockRms(const Recording& r, const std::vector<float>& s, double from, double to) {
    std::vector<double> out;
    const size_t block = static_cast<size_t>(r.rate / 200);
    for (size_t i = r.At(from); i + block <= r.At(to); i += block) out.push_back(std::sqrt(Energy(s, i, i + block) / block));
    return out;
}

// How much louder (dB) the loudest 5 ms of the band is just after `t` than the half second
// before. Against the loudest 5 ms before (`againstLoudest`), the music's own notes and beats,
// which repeat within half a second, are in the comparison: that is for the clicks, which must
// stand out of anything. Against the typical 5 ms, for cues over busy play (hops and bites).
double Onset(const Recording& r, const std::vector<float>& band, double t, double within, bool againstLoudest) {
    std::vector<double> before = BlockRms(r, band, t - 0.6, t - 0.08);
    std::vector<double> after = BlockRms(r, band, t - 0.02, t + within);
    if (before.empty() || after.empty()) return 0;
    std::nth_element(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(before.size() / 2), before.end());
    const double reference = againstLoudest ? *std::max_element(before.begin(), before.end()) : before[before.size() / 2];
    return 20 * std::log10(*std::max_element(after.begin(), after.end()) / std::max(reference, 1e-6));
}

class SoundRecordingTest : public windowtest::BattleWindowTest {
protected:
    static constexpr int kWidth = 540, kHeight = 960;
    // A click or a tick is heard at once (a frame and the device's mixing period); what a press
    // opens (a window's whoosh) swells in later.
    static constexpr double kClickWithin = 0.05;

    void SetUp() override {
        wav = dir.path() / "out.wav";
        const std::filesystem::path conf = dir.path() / "alsoft.conf";
        std::ofstream(conf) << "[general]\nchannels = stereo\n[wave]\nfile = " << wav.string() << "\n";
        setenv("ALSOFT_DRIVERS", "wave", 1);
        setenv("ALSOFT_CONF", conf.c_str(), 1);
    }
    void TearDown() override {
        if (application)
            if (auto* audio = Engine().FindService<engine::AudioSystem>()) audio->SetBackend(nullptr);  // closes the file
        engine::AudioSystem::SetBackendFactory(nullptr);
        BattleWindowTest::TearDown();
    }

    // Seconds since the device started writing.
    double Now() const { return std::chrono::duration<double>(Clock::now() - start).count(); }

    // One frame at the pace of the real clock, its time step the real time since the last.
    void Tick() {
        const auto due = last + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kDt));
        if (Clock::now() < due) std::this_thread::sleep_until(due);
        const Clock::time_point now = Clock::now();
        const double wall = std::min(std::chrono::duration<double>(now - last).count(), 0.1);
        last = now;
        if (wander) Wander();
        app::StepUnderAd(Engine(), wall);
        if (onTick) onTick();
    }
    bool Until(const std::function<bool()>& done, double limit) {
        const double end = Now() + limit;
        while (Now() < end) {
            if (done()) return true;
            Tick();
        }
        return done();
    }
    void For(double seconds) {
        const double end = Now() + seconds;
        while (Now() < end) Tick();
    }
    // A click on a button: the press is what must be heard.
    void Press(const engine::Selectable& b, const char* what) {
        ASSERT_TRUE(Until([&] { return b.IsInteractable() && b.gameObject().activeInHierarchy(); }, 10)) << what;
        Events().UpdateLayout();
        const engine::Vector2 p = b.ClickPoint();
        Queue(LeftButtonEvent(true, p));
        presses.push_back({what, Now()});
        Tick();
        Queue(LeftButtonEvent(false, p));
        Tick();
    }

    struct Mark {
        std::string what;
        double at;
    };
    std::filesystem::path wav;
    Clock::time_point start, last;
    std::function<void()> onTick;
    std::vector<Mark> presses, ticks, levelUps;
};

TEST_F(SoundRecordingTest, MenuAndBattleSoundAsThePlayerHearsThem) {
    StartApp(kWidth, kHeight, 21);
    engine::AudioSystem::SetBackendFactory([] { return std::make_unique<engine::backend::OpenAlBackend>(); });
    Engine().Service<engine::AudioSystem>().SetBackend(std::make_unique<engine::backend::OpenAlBackend>());
    start = last = Clock::now();
    if (dynamic_cast<engine::NullAudioBackend*>(&Engine().Service<engine::AudioSystem>().Backend()) ||
        !std::filesystem::exists(wav))
        GTEST_SKIP() << "OpenAL Soft's wave driver is not available here (no " << wav << " after opening the device)";

    // ---- the menu: consent, the options window and back
    Engine().LoadSceneNow("MainMenu");
    EntryPointMain* menu = nullptr;
    ASSERT_TRUE(Until([&] { return (menu = engine::FindObjectOfType<EntryPointMain>()) && menu->ConsentScreen() &&
                                   menu->ConsentScreen()->acceptButton->IsInteractable(); }, 20));
    Press(*menu->ConsentScreen()->acceptButton, "accept");
    Zelvo::MainUI::MainScreen& main = *menu->mainUI->mainScreen;
    ASSERT_TRUE(Until([&] { return menu->InitCompleted() && main.canvasGroup->interactable; }, 20));
    Zelvo::Sound::SoundBoard* board = Engine().FindService<Zelvo::Sound::SoundBoard>();
    ASSERT_NE(board, nullptr) << "the menu's options made the sound board";
    EXPECT_EQ(board->Track(), Zelvo::Sound::MusicTrack::Menu);
    For(1.6);
    const double musicFrom = Now() - 1.5, musicTo = Now();
    Press(*main.optionsButton, "options");
    Zelvo::MainUI::Options& options = *menu->mainUI->options;
    // Each press comes after the last one's sounds (its click, the window it opened) are over.
    ASSERT_TRUE(Until([&] { return options.gameObject().activeInHierarchy(); }, 5));
    For(0.9);
    Press(*options.closeButton, "close options");
    ASSERT_TRUE(Until([&] { return main.canvasGroup->interactable; }, 10));
    For(0.9);

    // ---- the battle: its countdown, roaming with level-ups, an ad
    Press(*main.playButtons->Play(), "play");
    ASSERT_TRUE(Until([&] { return (entry = engine::FindObjectOfType<EntryPointGame>()) != nullptr; }, 20));
    ASSERT_TRUE(Until([&] { return UI() && UI()->prepareScreen; }, 10));
    Zelvo::GameUI::PrepareScreen* prepare = UI()->prepareScreen;
    // A number of the countdown starts when it begins to spring from its start scale (the
    // first number is shown at that scale while the curtain lifts, before the count starts).
    const float startScale = prepare->digitsStartScale.x * prepare->scale;
    float lastScale = 0;
    double lastFrame = 0;
    onTick = [&] {
        const float scale = prepare->digit ? prepare->digit->transform().localScale().x : 0;
        if (prepare->digit && prepare->digit->gameObject().activeInHierarchy() && scale < lastScale - 1e-4f &&
            lastScale >= startScale - 1e-4f)
            ticks.push_back({prepare->digit->text, lastFrame});
        lastScale = scale;
        lastFrame = Now();
    };
    ASSERT_TRUE(Until([&] { return Round() && Round()->IsStarted(); }, 20)) << "the round never started";
    onTick = nullptr;
    EXPECT_GE(ticks.size(), 3u) << "three numbers counted down";
    // Steady play: roaming the city, hopping and eating.
    const double go = Now();
    wander = true;
    For(2.6);
    const double steadyTo = Now();
    StopWandering();
    // Level-ups while standing, so nothing but the pop is new at each.
    For(0.7);
    for (int i = 0; i < 3; ++i) {
        Player()->FeedToNextLevel();
        levelUps.push_back({"level " + std::to_string(Player()->Level), Now()});
        For(1.0);
    }
    Zelvo::AdMediation& ads = Zelvo::AdMediation::Instance();
    ASSERT_TRUE(Until([&] { return ads.RewardedReady(); }, 6)) << "no ad loaded";
    ads.ShowResurrectRewardedAd(nullptr, [](Zelvo::RewardedResult) {});
    ASSERT_TRUE(Until([&] { return board->AdShowing(); }, 3)) << "the ad never started";
    const double adFrom = Now();
    For(1.2);
    const double adTo = Now();
    Queue(KeyEvent(true, SDLK_ESCAPE));  // closes the ad early
    Tick();
    Queue(KeyEvent(false, SDLK_ESCAPE));
    ASSERT_TRUE(Until([&] { return !board->AdShowing(); }, 3)) << "the ad did not close";
    For(0.3);
    const double after = Now();

    // ---- what was recorded
    Engine().Service<engine::AudioSystem>().SetBackend(nullptr);  // the writer closes the file
    Recording rec;
    std::string why;
    ASSERT_TRUE(ReadWav(wav, rec, why)) << why;
    if (const char* keep = std::getenv("GLOOPOLIS_SOUND_RECORDING")) std::filesystem::copy_file(wav, keep, std::filesystem::copy_options::overwrite_existing);
    ASSERT_GT(rec.Seconds(), after - 0.5) << "the file holds the whole run";
    const std::vector<float> above1k = HighPass(rec, 1000), above2k = HighPass(rec, 2000);

    for (const Mark& m : presses)
        EXPECT_GT(Onset(rec, above2k, m.at, kClickWithin, true), 10.0) << "a click at the press of '" << m.what << "' (" << m.at << " s)";
    for (const Mark& m : ticks) EXPECT_GT(Onset(rec, above1k, m.at, kClickWithin, false), 12.0) << "a tick at " << m.what << " (" << m.at << " s)";
    // A pop stands 28-35 dB over the roaming before it on an idle machine; a bite just before it
    // (a busy machine moves them closer) raises that reference, so the mark is the ticks'.
    for (const Mark& m : levelUps) EXPECT_GT(Onset(rec, above1k, m.at, 0.15, false), 12.0) << "a pop at " << m.what << " (" << m.at << " s)";

    const double musicRms = Db(Energy(rec.mono, rec.At(musicFrom), rec.At(musicTo)) / (rec.At(musicTo) - rec.At(musicFrom)));
    EXPECT_GT(musicRms, -40.0) << "music under the menu (RMS dBFS)";
    EXPECT_LT(musicRms, -12.0) << "and under the cues, not over them";

    float adPeak = 0;
    for (size_t i = rec.At(adFrom + 0.15); i < rec.At(adTo); ++i) adPeak = std::max(adPeak, std::fabs(rec.mono[i]));
    EXPECT_LT(20 * std::log10(std::max(adPeak, 1e-9f)), -60.0) << "silence while the ad shows";

    EXPECT_LT(rec.peak, 1.0f) << "no sample at full scale";
    const size_t from = rec.At(go + 0.8), to = rec.At(steadyTo);
    const double bright = Db(Energy(above1k, from, to) / Energy(rec.mono, from, to));
    EXPECT_GT(bright, -15.0) << "energy above 1 kHz against the total over steady play (dB)";

    // The figures, for whoever tunes the mix.
    std::ostringstream figures;
    figures << "recording " << rec.Seconds() << " s, peak " << 20 * std::log10(rec.peak) << " dBFS, menu music "
            << musicRms << " dBFS RMS, above 1 kHz " << bright << " dB, ad peak " << 20 * std::log10(std::max(adPeak, 1e-9f))
            << " dBFS; onsets:";
    for (const Mark& m : presses) figures << " " << m.what << " " << Onset(rec, above2k, m.at, kClickWithin, true);
    for (const Mark& m : ticks) figures << " tick " << Onset(rec, above1k, m.at, kClickWithin, false);
    for (const Mark& m : levelUps) figures << " " << m.what << " " << Onset(rec, above1k, m.at, 0.15, false);
    std::cout << figures.str() << "\n";
}

}  // namespace
