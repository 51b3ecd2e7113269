#pragma once
// Text resources by path under the data folder ("JsonData/Loc_text" -> data/JsonData/Loc_text.json).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Resources {
public:
    // Until set, the root is $GLOOPOLIS_DATA if set and not empty, else the source tree's data/
    // (read at the first use). An empty path goes back to that default.
    static void SetRoot(const std::filesystem::path& root);
    static const std::filesystem::path& Root();

    // Contents of <root>/<resourcePath> with the first existing of the extensions "" (as given),
    // ".json", ".txt". Resource paths use '/' and stay inside the root: an absolute path or a
    // ".." component is refused with an error line. Missing -> nullopt (nothing logged; the
    // caller decides what a missing resource means). A file that exists but cannot be read ->
    // nullopt with an error line.
    static std::optional<std::string> LoadText(std::string_view resourcePath);
};

}  // namespace engine
