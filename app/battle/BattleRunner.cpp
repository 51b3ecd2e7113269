/*
 * Plays one battle without a window and reports it as JSON. RunHeadlessBattle checks the options,
 * sets up an App, steps the engine until the services are up, readies the profile, loads the
 * scene, and then steps until the round ends, a signal or time limit stops it, or no round
 * appears. During the battle an OfferDriver supplies the pointer input, either from the autopilot
 * and its own clicks or from a playback source. The summary is built from the scene's objects, so
 * the engine has to be alive at that point. The profile, summary and offer helpers can also be
 * called on their own.
 */
#include "app/battle/BattleRunner.h"

#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <nlohmann/json.hpp>

#include "app/App.h"
#include "app/replay/StateHash.h"
#include "engine/ads/SimulatedAdNetwork.h"
#include "engine/core/Core.h"
#include "engine/data/DataError.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "game/avatar/Autopilot.h"
#include "game/avatar/Slime.h"
#include "game/battle/EntryPointGame.h"
#include "game/battle/GameRound.h"
#include "game/battle/SlimeKeeper.h"
#include "game/battle/SlimeSorting.h"
#include "game/battle_ui/GameUI.h"
#include "game/city/FoodCourt.h"
#include "game/profile/Persistent.h"
#include "game/profile/SlimeCollection.h"
#include "game/services/AdMediation.h"
#include "game/services/Metrics.h"

namespace app {

namespace {

using Zelvo::Avatar::Slime;
using GameMode = GameSettings::GameMode;

// Real seconds the menu waits after the ad SDK reported that it is ready, before analytics.
constexpr double kSdkSettleSeconds = 2.0;
// How long the start-up waits for the ad SDK before giving up on it.
constexpr double kSdkInitLimitSeconds = 30.0;

const char* ModeName(GameMode mode) {
    switch (mode) {
        case GameMode::Classic: return "classic";
        case GameMode::EatAll: return "eatall";
        case GameMode::Deathmatch: return "deathmatch";
        default: return "?";
    }
}

// Answers the offer windows through the pointer: when a choice window is open and its button
// takes presses, the pointer goes down on the button in one frame and up in the next (a click).
// "accept" presses the confirm button when it is enabled and the refuse button otherwise (no
// network or no ad ready). The autopilot, when there is one, steers the rest of the time; it lets
// go of the pointer by itself while the player is paused or dead, which is when offers open.
class OfferDriver {
public:
    // One click on an offer window. The time is on the engine's clock; whoever reports it
    // subtracts the start of the battle.
    struct Answer {
        std::string window;
        std::string button;
        double atSeconds;
    };

    using Source = std::function<void(engine::InputState&, uint64_t)>;

    OfferDriver(engine::Engine& e, bool accept, std::shared_ptr<Zelvo::Avatar::Autopilot> pilot, Source source = {})
        : engine(e), accept(accept), pilot(std::move(pilot)), source(std::move(source)) {}

    // With a source the input is only watched, so a playback is not altered by clicks made here.
    // Otherwise the autopilot writes first and Drive second, which lets an offer click replace
    // what the pilot did with the pointer in this frame.
    void Feed(engine::InputState& state, uint64_t frame) {
        if (source) {
            source(state, frame);
            Observe(state);
            return;
        }
        if (pilot) pilot->Feed(state, frame);
        Drive(state);
    }

    const std::vector<Answer>& Answers() const { return answers; }

private:
    void FindUi() {
        // The interface is looked up once it exists, not every frame (a city has many objects).
        if (!ui && engine.time.frameCount >= nextLookup) {
            ui = engine::FindObjectOfType<Zelvo::GameUI::GameUI>();
            nextLookup = engine.time.frameCount + 30;
        }
    }

