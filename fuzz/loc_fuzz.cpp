// Fuzz target: the localisation reader. Any text as the asset JsonData/Loc_text: the dictionary
// of every supported language is read (or refused with an error line), and texts are looked up
// and formatted through the loaded table without a crash.
#include <string>
#include <vector>

#include "engine/data/Resources.h"
#include "fuzz/FuzzSupport.h"
#include "game/common/Loc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool setUp = [] {
        fuzz::QuietLogs();
        engine::Resources::SetRoot(fuzz::ScratchDir());
        return true;
    }();
    (void)setUp;
    fuzz::WriteScratch("JsonData/Loc_text.json", data, size);
    std::vector<std::string> keys;
    for (const char* lang : {"English", "Russian", "Klingon"}) {
        Halvane::Localization::LocDictionary dictionary(lang);
        for (const auto& [key, value] : dictionary.Dict())
            if (keys.size() < 16) keys.push_back(key);
    }
    // Every text read is looked up and formatted, whatever placeholders it holds.
    Loc::ReloadData();
    keys.push_back("no such key");
    for (const std::string& key : keys) {
        (void)Loc::ContainsKey(key);
        (void)Loc::Text(key);
        (void)Loc::FormattedText(key, {1, "two", 3.5f});
        (void)Loc::FormattedText(key, {});
    }
    Loc::Unload();
    return 0;
}
