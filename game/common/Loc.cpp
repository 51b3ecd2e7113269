/*
 * Picks a language, loads its column of the text asset into one shared table and answers lookups
 * by key. The choice runs through the stored sources in order of priority, and the loader then
 * builds the table and records the language with it. That table stays in use until it is unloaded
 * or reloaded. A language switch overrides the first source, reloads, and then notifies listeners.
 * Lookups work in any state: with no table or no entry they fall back to the key itself.
 */
#include "game/common/Loc.h"
#include "engine/data/Fields.h"

#include <cctype>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/core/Debug.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneLoader.h"

namespace Halvane::Localization {

const std::map<std::string, std::string, std::less<>>& SupportedLangs::nativeLangNames() {
    static const std::map<std::string, std::string, std::less<>> names = {
        {"English", "English"},
        {"Russian", "Русский"},
    };
    return names;
}

bool SupportedLangs::Supported(std::string_view lang) { return nativeLangNames().contains(lang); }

// Maps the identifier to a name and asks the name table, so that table alone decides what is
// supported; an identifier without a case is unsupported.
bool SupportedLangs::Supported(SystemLanguage lang) {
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

std::string SupportedLangs::FromLocale(std::string_view locale) {
    // The language part ends at the territory, codeset or modifier.
    const size_t end = locale.find_first_of("_-.@");
    // Without a separator, end is npos and substr takes the whole string: "ru" stays "ru", and
    // "ru_RU.UTF-8" is cut to "ru".
    const std::string_view code = locale.substr(0, end);
    const auto is = [&](std::string_view want) { return Zelvo::EqualsIgnoreCase(code, want); };
    if (is("ru")) return "Russian";
    if (is("en")) return "English";
    return "";
}

std::string SupportedLangs::FirstSupported(std::span<const std::string> locales) {
    for (const std::string& l : locales)
        if (std::string lang = FromLocale(l); !lang.empty() && Supported(lang)) return lang;
    return "";
}

// Wraps with the modulo: "Russian" is index 1, and (1 + 1) % 2 gives 0, "English". An unknown name
// starts at the first entry. This order is kept apart from nativeLangNames, so a new language has
// to be added to both.
std::string SupportedLangs::Next(std::string_view lang) {
    static const char* const order[] = {"English", "Russian"};
    constexpr size_t n = std::size(order);
    for (size_t i = 0; i < n; ++i)
        if (lang == order[i]) return order[(i + 1) % n];
    return order[0];
}

std::vector<std::string> SupportedLangs::EnvironmentLocales() {
    // Only the first non-empty variable is returned, even if it names no supported language:
    // LC_ALL=C hides LANG=ru_RU.UTF-8, and the choice then falls to the default.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value) return {value};
    return {};
}

LocDictionary::LocDictionary(std::string_view lang) {
    engine::Debug::Log(lang);
    if (lang == "Russian") language = SystemLanguage::Russian;
    else language = SystemLanguage::English;
    if (!SupportedLangs::Supported(language)) language = SystemLanguage::English;
}

namespace {
// Returns the first match in the object's iteration order, or null. The pointer refers into the
// object, so it is valid only while the parsed document lives.
const nlohmann::json* FindIgnoreCase(const nlohmann::json& object, std::string_view key) {
    for (auto it = object.begin(); it != object.end(); ++it)
        if (Zelvo::EqualsIgnoreCase(it.key(), key)) return &it.value();
    return nullptr;
}
}  // namespace

// Rebuilds the member table from scratch on each call and returns a copy. A missing or malformed
// asset yields an empty table, while a bad entry costs only that entry.
std::map<std::string, std::string, std::less<>> LocDictionary::Dict() {
    dict.clear();
    auto text = engine::Resources::LoadText(textPath);
    if (!text) {
        engine::Debug::LogError("Can't load text file");
        return dict;
    }
    // The last argument turns parse exceptions off; a syntax error comes back as a discarded
    // value, tested next.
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
        // Entries without a usable key are skipped silently, since there is no name to put in a
        // warning.
        if (!key || !key->is_string() || key->get_ref<const std::string&>().empty()) continue;
        const std::string& name = key->get_ref<const std::string&>();
        const nlohmann::json* value = FindIgnoreCase(item, column);
        if (!value || !value->is_string()) {
            engine::Debug::LogWarning("Text key " + name + " has no " + column + " text");
            continue;
        }
        // emplace leaves an existing entry untouched and reports false, which is how a duplicate
        // is noticed.
        if (!dict.emplace(name, value->get<std::string>()).second)
            engine::Debug::LogWarning("Duplicate text key " + name + ": the first entry is kept");
    }
    engine::Debug::Log("Loc is loaded");
    return dict;
}

}  // namespace Halvane::Localization

