/*
 * Turns what happens in the game into named analytics events with ordered parameters. A
 * MetricsLevel is filled over one battle or menu visit, LevelStart and LevelFinish turn it into
 * parameters, and Report passes every event to the current AnalyticsSdk and flushes it. The record
 * keeps no game number of its own: it reads the count from the shared PlayerData, so Start has to
 * run before the start event is reported. The event methods are static and need no Metrics object;
 * SetDataFolder decides where the events are written.
 */
#include "game/services/Metrics.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneLoader.h"
#include "engine/device/Application.h"
#include "game/common/Console.h"
#include "game/profile/Persistent.h"
#include "game/profile/PlayerData.h"
#include "game/services/OutsideSdks.h"

GLOOPOLIS_COMPONENT(Zelvo::Metrics, "Metrics");

// ---------------------------------------------------------------- MetricsLevel

MetricsLevel::MetricsLevel(std::string levelName, PlayerData& player_) : player(&player_), name(std::move(levelName)) {}

void MetricsLevel::Start() {
    // The count saturates: a profile at the limit keeps it rather than wrapping below 0.
    if (player->gamesPlayed < std::numeric_limits<int32_t>::max()) player->gamesPlayed += 1;
    Persistent::Save();
}

// Only stores the outcome; nothing is sent until the record is passed to Metrics::LevelFinish.
void MetricsLevel::Finish(std::string result_, bool won_, int time_, int progress_, int continueNum_) {
    result = std::move(result_);
    won = won_;
    time = time_;
    progress = progress_;
    continueNum = continueNum_;
}

// Read live from the profile, not frozen at Start: if another record of the same player starts
// before this one is reported as finished, its finish event carries the higher number.
int MetricsLevel::Number() const { return player->gamesPlayed; }
int MetricsLevel::Count() const { return player->gamesPlayed; }
// Games 1 and 2 give loop 1, games 3 and 4 give loop 2. The sum is made in 64 bits because a count
// saturated at the int32_t limit would overflow when 1 is added; the halved value fits an int
// again.
int MetricsLevel::Loop() const { return static_cast<int>((static_cast<int64_t>(player->gamesPlayed) + 1) / 2); }

// ---------------------------------------------------------------- LevelName

const std::vector<LevelItem>& LevelName::Table() {
    // Built on the first call, so it can also be used while other static objects are still being
    // constructed.
    static const std::vector<LevelItem> table{{"NewYork", 1}, {"Village", 2}};
    return table;
}

// The match is exact and case-sensitive: "Village" gives id 2, while "village" or "MainMenu"
// reaches the throw. A new battle scene therefore needs a row in Table() before a LevelName can be
// made for it.
LevelName::LevelName(const std::string& sceneName) {
    for (const LevelItem& i : Table()) {
        if (i.name == sceneName) {
            item = i;
            return;
        }
    }
    throw std::invalid_argument("Not a battle scene: \"" + sceneName + "\"");
}

