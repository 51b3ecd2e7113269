#pragma once
// Analytics: the events the game reports (Zelvo::Metrics), the per-battle or per-menu-visit
// record that fills the level events (MetricsLevel) and the analytics names of the battle
// scenes (LevelName).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/services/AnalyticsSdk.h"

class PlayerData;

// One battle, or one visit of the menu ("MainMenu").
class MetricsLevel {
public:
    MetricsLevel(std::string levelName, PlayerData& player);

    // Counts a game in the profile and saves it; called before Metrics::LevelStart, so the first
    // battle reports level number 1.
    void Start();
    void Finish(std::string result, bool won, int time, int progress, int continueNum);

    const std::string& Name() const { return name; }
    void SetName(std::string value) { name = std::move(value); }
    const std::string& Result() const { return result; }
    void SetResult(std::string value) { result = std::move(value); }
    int Time() const { return time; }
    void SetTime(int value) { time = value; }
    int Progress() const { return progress; }
    void SetProgress(int value) { progress = value; }
    int Continue() const { return continueNum; }
    void SetContinue(int value) { continueNum = value; }

    int Number() const;
    int Count() const;
    // (games played + 1) / 2, whole division.
    int Loop() const;
    std::string Diff() const { return "normal"; }
    std::string Type() const { return "normal"; }

    PlayerData* player;
    bool won = false;

private:
    std::string name;
    std::string result;
    int time = 0;
    int progress = 0;
    int continueNum = 0;
};

struct LevelItem {
    std::string name;
    int id;
};

// The analytics name and number of a battle scene.
class LevelName {
public:
    // Throws std::invalid_argument for a scene that is not a battle city.
    explicit LevelName(const std::string& sceneName);
    const std::string& Name() const { return item.name; }
    int Id() const { return item.id; }
    static const std::vector<LevelItem>& Table();

private:
    LevelItem item;
};

namespace Zelvo {

class Metrics : public engine::Component {
public:
    // Creates the service on first use: from the template "templates/Metrics" when the game
    // data has one, else a plain object "Metrics"; it survives scene loads.
    static Metrics& Instance();
    static inline bool logToConsole = false;
    void EnsureInit() {}

    // Events go to the analytics file "analytics.jsonl" in this folder (the app's data folder).
    static void SetDataFolder(const std::filesystem::path& folder);
    static constexpr const char* fileName = "analytics.jsonl";

    static void LevelStart(const MetricsLevel& lvl);
    static void LevelFinish(const MetricsLevel& lvl);
    static void VideoAdsAvailable(std::string_view type, std::string_view placement, bool available);
    static void VideoAdsStarted(std::string_view type, std::string_view placement, bool success);
    // `lvl` is not reported (the ad facade passes none).
    static void VideoAdsWatched(std::string_view type, std::string_view placement, std::string_view result,
                                const MetricsLevel* lvl);
    static void Error(std::string_view type, std::string_view place, std::string_view error);
    static void RateUs(int result);
    static void SkinUnlock(std::string_view id, std::string_view unlockType);
    static void Report(std::string_view message, const EventParams& parameters);

    // Conversion-data handlers of the attribution SDK.
    void onConversionDataSuccess(const std::string& conversionData);
    void onConversionDataFail(const std::string& error);
    void onAppOpenAttribution(const std::string& attributionData);
    void onAppOpenAttributionFailure(const std::string& error);

    void OnDestroy() override;

private:
    static EventParams LevelParameters(const MetricsLevel& lvl);
    static bool Connection();
    static inline engine::Ref<Metrics> instance;
};

}  // namespace Zelvo