    // Playback: notes an answer when the source's input presses an offer window's button now,
    // as Drive notes the presses it makes.
    void Observe(const engine::InputState& state) {
        // BeginFrame works out whether the pointer goes down in this frame. It runs on a copy, so
        // the state the engine is about to use is not advanced twice.
        engine::InputState next = state;
        next.BeginFrame();
        FindUi();
        if (!next.pointerPressed || !ui) return;
        const std::pair<Halvane::UI::SelectionWindow*, const char*> windows[] = {
            {ui->halfTimeWnd, "halfTime"}, {ui->deathWnd, "resurrection"}, {ui->extraTimeWnd, "extraTime"}};
        for (const auto& [w, name] : windows) {
            if (!w || !w->gameObject().activeInHierarchy() || !w->okButton || !w->refuseButton) continue;
            const std::pair<engine::Button*, const char*> buttons[] = {{w->okButton, "ok"}, {w->refuseButton, "refuse"}};
            for (const auto& [button, label] : buttons) {
                if (!button->IsInteractable()) continue;
                engine::EventSystem::For(engine).UpdateLayout();
                const engine::Vector2 p = button->ClickPoint();
                // Exact equality is meant: Drive presses at precisely ClickPoint, and a playback
                // with the same layout reproduces the same numbers. A press elsewhere on the
                // button is not noted.
                if (p.x != next.pointerPosition.x || p.y != next.pointerPosition.y) continue;
                answers.push_back({name, label, engine.time.unscaledTime});
                return;
            }
        }
    }

    // Makes one click over several calls: press, release at the same point in the next call, then
    // wait until the window has gone before looking for another. One window is answered at a time,
    // the first open one in the list's order whose button takes presses.
    void Drive(engine::InputState& state) {
        if (pressing) {
            state.SetPointer(false, at);
            pressing = false;
            return;
        }
        // Without this wait, a window that stays active while it closes could be pressed and noted
        // a second time.
        if (lastWindow && lastWindow->gameObject().activeInHierarchy()) return;  // still closing
        lastWindow.reset();
        FindUi();
        if (!ui) return;
        const std::pair<Halvane::UI::SelectionWindow*, const char*> windows[] = {
            {ui->halfTimeWnd, "halfTime"}, {ui->deathWnd, "resurrection"}, {ui->extraTimeWnd, "extraTime"}};
        for (const auto& [w, name] : windows) {
            if (!w || !w->gameObject().activeInHierarchy() || !w->okButton || !w->refuseButton) continue;
            const bool ok = accept && w->okButton->IsInteractable();
            engine::Button* button = ok ? w->okButton : w->refuseButton;
            if (!button->IsInteractable()) continue;  // still opening
            // A press counts only when the pointer goes from up to down. If it is still held, this
            // frame lets go and the window is tried again in the next.
            if (state.pointerHeld) {
                state.SetPointer(false, state.pointerPosition);
                return;
            }
            engine::EventSystem::For(engine).UpdateLayout();
            // Kept for the release, which has to come at the same point to make a click. The
            // layout is brought up to date first, as the buttons of a window that just opened may
            // have moved.
            at = button->ClickPoint();
            state.SetPointer(true, at);
            pressing = true;
            lastWindow = w;
            answers.push_back({name, ok ? "ok" : "refuse", engine.time.unscaledTime});
            return;
        }
    }

