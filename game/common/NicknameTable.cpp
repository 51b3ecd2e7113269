/*
 * Reads the nickname table and keeps the parsed result. Names() fetches the document and lets
 * FromJson turn it into a list, which is cached until the loader returns a different document. The
 * registered validator runs the same FromJson and drops the list, so both apply the same rules.
 */
#include "game/common/NicknameTable.h"
#include "engine/data/Fields.h"

#include <map>

#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"

namespace Zelvo {

// Length is counted in bytes, which equals characters here because only ASCII letters, digits and
// hyphens pass. An empty name fails the lower limit, and "Ab-9" is accepted while "Ab 9" is not.
bool NicknameTable::IsValidName(const std::string& name) {
    if (name.size() < MinLength || name.size() > MaxLength) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::vector<std::string> NicknameTable::FromJson(const engine::Json& document, const std::string& file) {
    if (!document.is_object()) throw engine::DataError(file, "/", "expected an object with \"names\"");
    auto names = document.find("names");
    if (names == document.end() || !names->is_array())
        throw engine::DataError(file, "/names", "expected an array of nicknames");
    if (names->size() != Count)
        throw engine::DataError(file, "/names", "expected " + std::to_string(Count) + " nicknames, found " +
                                                    std::to_string(names->size()));
    std::vector<std::string> out;
    out.reserve(Count);
    std::map<std::string, size_t> firstAt;
    // The one name met twice so far. Empty means none yet, which is unambiguous because
    // IsValidName refuses empty names.
    std::string repeated;
    for (size_t i = 0; i < names->size(); ++i) {
        const std::string at = "/names/" + std::to_string(i);
        const auto& n = (*names)[i];
        if (!n.is_string()) throw engine::DataError(file, at, std::string("expected a text, found ") + engine::JsonTypeName(n));
        const std::string& name = n.get_ref<const std::string&>();
        if (!IsValidName(name))
            throw engine::DataError(file, at, "'" + name + "' is not 2 to 14 Latin letters, digits or hyphens");
        // For A, B, A the third entry is accepted and remembered as the repeat; any later A or B
        // then throws. The comparison is exact, so "Bob" and "bob" are two names. The index in the
        // message is that of the first occurrence.
        if (auto [it, fresh] = firstAt.emplace(name, i); !fresh) {
            if (!repeated.empty())
                throw engine::DataError(file, at, "'" + name + "' repeats entry " + std::to_string(it->second) +
                                                      "; only one entry ('" + repeated + "') may be in the table twice");
            repeated = name;
        }
        // The repeated name is added as well, so the result has exactly Count entries in file
        // order.
        out.push_back(name);
    }
    return out;
}

const std::vector<std::string>& NicknameTable::Names() {
    // Each slot holds the document beside its names. Keeping it alive means a newly loaded
    // document cannot get the same address and be taken for the old one.
    static std::map<std::string, std::pair<std::shared_ptr<const engine::Json>, std::vector<std::string>>> cache;
    std::string file;
    auto doc = engine::DataLoader::LoadDocument(resource, &file);
    auto& slot = cache[file];
    // A new slot holds a null document, so the first call parses. FromJson runs before the
    // assignment; if it throws, the slot stays as it was and the next call tries again. A reload
    // replaces the contents behind references returned earlier.
    if (slot.first != doc) slot = {doc, FromJson(*doc, file)};
    return slot.second;
}

namespace {
const bool registered = engine::RegisterValidator(
    "tables/nicknames", [](const std::string& file, const engine::Json& doc) { (void)NicknameTable::FromJson(doc, file); });
}  // namespace

}  // namespace Zelvo
