/*
 * Checks the localisation table against the key lists of the game. The validator registered at the
 * end hands the parsed document to CheckLocTable, which first builds a map from key name to
 * argument count, then walks the entries and test-formats their texts through CheckPlaceholders,
 * and last looks for required keys that never turned up. A bad entry throws at once, while missing
 * keys are gathered into one message.
 */
#include "game/common/LocCheck.h"
#include "engine/data/Fields.h"

#include <map>
#include <vector>

#include "engine/data/Validation.h"
#include "game/common/LocKeys.h"
#include "game/common/Text.h"

namespace Zelvo {

namespace {
// The first member that matches without regard to ASCII case wins, so "key" serves as well as
// "Key". The pointer leads into the item itself and lasts only as long as the document; a member
// that is absent gives nullptr.
const engine::Json* Find(const engine::Json& item, std::string_view key) {
    for (auto it = item.begin(); it != item.end(); ++it)
        if (EqualsIgnoreCase(it.key(), key)) return &it.value();
    return nullptr;
}

// The text must format with `arguments` arguments and use every one of them.
void CheckPlaceholders(const std::string& text, int arguments, const std::string& file, const std::string& at) {
    std::vector<FormatArg> args;
    // Each argument is its own index between two \x01 bytes, so it can be recognised in the
    // result: argument 1 cannot be mistaken for a digit written in the text or for part of
    // argument 11.
    for (int i = 0; i < arguments; ++i) args.emplace_back("\x01" + std::to_string(i) + "\x01");
    auto formatted = CompositeFormat(text, args);
    // An index beyond the arguments fails just like a bad brace: with one argument "{1}" is
    // refused, and with none even "{0}" is.
    if (!formatted)
        throw engine::DataError(file, at, "placeholders of '" + text + "' do not fit " + std::to_string(arguments) +
                                              " argument(s) (braces must be {0}..{" + std::to_string(arguments - 1) +
                                              "}, literal braces doubled)");
    // CompositeFormat does not report arguments left unused, so their markers are searched for.
    // With two arguments, "{0} of {0}" formats well but fails here for {1}.
    for (int i = 0; i < arguments; ++i)
        if (formatted->find(args[static_cast<size_t>(i)].text) == std::string::npos)
            throw engine::DataError(file, at, "'" + text + "' does not use {" + std::to_string(i) + "}");
}
}  // namespace

void CheckLocTable(const engine::Json& document, const std::string& file) {
    if (!document.is_array()) throw engine::DataError(file, "/", "expected an array of texts");
    // Argument count by key name, merged from both lists so that the entry loop needs a single
    // lookup.
    std::map<std::string, int> arguments;
    for (const auto& k : LocKeys::kAll) arguments[std::string(k.name)] = k.arguments;
    for (const auto& k : LocKeys::kScreenLabels) arguments[std::string(k.name)] = k.arguments;

    std::map<std::string, size_t> seen;
    for (size_t i = 0; i < document.size(); ++i) {
        // Position of the entry in the document for error messages, such as "/3" for the fourth
        // one; the member name is added to it where one is at fault.
        const std::string at = "/" + std::to_string(i);
        const auto& item = document[i];
        if (!item.is_object()) throw engine::DataError(file, at, "expected an object with Key, English and Russian");
        const engine::Json* key = Find(item, "Key");
        if (!key || !key->is_string() || key->get_ref<const std::string&>().empty())
            throw engine::DataError(file, at + "/Key", "every entry needs a non-empty key");
        const std::string& name = key->get_ref<const std::string&>();
        // emplace leaves the first position in place when the key repeats, so the message can name
        // the earlier entry. Keys are compared exactly, unlike the member names found by Find.
        if (auto [it, fresh] = seen.emplace(name, i); !fresh)
            throw engine::DataError(file, at + "/Key", "key " + name + " is already at /" + std::to_string(it->second));
        // Keys the game does not know are allowed (future screens); their texts take no argument.
        const auto known = arguments.find(name);
        const int argc = known == arguments.end() ? 0 : known->second;
        for (const char* language : {"English", "Russian"}) {
            const engine::Json* text = Find(item, language);
            if (!text || !text->is_string() || text->get_ref<const std::string&>().empty())
                throw engine::DataError(file, at + "/" + language, "key " + name + " has no " + language + " text");
            CheckPlaceholders(text->get_ref<const std::string&>(), argc, file, at + "/" + language);
        }
    }
    std::string missing;
    // A generic lambda, because the two lists are arrays of different length and therefore of
    // different types.
    const auto collect = [&](const auto& keys) {
        for (const auto& k : keys)
            if (!seen.contains(std::string(k.name))) missing += (missing.empty() ? "" : ", ") + std::string(k.name);
    };
    collect(LocKeys::kAll);
    collect(LocKeys::kScreenLabels);
    if (!missing.empty()) throw engine::DataError(file, "/", "missing key(s) the game uses: " + missing);
}

namespace {
// The initialiser runs for its side effect, registering the check before main uses the validators.
// The lambda is there to swap the two parameters, which CheckLocTable takes in the other order.
const bool registered = engine::RegisterValidator(
    "JsonData/Loc_text", [](const std::string& file, const engine::Json& document) { CheckLocTable(document, file); });
}  // namespace

}  // namespace Zelvo
