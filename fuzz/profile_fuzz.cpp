// Fuzz target: the profile reader. Any text as the stored profile:
//  - PlayerDataFromJson either refuses it or gives a record that writes back to a text it reads
//    again as the same record;
//  - Persistent, finding the text in the store, always ends with a readable stored profile.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/storage/KeyValueStore.h"
#include "fuzz/FuzzSupport.h"
#include "game/profile/Persistent.h"
#include "game/profile/PlayerDataJson.h"

namespace {
[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "profile fuzz: %s: %s\n", what, detail.c_str());
    std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (fuzz::QuietLogs(), true);
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (auto record = PlayerDataFromJson(text, &error)) {
        const std::string written = PlayerDataToJson(*record);
        auto back = PlayerDataFromJson(written, &error);
        if (!back) Fail("a written profile cannot be read back", error + " in " + written);
        if (!(*back == *record)) Fail("a profile changed on its way through the store", written);
    }

    engine::Prefs::SetStore(std::make_unique<engine::MemoryStore>());
    engine::Prefs::SetString(Persistent::key, text);
    Persistent::Reset();
    (void)Persistent::PlayerData();
    Persistent::Save();
    const std::string stored = engine::Prefs::GetString(Persistent::key);
    if (!PlayerDataFromJson(stored, &error)) Fail("the stored profile is unreadable after a load and save", error);
    Persistent::Reset();
    engine::Prefs::SetStore(nullptr);
    return 0;
}
