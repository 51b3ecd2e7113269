#pragma once
// Localised texts: a key-to-text table loaded once per process from the asset
// "JsonData/Loc_text" (a JSON array of {"Key", "English", "Russian"}).
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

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
    // Loads the English table once per process; later calls do nothing.
    static void LoadData();
    static void ReloadData();
    static void Unload();
    static bool Loaded() { return loaded; }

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
};
