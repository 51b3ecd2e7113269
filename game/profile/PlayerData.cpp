/*
 * Rules for changing the profile record: the balance and the counters touched here stop at the
 * 32-bit limit, the ad and trigger lists may be absent until first used, and an out-of-range play
 * mode is repaired when read. The changes are made in memory; only the play mode repair also calls
 * Persistent::Save.
 */
#include "game/profile/PlayerData.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "game/profile/Persistent.h"

PlayerData::PlayerData() : seedForRandom(Zelvo::Clock::UtcNow()) {}

void PlayerData::AddEatenFoodByType(int type) {
    if (type == 0 && eatBuilding < std::numeric_limits<int32_t>::max()) ++eatBuilding;  // Building
}

bool PlayerData::TryAddCurrency(int count) {
    if (count < 0) throw std::invalid_argument("Wrong value");
    // 64-bit: a balance below 0 (never stored by the game, but a file may hold one) leaves
    // more room than an int holds.
    const int64_t sum = static_cast<int64_t>(currency) + count;
    // With a balance of 2147483640, adding 10 gives 2147483650, which is stored as 2147483647.
    currency = static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
    return true;
}

bool PlayerData::TrySubtractCurrency(int count) {
    // 64-bit so that the magnitude of the smallest int stays representable.
    const int64_t amount = std::llabs(static_cast<int64_t>(count));
    // A count of -5 takes 5, just as 5 does. Past this check the difference cannot be negative, so
    // it fits the cast.
    if (currency < amount) return false;
    currency = static_cast<int32_t>(currency - amount);
    return true;
}

bool PlayerData::IsAvatarRecieved(int avatarID) const {
    if (!avatarReceived) return false;
    for (int32_t id : *avatarReceived)
        if (id == avatarID) return true;
    return false;
}

int PlayerData::GetCountViewedAdsForAvatar(int avatarID) {
    if (!adsAvatars) adsAvatars.emplace();
    for (const AdsAvatar& entry : *adsAvatars)
        if (entry.avatarID() == avatarID) return entry.viewedAds;
    // -1 comes back only from the call that creates the entry; the next call finds it and returns
    // its count.
    adsAvatars->emplace_back(avatarID);
    return -1;
}

// Counts nothing for an id without an entry, so GetCountViewedAdsForAvatar has to run for that id
// first.
void PlayerData::WatchedAdAvatar(int avatarID) {
    if (!adsAvatars) return;
    for (AdsAvatar& entry : *adsAvatars)
        if (entry.avatarID() == avatarID) {
            if (entry.viewedAds < std::numeric_limits<int32_t>::max()) ++entry.viewedAds;
            return;
        }
}

bool PlayerData::Triggered(TriggerType type) const {
    const auto index = static_cast<size_t>(type);
    return triggers && index < triggers->size() && (*triggers)[index] == 1;
}

void PlayerData::UseTrigger(TriggerType type) {
    const auto index = static_cast<size_t>(type);
    if (!triggers) triggers.emplace();
    // Growing keeps the flags already set. Persistent::Validate replaces a list shorter than
    // maxTriggersCount with zeros, so a list of 10 bytes is brought to 32 here.
    if (triggers->size() <= index || triggers->size() < static_cast<size_t>(Persistent::maxTriggersCount))
        triggers->resize(std::max(index + 1, static_cast<size_t>(Persistent::maxTriggersCount)), 0);
    (*triggers)[index] = 1;
}

GameSettings::GameMode PlayerData::ValidatePlayMode() {
    using Mode = GameSettings::GameMode;
    // Both bounds are exclusive: first and last themselves count as out of range.
    if (playMode > static_cast<int32_t>(Mode::first) && playMode < static_cast<int32_t>(Mode::last))
        return static_cast<Mode>(playMode);
    playMode = playMode <= static_cast<int32_t>(Mode::first) ? static_cast<int32_t>(Mode::Classic)
                                                              : static_cast<int32_t>(Mode::Deathmatch);
    Persistent::Save();
    return static_cast<Mode>(playMode);
}

void PlayerData::SetPlayMode(GameSettings::GameMode mode) {
    playMode = static_cast<int32_t>(mode);
    // Writes to the store only if the mode had to be repaired; a valid one stays in memory until
    // the next Persistent::Save.
    ValidatePlayMode();
}