namespace Zelvo {

// ---------------------------------------------------------------- the service

Metrics& Metrics::Instance() {
    if (instance) return *instance;
    engine::Engine& e = engine::Engine::Current();
    const std::string templ = "templates/Metrics";
    engine::GameObject* root = nullptr;
    Metrics* metrics = nullptr;
    std::error_code ec;
    // With the error_code overload a failed file check returns false instead of throwing, so it
    // leads to the plain object below.
    if (std::filesystem::exists(engine::DataLoader::ResolveFile(templ), ec)) {
        root = engine::DataLoader::BuildTemplate(e, templ, nullptr, true);
        metrics = root->GetComponentInChildren<Metrics>(true);
        // A template that holds no Metrics component still works: one is added to its root.
        if (!metrics) metrics = engine::AddRegistered<Metrics>(*root);
    } else {
        root = e.CreateGameObject("Metrics");
        metrics = engine::AddRegistered<Metrics>(*root);
    }
    e.DontDestroyOnLoad(root);
    engine::Debug::Log("Metrics initialized");
    instance = metrics;
    return *metrics;
}

// Call this before the first event is reported: until an SDK is installed, events go to a sink
// that has no file.
void Metrics::SetDataFolder(const std::filesystem::path& folder) {
    AnalyticsSdk::Install(std::make_shared<JsonLinesAnalytics>(folder / fileName));
}

// Uses Installed() and not Current(), so that shutting down does not create an SDK merely to flush
// it.
void Metrics::OnDestroy() {
    // What the SDK still holds is sent when the service goes (the end of the process).
    if (auto sdk = AnalyticsSdk::Installed()) sdk->Flush();
}

bool Metrics::Connection() {
    return engine::Application::internetReachability() != engine::NetworkReachability::NotReachable;
}

// The parameters keep this order in the output. For the third game level_number and level_count
// are both 3 and level_loop is 2.
EventParams Metrics::LevelParameters(const MetricsLevel& lvl) {
    return {
        {"level_number", int32_t(lvl.Number())},
        {"level_name", lvl.Name()},
        {"level_count", int32_t(lvl.Count())},
        {"level_diff", lvl.Diff()},
        {"level_loop", int32_t(lvl.Loop())},
        {"level_type", lvl.Type()},
    };
}

// All the event methods end here. Logging to the console comes after the flush and does not affect
// what is sent.
void Metrics::Report(std::string_view message, const EventParams& parameters) {
    AnalyticsSdk& sdk = AnalyticsSdk::Current();
    sdk.ReportEvent(message, parameters);
    // On disk as it happens: a crash right after an event loses none.
    sdk.Flush();
    if (!logToConsole) return;
    // With logging on, a rating of 5 prints "rate_us: show_reason,new_player; rate_result,5; "
    // with the separator left at the end. The last branch assumes a bool, so another type added to
    // ParamValue needs its own branch here, or std::get throws.
    std::string line = std::string(message) + ": ";
    for (const auto& [key, value] : parameters) {
        line += key + ",";
        if (auto* text = std::get_if<std::string>(&value)) line += *text;
        else if (auto* number = std::get_if<int32_t>(&value)) line += std::to_string(*number);
        else line += std::get<bool>(value) ? "True" : "False";
        line += "; ";
    }
    Console::LogTimeStamped(line);
}

void Metrics::LevelStart(const MetricsLevel& lvl) {
    Report("level_start", LevelParameters(lvl));
}

// Starts with the same six parameters as the start event and appends the outcome. The record's won
// flag is not among them; only the result text is sent.
void Metrics::LevelFinish(const MetricsLevel& lvl) {
    EventParams p = LevelParameters(lvl);
    p.emplace_back("result", lvl.Result());
    p.emplace_back("time", int32_t(lvl.Time()));
    p.emplace_back("progress", int32_t(lvl.Progress()));
    p.emplace_back("continue", int32_t(lvl.Continue()));
    Report("level_finish", p);
}

void Metrics::VideoAdsAvailable(std::string_view type, std::string_view placement, bool available) {
    // Text is converted to std::string explicitly: a string_view does not convert by itself, and
    // under older std::variant rules a bare character pointer would become the bool alternative.
    Report("video_ads_available", {{"ad_type", std::string(type)},
                                   {"placement", std::string(placement)},
                                   {"result", std::string(available ? "success" : "not_available")},
                                   {"connection", Connection()}});
}

void Metrics::VideoAdsStarted(std::string_view type, std::string_view placement, bool success) {
    Report("video_ads_started", {{"ad_type", std::string(type)},
                                 {"placement", std::string(placement)},
                                 {"result", std::string(success ? "start" : "fail")},
                                 {"connection", Connection()}});
}

void Metrics::VideoAdsWatched(std::string_view type, std::string_view placement, std::string_view result,
                              const MetricsLevel*) {
    Report("video_ads_watch", {{"ad_type", std::string(type)},
                               {"placement", std::string(placement)},
                               {"result", std::string(result)},
                               {"connection", Connection()}});
}

void Metrics::Error(std::string_view type, std::string_view place, std::string_view error) {
    Report("errors", {{"type", std::string(type)}, {"place", std::string(place)}, {"error_name", std::string(error)}});
}

// The rating is passed on unchanged, without a range check, and the reason is the same for every
// call.
void Metrics::RateUs(int result) {
    Report("rate_us", {{"show_reason", std::string("new_player")}, {"rate_result", int32_t(result)}});
}

void Metrics::SkinUnlock(std::string_view id, std::string_view unlockType) {
    Report("skin_unlock", {{"skin_name", std::string(id)}, {"unlock_type", std::string(unlockType)}});
}

// Data that came is read into a map that nothing uses further.
void Metrics::onConversionDataSuccess(const std::string& conversionData) {
    // Logged before parsing, so the raw text is kept even when it is not a JSON object; in that
    // case the parser adds a log line of its own.
    AttributionSdk::Current().Log("onConversionDataSuccess", conversionData);
    (void)AttributionSdk::CallbackStringToDictionary(conversionData);
}

void Metrics::onConversionDataFail(const std::string& error) {
    AttributionSdk::Current().Log("onConversionDataFail", error);
}

void Metrics::onAppOpenAttribution(const std::string& attributionData) {
    AttributionSdk::Current().Log("onAppOpenAttribution", attributionData);
    (void)AttributionSdk::CallbackStringToDictionary(attributionData);
}

void Metrics::onAppOpenAttributionFailure(const std::string& error) {
    AttributionSdk::Current().Log("onAppOpenAttributionFailure", error);
}

}  // namespace Zelvo
