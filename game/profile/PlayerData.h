#pragma once
// The player's profile: the one record that survives a restart. `Persistent` owns the shared
// instance and stores it as JSON text (see PlayerDataJson).
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "game/GameSettings.h"
#include "game/common/DateTime.h"

// Indices into PlayerData::triggers (one-shot flags); every value stays below 32.
enum class TriggerType : int32_t {
    None = 0,
    // The consent screen was answered (the answer itself is `hasUserConsent`).
    ConsentAsked = 1,
};

// Rewarded-ad views counted for one avatar.
class AdsAvatar {
public:
    explicit AdsAvatar(int32_t avatarID_) : id(avatarID_) {}

    int32_t avatarID() const { return id; }
    int32_t viewedAds = 0;

    friend bool operator==(const AdsAvatar&, const AdsAvatar&) = default;

private:
    int32_t id;
};

class PlayerData {
public:
    // Construction values (also what a key missing from the stored text keeps).
    PlayerData();

    // Declaration order is the order of the keys in the stored JSON.
    std::optional<std::string> nickname;
    int32_t level = 0;
    int32_t expirience = 0;
    int32_t gamesPlayed = 0;
    int32_t AvatarID = 0;
    bool hasUserConsent = false;
    int32_t currency = 0;
    int32_t playLevelCount = 0;
    int32_t passedLevel = 0;
    int32_t firstPlace = 0;
    int32_t firstSecondThirdPlace = 0;
    bool justPassedfirstSecondThirdPlace = false;
    float distance = 0;
    int32_t eatBuilding = 0;
    int32_t eatEnemyAtOnce = 0;
    int32_t eatEnemy = 0;
    std::optional<std::vector<AdsAvatar>> adsAvatars;
    int32_t lastLoadedLevel = 0;
    int32_t speedMultiply = 0;
    int32_t foodPointMultiply = 0;
    int32_t currencyMultiply = 0;
    std::optional<std::vector<int32_t>> avatarReceived;
    bool rated = false;
    Zelvo::DateTime lastRateTime;
    int32_t rateOfferedNum = 0;
    float gameplayTime = 0;
    Zelvo::DateTime gameStartTime;
    Zelvo::DateTime seedForRandom;  // the moment of construction, UTC
    bool vibration = true;
    bool sound = true;
    bool startBigger = false;
    int32_t playMode = 0;
    std::optional<std::vector<uint8_t>> triggers;
    bool music = true;  // the options' music switch (stored after the older keys)
    // The language picked in the options window ("English", "Russian"); none: the system's. Stored
    // only once picked, so a profile that never picked one keeps its stored text.
    std::optional<std::string> language;

    // Counts an eaten building (food kind value 0); other kinds change nothing. Takes the food
    // kind enumeration of the city code, so the profile does not depend on it.
    template <class FoodKind>
        requires std::is_enum_v<FoodKind>
    void AddEatenFoodByType(FoodKind type) {
        AddEatenFoodByType(static_cast<int>(type));
    }
    void AddEatenFoodByType(int type);

    // Throws std::invalid_argument("Wrong value") for a negative count. Adding past the 32-bit
    // limit leaves the balance at that limit.
    bool TryAddCurrency(int count);
    // Takes the magnitude of `count`; false (nothing changed) when the balance is smaller.
    bool TrySubtractCurrency(int count);

    bool IsAvatarRecieved(int avatarID) const;
    // The entry's count; a missing entry is created with 0 and -1 is returned.
    int GetCountViewedAdsForAvatar(int avatarID);
    void WatchedAdAvatar(int avatarID);

    bool Triggered(TriggerType type) const;
    void UseTrigger(TriggerType type);

    // The stored mode when it is valid; otherwise repairs it (Classic below the range,
    // Deathmatch above it), saves the shared profile and returns the repaired mode.
    GameSettings::GameMode ValidatePlayMode();
    GameSettings::GameMode GetPlayMode() { return ValidatePlayMode(); }
    void SetPlayMode(GameSettings::GameMode mode);

    friend bool operator==(const PlayerData&, const PlayerData&) = default;
};
