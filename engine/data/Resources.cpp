/*
 * Finds and reads text resources below one process-wide data folder. LoadText first tests the path
 * text alone, then joins it to Root and tries the extensions in turn, so a refused path never
 * reaches the file system. The root lives in a function-local static that SetRoot replaces or
 * empties; Root fills it again from the default when it is next asked for.
 */
#include "engine/data/Resources.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/core/Debug.h"

#ifndef GLOOPOLIS_SOURCE_DATA_DIR
#error "GLOOPOLIS_SOURCE_DATA_DIR must name the source tree's data folder"
#endif

namespace engine {

namespace {
std::optional<std::filesystem::path>& RootSetting() {
    static std::optional<std::filesystem::path> root;
    return root;
}

std::filesystem::path DefaultRoot() {
    if (const char* env = std::getenv("GLOOPOLIS_DATA"); env && *env) return env;
    return GLOOPOLIS_SOURCE_DATA_DIR;
}

// A resource path is relative, uses '/', and has no ".." component.
bool SafeResourcePath(std::string_view path, std::string& why) {
    if (path.empty()) {
        why = "empty path";
        return false;
    }
    if (path.find('\0') != std::string_view::npos) {
        why = "contains a NUL character";
        return false;
    }
    if (path.front() == '/') {
        why = "absolute path";
        return false;
    }
    // Compares whole components: "a/../b" is refused while "a..b" passes. The <= lets the part
    // after the last slash be tested, so "a/.." is caught too.
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") {
            why = "'..' leaves the data folder";
            return false;
        }
        start = end + 1;
    }
    return true;
}
}  // namespace

void Resources::SetRoot(const std::filesystem::path& root) {
    if (root.empty()) {
        RootSetting().reset();
    } else {
        // Absolute, so a relative root is not applied twice when files resolve against it.
        std::error_code error;
        std::filesystem::path absolute = std::filesystem::absolute(root, error);
        RootSetting() = error ? root : absolute;
    }
}

// The default is stored once found, so a later change of the environment variable has no effect
// until SetRoot gets an empty path.
const std::filesystem::path& Resources::Root() {
    auto& root = RootSetting();
    if (!root) root = DefaultRoot();
    return *root;
}

std::optional<std::string> Resources::LoadText(std::string_view resourcePath) {
    std::string why;
    if (!SafeResourcePath(resourcePath, why)) {
        Debug::LogError("Resources: refused '" + std::string(resourcePath) + "': " + why);
        return std::nullopt;
    }
    // Only a regular file ends the search, so a folder "Loc" does not hide "Loc.json".
    for (const char* extension : {"", ".json", ".txt"}) {
        std::filesystem::path file = Root() / (std::string(resourcePath) + extension);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) continue;
        // Texts are small; a file past the limit is refused rather than read into memory.
        constexpr uintmax_t kMaxBytes = uintmax_t{16} << 20;
        // The size is tested before the file is opened; exactly 16777216 bytes still passes.
        if (const uintmax_t size = std::filesystem::file_size(file, ec); ec || size > kMaxBytes) {
            Debug::LogError("Resources: cannot read '" + file.string() + "': " +
                            (ec ? ec.message() : "larger than the 16 MB a data file may hold"));
            return std::nullopt;
        }
        std::ifstream in(file, std::ios::binary);
        std::string text;
        if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in || in.bad()) {
            Debug::LogError("Resources: cannot read '" + file.string() + "'");
            return std::nullopt;
        }
        return text;
    }
    return std::nullopt;
}

}  // namespace engine
