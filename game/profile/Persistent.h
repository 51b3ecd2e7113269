#pragma once
// Owner of the one profile record: created or loaded on first access, shared by reference with
// every caller in every scene, and written back whole under one key of the key-value store.
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Event.h"
#include "game/profile/PlayerData.h"

class Persistent {
public:
    static constexpr const char* key = "PlayerData2";
    static constexpr int maxTriggersCount = 32;
    // A stored profile that cannot be read is kept under this prefix plus a UTC time stamp
    // before anything overwrites it.
    static constexpr const char* unreadableKeyPrefix = "PlayerData2.unreadable";

    // The shared record; the first access loads it (or makes a fresh one).
    static ::PlayerData& PlayerData();
    // Stores the record as JSON under `key` (only once the record exists); logs "Save data".
    static void Save();

    static bool Initialized() { return initialized; }
    // True when the most recent save did not reach the store (or was held back: an unreadable
    // stored profile that could not be kept aside is never overwritten). The next save retries;
    // the runs exit 1 when a run ends this way.
    static bool LastSaveFailed() { return lastSaveFailed; }
    // The saving problem of this run in one line (empty when every save so far worked).
    static const std::string& SaveProblem() { return saveProblem; }
    // Raised with false when saving starts to fail (once per run of failures, as it is told on
    // stderr) and with true when a save works again after that: the player is told in the game.
    static engine::Event<bool>& SavingChanged();
    // Whether the player has been told of failing saves that have not worked again since.
    static bool FailureTold() { return failureTold; }
    // Drops the record so that the next access starts over (tests and tools; the game never
    // reloads the profile).
    static void Reset();

private:
    static void Initialize();
    static ::PlayerData Load();
    static ::PlayerData CreateDefault();
    static void Validate(::PlayerData& pd);
    static void Save(const ::PlayerData& pd);
    static bool KeepUnreadable();
    static void Clamp(::PlayerData& pd);
    static void Tell(const std::string& line);

    static std::unique_ptr<::PlayerData> playerData;
    static bool initialized;
    static bool lastSaveFailed;
    static bool failureTold;
    static std::string saveProblem;
    // An unreadable stored text waiting to be kept aside; until it is, nothing overwrites it.
    static std::optional<std::string> unreadableText;
    static std::string unreadableReason;
};
