#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it when this
// goes (runs that must not touch the player's own data folder: replays, soak runs, the demo).
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace engine {

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "gloopolis") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder under " +
                                                               std::filesystem::temp_directory_path().string());
        folder = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return folder; }

private:
    std::filesystem::path folder;
};

}  // namespace engine
