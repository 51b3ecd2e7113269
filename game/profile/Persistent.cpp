/*
 * Keeps one player profile in memory, created on first access from the stored text or from
 * defaults, and writes it back as JSON only when Save is called. An unreadable text is copied to a
 * separate key before defaults take its place.
 */
#include "game/profile/Persistent.h"

#include "engine/core/Debug.h"
#include "engine/storage/KeyValueStore.h"
#include "game/profile/PlayerDataJson.h"

std::unique_ptr<PlayerData> Persistent::playerData;
bool Persistent::initialized = false;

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

// Drops only the copy in memory: unsaved changes are lost, and the next access reads the stored
// profile again.
void Persistent::Reset() {
    playerData.reset();
    initialized = false;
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

PlayerData Persistent::Load() {
    const std::string text = engine::Prefs::GetString(key);
    std::string reason;
    if (auto loaded = PlayerDataFromJson(text, &reason)) return std::move(*loaded);
    // The next save replaces the main key, so the text is copied aside first.
    KeepUnreadable(text, reason);
    return CreateDefault();
}

void Persistent::KeepUnreadable(const std::string& text, const std::string& reason) {
    const std::string backupKey = std::string(unreadableKeyPrefix) + "." + Zelvo::Clock::UtcNow().ToIsoString();
    engine::Prefs::SetString(backupKey, text);
    // The write is checked so that the log does not promise a copy that was not stored; the
    // defaults are used either way.
    if (engine::Prefs::LastWriteOk()) {
        engine::Debug::LogWarning("The stored profile cannot be read (" + reason + "); its text is kept under \"" +
                                  backupKey + "\"");
    } else {
        engine::Debug::LogError("The stored profile cannot be read (" + reason +
                                ") and keeping a copy under \"" + backupKey + "\" failed");
    }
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

void Persistent::Validate(::PlayerData& pd) {
    // A missing or short list is replaced by zeros as a whole, not padded; a longer one is kept.
    // Code that indexes below maxTriggersCount relies on this.
    if (!pd.triggers || pd.triggers->size() < static_cast<size_t>(maxTriggersCount))
        pd.triggers = std::vector<uint8_t>(maxTriggersCount, 0);
}

void Persistent::Save(const ::PlayerData& pd) {
    engine::Prefs::SetString(key, PlayerDataToJson(pd));
    engine::Debug::Log("Save data");
}
