#pragma once
// Localised texts: a key-to-text table loaded from the asset "JsonData/Loc_text" (a JSON array
// of {"Key", "English", "Russian"}) in the chosen language: the run's own choice (the command
// line) first, then the player's saved choice (the options window), then the first supported
// language among the system's preferred locales, else English.
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"

#include "game/common/Text.h"

namespace Halvane::Localization {

// The platform's language identifiers that the game can name (values as the platform has them).
enum class SystemLanguage : int {
    English = 10,
    Russian = 30,
};

class SupportedLangs {
public:
    // Language name -> its own name for itself.
    static const std::map<std::string, std::string, std::less<>>& nativeLangNames();

    static std::string Default() { return "English"; }
    // Exact match of the name ("russian" is not supported).
    static bool Supported(std::string_view lang);
    static bool Supported(SystemLanguage lang);
    // The native name, or `lang` itself when it is not supported.
    static std::string NativeName(std::string_view lang);
    // The supported language of a locale or language tag ("ru", "ru_RU.UTF-8", "ru-RU",
    // "en_GB@euro"): the language part, in any case; "" for any other ("C", "POSIX", "de_DE").
    static std::string FromLocale(std::string_view locale);
    // The first of `locales` that names a supported language; "" when none does.
    static std::string FirstSupported(std::span<const std::string> locales);
    // The language after `lang` in the options window's order (English, Russian), round again.
    static std::string Next(std::string_view lang);
    // The system's message locale from the environment, as POSIX reads it: the first non-empty
    // of LC_ALL, LC_MESSAGES and LANG (none: an empty list).
    static std::vector<std::string> EnvironmentLocales();
};

class LocDictionary {
public:
    static constexpr const char* textPath = "JsonData/Loc_text";

    // Logs `lang`; a name that is not a supported language gives English.
    explicit LocDictionary(std::string_view lang);

    SystemLanguage sl() const { return language; }
    // Reads the asset and returns the key-to-text table of this language (empty, with an error
    // line, when the asset is missing or unreadable).
    std::map<std::string, std::string, std::less<>> Dict();

private:
    SystemLanguage language = SystemLanguage::English;
    std::map<std::string, std::string, std::less<>> dict;
};

}  // namespace Halvane::Localization

class Loc {
public:
    // Where the language choice comes from (see the top of this file). `forced`: the run's own
    // choice ("" for none); `saved`: asked at each load for the player's saved choice (null: none);
    // `systemLocales`: the system's preferred locales, most preferred first. A choice that is not a
    // supported language is passed over.
    static void SetLanguageSources(std::string forced, std::function<std::optional<std::string>()> saved,
                                   std::vector<std::string> systemLocales);
    // Back to no sources (English).
    static void ResetLanguageSources();
    // The language the sources choose now.
    static std::string ChosenLanguage();

    // Loads the table of the chosen language once; later calls do nothing.
    static void LoadData();
    // The game's start-up check of its text table (the generic loader above shows what it can
    // of any table): throws engine::DataError naming the file, the place and the fault when the
    // asset is missing, not valid JSON, not an array of {"Key", "English", "Russian"} texts, or
    // lacks a key the game uses in either language.
    static void CheckGameTable();
    // Chooses again and loads.
    static void ReloadData();
    static void Unload();
    static bool Loaded() { return loaded; }
    // The language of the loaded table ("English" before one is loaded).
    static const std::string& Language() { return language; }
    // Switches the texts to `lang` (a supported language) for the rest of the run: it becomes the
    // run's own choice. Reloads the table and raises LanguageChanged when the language changes.
    // False (nothing changes) for a language that is not supported.
    static bool SetLanguage(std::string_view lang);
    // Raised after the table was loaded again in another language.
    static engine::Event<>& LanguageChanged();

    // The text of `id`; an unknown key warns "Wrong text key: <id>" and returns the key itself.
    static std::string Text(std::string_view id);
    // Text(id) with {0}, {1}... replaced by the arguments. A missing key is formatted as if the
    // key were the text; a text whose placeholders do not fit the arguments is returned as it
    // is, with an error line.
    static std::string FormattedText(std::string_view id, std::span<const Zelvo::FormatArg> args);
    static std::string FormattedText(std::string_view id, std::initializer_list<Zelvo::FormatArg> args) {
        return FormattedText(id, std::span<const Zelvo::FormatArg>(args.begin(), args.size()));
    }
    static bool ContainsKey(std::string_view key);

private:
    static std::unique_ptr<std::map<std::string, std::string, std::less<>>> dict;
    static bool loaded;
    static std::string language;
};