    engine::Engine& engine;
    bool accept;
    std::shared_ptr<Zelvo::Avatar::Autopilot> pilot;
    Source source;
    bool pressing = false;
    engine::Vector2 at;
    engine::Ref<Halvane::UI::SelectionWindow> lastWindow;
    engine::Ref<Zelvo::GameUI::GameUI> ui;
    uint64_t nextLookup = 0;
    std::vector<Answer> answers;
};

// The place is written as the game keeps it, counted from 0. The ordered type keeps the keys in
// insertion order, so summaries of two battles line up when compared as text.
nlohmann::ordered_json SlimeJson(const Slime& s) {
    nlohmann::ordered_json j;
    j["nickname"] = s.Nickname;
    j["place"] = s.Place;
    j["level"] = s.Level;
    j["points"] = s.EatenPoint;
    j["kills"] = s.kills;
    j["earnedCurrency"] = s.EarnedCurrency;
    return j;
}

// 0 is both the menu's slot in the build list and the answer for a scene that is no named city, so
// callers use it as false.
int SceneBuildIndex(const std::string& scene) {
    if (scene == "NewYork") return 1;
    if (scene == "Village") return 2;
    return 0;
}

bool IsSceneFile(const std::string& scene) {
    // More than 5 characters are required, so a bare '.json' is no scene file while 'a.json' is.
    // The test is case-sensitive and does not look at the disk.
    return scene.size() > 5 && scene.compare(scene.size() - 5, 5, ".json") == 0;
}

// What the menu does before a battle: the mode, then the city and the avatar.
void PrepareProfile(GameMode mode, const std::string& scene) {
    // Set before the call below, whose save at the end writes the mode as well.
    Persistent::PlayerData().SetPlayMode(mode);
    PrepareProfileForCity(scene);
}

// The menu's start-up of the services: the ad facade until its SDK is initialised, 2 s of real
// time, then analytics.
void StartServices(engine::Engine& e, double dt) {
    // Waits by stepping the engine, so these seconds are simulated: with a dt of 1/60 the 2 s
    // settle takes about 120 frames. A slow SDK costs a warning and not the run, and a stop signal
    // ends both waits early.
    Zelvo::AdMediation& ads = Zelvo::AdMediation::Instance();
    ads.EnsureInit();
    const double limit = e.time.unscaledTime + kSdkInitLimitSeconds;
    while (!ads.InitComlite() && e.time.unscaledTime < limit && StopSignal() == 0) e.Step(dt);
    if (!ads.InitComlite()) engine::Debug::LogWarning("The ad SDK did not report that it is initialised");
    const double settle = e.time.unscaledTime + kSdkSettleSeconds;
    while (e.time.unscaledTime + 1e-9 < settle && StopSignal() == 0) e.Step(dt);
    Zelvo::Metrics::Instance().EnsureInit();
}

// An error message as one line of standard error.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

void WriteSummary(const std::string& where, const nlohmann::ordered_json& summary) {
    WriteSummaryText(where, summary.dump(2) + "\n");
}

}  // namespace

void WriteSummaryText(const std::string& where, const std::string& text) {
    if (where == "-") {
        // Cleared so that a leftover error number cannot appear as the reason. The flush matters,
        // because a full disk or a closed pipe may show only when the buffer is written out.
        errno = 0;
        const bool ok = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 &&
                        !std::ferror(stdout);
        if (!ok)
            throw std::runtime_error(std::string("cannot write the summary to standard output: ") +
                                     (errno ? std::strerror(errno) : "write error"));
        return;
    }
    std::FILE* out = std::fopen(where.c_str(), "wb");
    if (!out) throw std::runtime_error("cannot write the summary to '" + where + "': " + std::strerror(errno));
    errno = 0;
    bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
    // Saved before fclose, which may overwrite errno. The close stands to the left of && so that
    // it runs even after a failed write, and its own failure counts too, as data can still be lost
    // there.
    const int error = errno;
    ok = std::fclose(out) == 0 && ok;
    if (!ok)
        throw std::runtime_error("cannot write the summary to '" + where + "': " +
                                 (error ? std::strerror(error) : std::strerror(errno)));
}

bool IsNamedCity(const std::string& scene) { return SceneBuildIndex(scene) != 0; }

void PrepareProfileForCity(const std::string& scene) {
    PlayerData& profile = Persistent::PlayerData();
    if (int index = SceneBuildIndex(scene)) profile.lastLoadedLevel = index;
    auto collection = SlimeCollection::Load("tables/SlimeCollection");
    bool known = false;
    for (const AvatarAndCost& a : collection->avatarAndCosts) known = known || a.AvatarID == profile.AvatarID;
    if (!known) {
        // A profile that never saw the menu: the podium would select the first avatar.
        engine::Debug::Log("Selected avatar " + std::to_string(profile.AvatarID) + " is not in the collection; using " +
                           std::to_string(collection->FirstID()));
        profile.AvatarID = collection->FirstID();
        // The list is optional, so it is created before the avatar is added, and the check keeps
        // an avatar from being listed twice. Without the entry the profile would have an avatar
        // selected that it has not received.
        if (!profile.avatarReceived) profile.avatarReceived.emplace();
        if (!profile.IsAvatarRecieved(profile.AvatarID)) profile.avatarReceived->push_back(profile.AvatarID);
    }
    // Saved even when the avatar was known, because the level and the play mode may have changed.
    Persistent::Save();
}

nlohmann::ordered_json BattleSummary(GameMode mode, const EntryPointGame& entry, const std::string& scene,
                                     uint32_t seed) {
    // A missing round or player is an error and not an empty summary, as the fields below are read
    // without further checks on them.
    GameRound* round = entry.round;
    if (!round || !entry.slimeKeeper || !entry.slimeKeeper->Player())
        throw std::runtime_error("the battle in '" + scene + "' has no round or no player to sum up");
    nlohmann::ordered_json summary;
    summary["mode"] = ModeName(mode);
    summary["scene"] = scene;
    summary["seed"] = seed;
    summary["won"] = round->Won();
    summary["reason"] = round->Reason();
    summary["player"] = SlimeJson(*entry.slimeKeeper->Player());
    nlohmann::ordered_json slimes = nlohmann::ordered_json::array();
    for (Slime* s : round->Board()->slimes) {
        nlohmann::ordered_json j = SlimeJson(*s);
        j["dead"] = s->IsDead();
        slimes.push_back(std::move(j));
    }
    summary["slimes"] = std::move(slimes);
    // A scene without a food court counts as nothing eaten, here and in the hash.
    summary["eatenShare"] = entry.foodCourt ? entry.foodCourt->EatProgress() : 0.0f;
    summary["stateHash"] =
        replay::StateHash(round->Board()->slimes, entry.foodCourt ? entry.foodCourt->EatenPoint() : 0.0f);
    return summary;
}

namespace {
class OfferAnswers final : public BattleOffers {
public:
    OfferAnswers(engine::Engine& e, bool accept, std::shared_ptr<Zelvo::Avatar::Autopilot> pilot)
        : driver(e, accept, std::move(pilot)) {}
    void Feed(engine::InputState& state, uint64_t frame) override { driver.Feed(state, frame); }
    // Times are given from the caller's start: an answer noted at 45.5 s, with a start of 3 s, is
    // reported as 42.5.
    nlohmann::ordered_json Answers(double sinceSeconds) const override {
        nlohmann::ordered_json answers = nlohmann::ordered_json::array();
        for (const auto& answer : driver.Answers())
            answers.push_back(
                {{"window", answer.window}, {"button", answer.button}, {"atSeconds", answer.atSeconds - sinceSeconds}});
        return answers;
    }

private:
    OfferDriver driver;
};
}  // namespace

std::shared_ptr<BattleOffers> MakeBattleOffers(engine::Engine& e, bool accept,
                                               std::shared_ptr<Zelvo::Avatar::Autopilot> pilot) {
    return std::make_shared<OfferAnswers>(e, accept, std::move(pilot));
}

std::optional<GameMode> ParseBattleMode(const std::string& text, std::string& error) {
    if (text == "classic") return GameMode::Classic;
    if (text == "eatall") return GameMode::EatAll;
    if (text == "deathmatch") return GameMode::Deathmatch;
    error = "--mode takes classic, eatall or deathmatch, not '" + text + "'";
    return std::nullopt;
}

std::string ValidateBattleRunOptions(const BattleRunOptions& o) {
    std::string error;
    if (!ParseBattleMode(o.mode, error)) return error;
    if (o.offers != "accept" && o.offers != "refuse") return "--offers takes accept or refuse, not '" + o.offers + "'";
    if (!engine::ParseAdMode(o.ads, error)) return error;
    if (o.until != "battle-end") return "a battle runs --until battle-end, not '" + o.until + "'";
    if (!SceneBuildIndex(o.scene) && !IsSceneFile(o.scene))
        return "--scene takes NewYork, Village or a battle scene file (.json), not '" + o.scene + "'";
    if (IsSceneFile(o.scene) && !std::filesystem::is_regular_file(o.scene))
        return "--scene: no battle scene file '" + o.scene + "'";
    if (o.summary.empty()) return "--summary needs a file name or -";
    // The same ranges as the command line's (a replay file's options come through here too).
    auto outside = [](double v, double lo, double hi) { return !std::isfinite(v) || v < lo || v > hi; };
    // The finite test inside the helper is needed for NaN, which is neither below nor above a
    // limit and would otherwise pass.
    if (outside(o.dt, 1e-4, 1.0)) return "--dt takes a number of seconds from 0.0001 to 1";
    // 0 stands for not given, here and for the stop time below, so it skips the range. Other
    // values have to be inside, which also bars negative ones.
    if (o.memoryMb != 0 && outside(o.memoryMb, 1, 1 << 24)) return "--memory-mb takes a whole number of MB from 1 to 16777216";
    if (o.stopAfterSeconds != 0 && outside(o.stopAfterSeconds, 1e-3, 1e6))
        return "--stop-after takes a number of seconds from 0.001 to 1000000";
    if (outside(o.maxSeconds, 1, 1e6)) return "a battle's time limit is from 1 to 1000000 seconds";
    return {};
}

// Exit status: 0 for a battle summed up, 1 for a failed save, write or run, 2 for bad options or
// data, and 128 plus the number after a stop signal.
int RunHeadlessBattle(const BattleRunOptions& o) {
    if (std::string error = ValidateBattleRunOptions(o); !error.empty()) {
        std::fprintf(stderr, "gloopolis: %s\n", error.c_str());
        return 2;
    }
    std::string error;
    const GameMode mode = *ParseBattleMode(o.mode, error);
    try {
        AppOptions a;
        a.headless = true;
        a.dataDir = o.dataDir;
        a.dataRoot = o.dataRoot;
        a.seed = o.seed;
        a.seedGiven = o.seedGiven;
        a.scene = o.scene;
        a.dt = o.dt;
        a.quiet = o.quiet;
        a.memoryMb = o.memoryMb;
        a.offline = o.offline;
        // The ad network is simulated on this machine, so a run does not hang on the real
        // connection: online unless told otherwise (the same seed gives the same battle anywhere).
        a.online = !o.offline;
        a.ads = o.ads;
        // Summaries and replays read the same on every machine: the texts (the end reason) in
        // English, whatever the system's or the profile's language.
        a.lang = "en";
        App application(a);
        application.Setup();
        engine::Engine& e = application.Engine();
        // Setup may have taken the seed from the clock, so the effective one is read back for the
        // summary and the autopilot.
        const uint32_t seed = application.Options().seed;

        StartServices(e, o.dt);
        PrepareProfile(mode, o.scene);
        if (StopSignal() != 0) {  // stopped before the battle: the profile is saved, no summary
            if (std::string problem = FinalSaveProblem(); !problem.empty()) {
                std::fprintf(stderr, "%s\n", problem.c_str());
                return 1;
            }
            return StopSignalStatus(0);
        }

        std::shared_ptr<Zelvo::Avatar::Autopilot> pilot;
        if (o.autopilot && !o.inputSource) {
            Zelvo::Avatar::Autopilot::Settings settings;
            // A battle seed of 0 becomes 1 for the pilot, so seeds 0 and 1 give it the same
            // settings.
            settings.seed = seed ? seed : 1;
            pilot = std::make_shared<Zelvo::Avatar::Autopilot>(e, settings);
        }
        auto driver = std::make_shared<OfferDriver>(e, o.offers == "accept", pilot, o.inputSource);
        // The engine shares ownership, because the feeder below keeps only a raw pointer and the
        // driver has to last as long as it is called.
        e.Own(driver);
        OfferDriver* raw = driver.get();
        // The tap runs after the driver, so it sees the frame's final input, offer clicks
        // included.
        e.inputFeeder = [raw, tap = o.inputTap](engine::InputState& state, uint64_t frame) {
            raw->Feed(state, frame);
            if (tap) tap(state, frame);
        };

        // Starting points, since the service start-up has already used frames and time. The wall
        // clock is read before the load and so includes it.
        const uint64_t frame0 = e.time.frameCount;
        const double sim0 = e.time.unscaledTime;
        const auto wall0 = std::chrono::steady_clock::now();
        e.LoadSceneNow(o.scene);

        GameRound* round = nullptr;
        bool stopped = false;
        int signal = 0;
        while (true) {
            // The checks after a step have an order. A round that ends in the frame in which a
            // signal is seen counts as finished; then come the signal and the requested stop,
            // which cut the battle short but still allow a summary, and last the limits that fail
            // the run.
            e.Step(o.dt);
            if (!round)
                if (auto* entry = engine::FindObjectOfType<EntryPointGame>()) round = entry->round;
            if (o.onFrame) o.onFrame(e, round);
            if (round && round->IsEnded()) break;
            if ((signal = StopSignal()) != 0) {
                SaveOnStop();
                if (!round) {
                    if (std::string problem = FinalSaveProblem(); !problem.empty()) {
                        std::fprintf(stderr, "%s\n", problem.c_str());
                        return 1;
                    }
                    return StopSignalStatus(0);
                }
                stopped = true;
                break;
            }
            if (round && o.stopAfterSeconds > 0 && e.time.unscaledTime - sim0 >= o.stopAfterSeconds) {
                stopped = true;
                break;
            }
            if (e.time.unscaledTime - sim0 > o.maxSeconds)
                throw std::runtime_error("the round did not end within " + std::to_string(static_cast<int>(o.maxSeconds)) +
                                         " simulated seconds");
            // The entry may need a few frames to appear, so the scene is given up only after more
            // than 10 frames without a round.
            if (!round && e.time.frameCount - frame0 > 10)
                throw std::runtime_error("the scene '" + o.scene + "' has no battle entry (EntryPointGame)");
        }
        const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();

        auto* entry = engine::FindObjectOfType<EntryPointGame>();
        nlohmann::ordered_json summary = BattleSummary(mode, *entry, e.ActiveScene().name, seed);
        if (stopped) summary["stopped"] = true;
        if (signal) summary["signal"] = signal;
        summary["frames"] = e.time.frameCount - frame0;
        summary["simSeconds"] = e.time.unscaledTime - sim0;
        summary["wallSeconds"] = wallSeconds;
        nlohmann::ordered_json answers = nlohmann::ordered_json::array();
        for (const auto& answer : raw->Answers())
            answers.push_back({{"window", answer.window}, {"button", answer.button}, {"atSeconds", answer.atSeconds - sim0}});
        summary["offers"] = std::move(answers);
        // Called before the summary is written, so the callback has the text even if writing
        // fails. It gets no final line break, which WriteSummary adds.
        if (o.onSummary) o.onSummary(summary.dump(2));
        WriteSummary(o.summary, summary);
        // Checked after the summary is out: a lost save changes the status to 1 but does not cost
        // the result.
        if (std::string problem = FinalSaveProblem(); !problem.empty()) {
            std::fprintf(stderr, "%s\n", problem.c_str());
            return 1;
        }
        return StopSignalStatus(0);
    } catch (const engine::DataError& ex) {
        std::fprintf(stderr, "%s\n", OneLine(ex.what()).c_str());
        return 2;
    } catch (const std::logic_error& ex) {
        // Broken scene data (a missing reference) stops the battle's set-up with a logic error.
        std::fprintf(stderr, "gloopolis: %s\n", OneLine(ex.what()).c_str());
        return 2;
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "gloopolis: %s\n", OneLine(ex.what()).c_str());
        return 1;
    }
}

}  // namespace app
