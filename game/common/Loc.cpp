/*
 * Loads the localisation asset into one shared table and answers text lookups from it. LoadData
 * has a LocDictionary read the column of the default language, then keeps a copy of the result for
 * the process. Lookups never trigger loading: until LoadData has run, or after Unload, Text falls
 * back to the key itself. A failed read still counts as loaded, with an empty table, so only
 * ReloadData, or Unload followed by LoadData, tries again.
 */
#include "game/common/Loc.h"

#include <nlohmann/json.hpp>

#include "engine/core/Debug.h"
#include "engine/data/Resources.h"

namespace Halvane::Localization {

const std::map<std::string, std::string, std::less<>>& SupportedLangs::nativeLangNames() {
    // The transparent comparator lets find and contains take a string_view without building a
    // string.
    static const std::map<std::string, std::string, std::less<>> names = {
        {"English", "English"},
        {"Russian", "Русский"},
    };
    return names;
}

bool SupportedLangs::Supported(std::string_view lang) { return nativeLangNames().contains(lang); }

bool SupportedLangs::Supported(SystemLanguage lang) {
    // A new language needs a case here as well as an entry in the name table, otherwise it is
    // reported as unsupported.
    switch (lang) {
        case SystemLanguage::English: return Supported("English");
        case SystemLanguage::Russian: return Supported("Russian");
    }
    return false;
}

std::string SupportedLangs::NativeName(std::string_view lang) {
    auto it = nativeLangNames().find(lang);
    return it == nativeLangNames().end() ? std::string(lang) : it->second;
}

LocDictionary::LocDictionary(std::string_view lang) {
    engine::Debug::Log(lang);
    if (lang == "Russian") language = SystemLanguage::Russian;
    else language = SystemLanguage::English;
    if (!SupportedLangs::Supported(language)) language = SystemLanguage::English;
}

namespace {
const nlohmann::json* FindIgnoreCase(const nlohmann::json& object, std::string_view key) {
    // The pointer refers into `object`, so it is valid only while that document lives.
    for (auto it = object.begin(); it != object.end(); ++it)
        if (Zelvo::EqualsIgnoreCase(it.key(), key)) return &it.value();
    return nullptr;
}
}  // namespace

std::map<std::string, std::string, std::less<>> LocDictionary::Dict() {
    // Starts empty so that a repeated call cannot keep entries from an earlier read.
    dict.clear();
    auto text = engine::Resources::LoadText(textPath);
    if (!text) {
        engine::Debug::LogError("Can't load text file");
        return dict;
    }
    // With exceptions turned off, broken JSON comes back as a discarded value, which is tested
    // next.
    const nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
    if (doc.is_discarded() || !doc.is_array()) {
        engine::Debug::LogError(std::string("Can't load text file: ") + textPath +
                                (doc.is_discarded() ? " is not valid JSON" : " is not a JSON array"));
        return dict;
    }
    const char* column = language == SystemLanguage::Russian ? "Russian" : "English";
    for (size_t i = 0; i < doc.size(); ++i) {
        const nlohmann::json& item = doc[i];
        if (!item.is_object()) continue;
        const nlohmann::json* key = FindIgnoreCase(item, "Key");
        // Bad rows cost only themselves: one without a usable key is skipped silently, one without
        // text in this language is skipped with a warning, and the rest still load.
        if (!key || !key->is_string() || key->get_ref<const std::string&>().empty()) continue;
        const std::string& name = key->get_ref<const std::string&>();
        const nlohmann::json* value = FindIgnoreCase(item, column);
        if (!value || !value->is_string()) {
            engine::Debug::LogWarning("Text key " + name + " has no " + column + " text");
            continue;
        }
        if (!dict.emplace(name, value->get<std::string>()).second)
            engine::Debug::LogWarning("Duplicate text key " + name + ": the first entry is kept");
    }
    engine::Debug::Log("Loc is loaded");
    return dict;
}

}  // namespace Halvane::Localization

std::unique_ptr<std::map<std::string, std::string, std::less<>>> Loc::dict;
bool Loc::loaded = false;

void Loc::LoadData() {
    if (loaded) return;
    Halvane::Localization::LocDictionary source(Halvane::Localization::SupportedLangs::Default());
    dict = std::make_unique<std::map<std::string, std::string, std::less<>>>(source.Dict());
    loaded = true;
}

void Loc::ReloadData() {
    // Unload has to come first, because LoadData returns at once while the loaded flag is set.
    Unload();
    LoadData();
}

void Loc::Unload() {
    dict.reset();
    loaded = false;
}

std::string Loc::Text(std::string_view id) {
    if (id.empty()) {
        engine::Debug::Log("Empty id");
        return std::string(id);
    }
    if (dict)
        if (auto it = dict->find(id); it != dict->end()) return it->second;
    engine::Debug::LogWarning("Wrong text key: " + std::string(id));
    return std::string(id);
}

std::string Loc::FormattedText(std::string_view id, std::span<const Zelvo::FormatArg> args) {
    if (id.empty()) {
        engine::Debug::Log("Empty id");
        return std::string(id);
    }
    std::string text = Text(id);
    if (auto formatted = Zelvo::CompositeFormat(text, args)) return *formatted;
    engine::Debug::LogError("Text of " + std::string(id) + " does not fit its arguments: " + text);
    return text;
}

bool Loc::ContainsKey(std::string_view key) { return dict && dict->contains(key); }