std::unique_ptr<std::map<std::string, std::string, std::less<>>> Loc::dict;
bool Loc::loaded = false;
std::string Loc::language = "English";

namespace {
struct LanguageSources {
    std::string forced;
    std::function<std::optional<std::string>()> saved;
    std::vector<std::string> systemLocales;
};
// A function-local static is built on first use, so the sources can be set before any other setup
// has run.
LanguageSources& Sources() {
    static LanguageSources sources;
    return sources;
}
}  // namespace

void Loc::SetLanguageSources(std::string forced, std::function<std::optional<std::string>()> saved,
                             std::vector<std::string> systemLocales) {
    Sources() = LanguageSources{std::move(forced), std::move(saved), std::move(systemLocales)};
}

void Loc::ResetLanguageSources() { Sources() = LanguageSources{}; }

// Each source is checked for support before it wins, so an empty forced choice simply falls
// through. With forced "", saved "German" and locales "de_DE" and "ru_RU.UTF-8", the result is
// "Russian".
std::string Loc::ChosenLanguage() {
    using Halvane::Localization::SupportedLangs;
    const LanguageSources& s = Sources();
    if (SupportedLangs::Supported(s.forced)) return s.forced;
    if (s.saved)
        if (std::optional<std::string> saved = s.saved(); saved && SupportedLangs::Supported(*saved)) return *saved;
    if (std::string system = SupportedLangs::FirstSupported(s.systemLocales); !system.empty()) return system;
    return SupportedLangs::Default();
}

void Loc::LoadData() {
    if (loaded) return;
    const std::string chosen = ChosenLanguage();
    Halvane::Localization::LocDictionary source(chosen);
    dict = std::make_unique<std::map<std::string, std::string, std::less<>>>(source.Dict());
    language = chosen;
    // Set even when the table came back empty, so a failed load is not retried until Unload or
    // ReloadData is called.
    loaded = true;
}

void Loc::CheckGameTable() {
    // The data loader reads it as every data file is read: a regular file under the size limit,
    // parsed with the parser's own place of the error, then the table's registered checks (the
    // ones the validator makes: shape, both languages, every key the game uses).
    engine::DataLoader::LoadDocument(std::string(Halvane::Localization::LocDictionary::textPath) + ".json");
}

void Loc::ReloadData() {
    // LoadData returns at once while loaded is true, so the old table must be dropped first.
    Unload();
    LoadData();
}

void Loc::Unload() {
    dict.reset();
    loaded = false;
    language = Halvane::Localization::SupportedLangs::Default();
}

bool Loc::SetLanguage(std::string_view lang) {
    if (!Halvane::Localization::SupportedLangs::Supported(lang)) return false;
    // Stored before the reload, because ChosenLanguage reads it there and it outranks the saved
    // and system choices.
    Sources().forced = std::string(lang);
    // Before the first load the choice is only recorded; the next LoadData picks it up, and no
    // event is raised.
    if (!loaded || language == lang) return true;
    ReloadData();
    // Raised after the reload, so listeners that fetch their texts again get the new language.
    LanguageChanged().Raise();
    return true;
}

engine::Event<>& Loc::LanguageChanged() {
    static engine::Event<> changed;
    return changed;
}

// Returns a copy, so the result stays valid after the table is reloaded. Before a load, each
// non-empty id takes the unknown-key path.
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
    // An empty result means the placeholders and arguments do not match; the raw text is then
    // returned so that something can still be shown.
    if (auto formatted = Zelvo::CompositeFormat(text, args)) return *formatted;
    engine::Debug::LogError("Text of " + std::string(id) + " does not fit its arguments: " + text);
    return text;
}

// False while no table is loaded; unlike Text, it logs nothing for an absent key, so it suits
// optional texts.
bool Loc::ContainsKey(std::string_view key) { return dict && dict->contains(key); }
