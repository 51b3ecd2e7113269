#include "game/profile/Persistent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/core/Debug.h"
#include "engine/storage/KeyValueStore.h"
#include "game/GameSettings.h"
#include "game/profile/PlayerDataJson.h"

std::unique_ptr<PlayerData> Persistent::playerData;
bool Persistent::initialized = false;
bool Persistent::lastSaveFailed = false;
bool Persistent::failureTold = false;
std::string Persistent::saveProblem;
std::optional<std::string> Persistent::unreadableText;
std::string Persistent::unreadableReason;

// The reference stays valid until Reset; fetch it again after that.
PlayerData& Persistent::PlayerData() {
    if (!playerData) Initialize();
    return *playerData;
}

void Persistent::Save() {
    // Saving before the first access writes nothing, so it cannot replace a stored profile with
    // defaults.
    if (!initialized || !playerData) return;
    Save(*playerData);
}

void Persistent::Reset() {
    playerData.reset();
    initialized = false;
    lastSaveFailed = false;
    failureTold = false;
    saveProblem.clear();
    unreadableText.reset();
    unreadableReason.clear();
}

void Persistent::Initialize() {
    initialized = true;
    // The type needs the leading colons because inside this class the plain name means the
    // accessor function.
    auto record = std::make_unique<::PlayerData>(engine::Prefs::HasKey(key) ? Load() : CreateDefault());
    Validate(*record);
    // Published only after validation; if loading throws, the pointer stays null and the next
    // access tries again.
    playerData = std::move(record);
}

// Problems with the player's progress go to standard error whatever the log level: a quiet run
// must not lose progress without a word.
void Persistent::Tell(const std::string& line) {
    engine::Debug::LogError(line);
    if (!engine::Debug::EchoToStderr()) std::fprintf(stderr, "gloopolis: %s\n", line.c_str());
}

PlayerData Persistent::Load() {
    const std::string text = engine::Prefs::GetString(key);
    std::string reason;
    // A profile is a few kilobytes; a stored text of megabytes is damage, not a profile to expand.
    constexpr size_t kMaxProfileBytes = size_t{1} << 20;
    if (text.size() > kMaxProfileBytes) {
        reason = "larger than 1 MB";
    } else if (auto loaded = PlayerDataFromJson(text, &reason)) {
        return std::move(*loaded);
    }
    // The next save replaces the main key, so the text is copied aside first; until that
    // works, no save touches the main key.
    unreadableText = text;
    unreadableReason = reason;
    if (!KeepUnreadable()) {
        saveProblem = "the stored profile cannot be read (" + reason +
                      ") and cannot be kept aside (" + engine::Prefs::LastWriteError() +
                      "): it stays as it is and this run's progress is not saved";
        Tell(saveProblem);
        failureTold = true;
        SavingChanged().Raise(false);
    }
    return CreateDefault();
}

bool Persistent::KeepUnreadable() {
    const std::string backupKey = std::string(unreadableKeyPrefix) + "." + Zelvo::Clock::UtcNow().ToIsoString();
    engine::Prefs::SetString(backupKey, *unreadableText);
    if (!engine::Prefs::LastWriteOk()) return false;
    engine::Debug::LogWarning("The stored profile cannot be read (" + unreadableReason + "); its text is kept under \"" +
                              backupKey + "\"");
    if (!engine::Debug::EchoToStderr())
        std::fprintf(stderr, "gloopolis: the stored profile cannot be read (%s); starting a new one, the old text is kept under \"%s\"\n",
                     unreadableReason.c_str(), backupKey.c_str());
    unreadableText.reset();
    return true;
}

PlayerData Persistent::CreateDefault() {
    ::PlayerData pd;
    pd.nickname = "Player";
    pd.level = 1;
    pd.triggers = std::vector<uint8_t>(maxTriggersCount, 0);
    pd.lastLoadedLevel = 2;
    engine::Debug::Log("Create Default profile");
    return pd;
}

void Persistent::Clamp(::PlayerData& pd) {
    constexpr int32_t maxInt = std::numeric_limits<int32_t>::max();
    auto count = [&](int32_t& v) { v = std::clamp(v, int32_t{0}, maxInt); };
    for (int32_t* v : {&pd.level, &pd.expirience, &pd.gamesPlayed, &pd.currency, &pd.playLevelCount, &pd.passedLevel,
                       &pd.firstPlace, &pd.firstSecondThirdPlace, &pd.eatBuilding, &pd.eatEnemyAtOnce, &pd.eatEnemy,
                       &pd.rateOfferedNum})
        count(*v);
    for (int32_t* v : {&pd.speedMultiply, &pd.foodPointMultiply, &pd.currencyMultiply})
        *v = std::clamp(*v, int32_t{0}, GameSettings::maxStep);
    // Seconds and metres: finite, not negative, and small enough that adding a battle still counts.
    constexpr float maxAmount = 1e12f;
    for (float* v : {&pd.distance, &pd.gameplayTime})
        *v = std::isfinite(*v) ? std::clamp(*v, 0.0f, maxAmount) : 0.0f;
    if (pd.adsAvatars)
        for (AdsAvatar& a : *pd.adsAvatars) count(a.viewedAds);
}

void Persistent::Validate(::PlayerData& pd) {
    if (!pd.triggers || pd.triggers->size() < static_cast<size_t>(maxTriggersCount))
        pd.triggers = std::vector<uint8_t>(maxTriggersCount, 0);
    Clamp(pd);
}

void Persistent::Save(const ::PlayerData& pd) {
    if (unreadableText && !KeepUnreadable()) {
        lastSaveFailed = true;  // told at load; the original stays where it is
        return;
    }
    engine::Prefs::SetString(key, PlayerDataToJson(pd));
    if (engine::Prefs::LastWriteOk()) {
        const bool recovered = lastSaveFailed && failureTold;
        if (recovered) Tell("saving the profile works again; nothing is lost");
        lastSaveFailed = false;
        failureTold = false;
        if (recovered) SavingChanged().Raise(true);
        engine::Debug::Log("Save data");
        return;
    }
    lastSaveFailed = true;
    saveProblem = "cannot save the profile: " + engine::Prefs::LastWriteError();
    // Once per run of failures: a full disk fails every save until space comes back.
    if (failureTold) return;
    Tell(saveProblem + " (retried at the next save)");
    failureTold = true;
    SavingChanged().Raise(false);
}

engine::Event<bool>& Persistent::SavingChanged() {
    static engine::Event<bool> changed;
    return changed;
}
