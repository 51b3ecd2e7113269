#include "engine/data/Validation.h"
#include "engine/data/Fields.h"

#include <algorithm>
#include <map>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneLoader.h"

namespace engine {

namespace {
std::vector<std::pair<std::string, FileValidator>>& Validators() {
    static std::vector<std::pair<std::string, FileValidator>> v;
    return v;
}
}  // namespace

bool RegisterValidator(std::string prefix, FileValidator validator) {
    Validators().emplace_back(std::move(prefix), std::move(validator));
    return true;
}

void CheckDataFile(const std::filesystem::path& file, const Json& document) {
    const std::filesystem::path normal = file.lexically_normal();
    const std::filesystem::path rel = normal.lexically_relative(Resources::Root().lexically_normal());
    if (rel.empty() || *rel.begin() == "..") return;
    const std::string name = std::filesystem::path(rel).replace_extension().generic_string();
    // A check may read its own file again (a city check builds its scene): run each file's
    // checks once at a time.
    thread_local std::vector<std::string> running;
    if (std::find(running.begin(), running.end(), name) != running.end()) return;
    running.push_back(name);
    try {
        for (auto& [prefix, check] : Validators())
            if (name.rfind(prefix, 0) == 0) check(normal.string(), document);
    } catch (...) {
        running.erase(std::find(running.begin(), running.end(), name));
        throw;
    }
    running.erase(std::find(running.begin(), running.end(), name));
}

std::vector<std::string> MissingGameFiles(const std::filesystem::path& root) {
    std::vector<std::string> errors;
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->path().extension() == ".json")
            names.push_back(it->path().lexically_relative(root).replace_extension().generic_string());
    // A check registered for a file name names files the game reads: at least one must be there.
    for (const auto& entry : Validators()) {
        const std::string& prefix = entry.first;  // a named variable: lambdas cannot capture bindings everywhere
        if (prefix.empty() || prefix.back() == '/') continue;
        const bool present =
            std::any_of(names.begin(), names.end(), [&](const std::string& n) { return n.rfind(prefix, 0) == 0; });
        if (!present)
            errors.push_back((root / (prefix + ".json")).lexically_normal().string() + ": /: missing: the game needs this file");
    }
    if (!std::filesystem::exists(root / "layers.json", ec))
        errors.push_back((root / "layers.json").lexically_normal().string() + ": /: missing: the game needs this file");
    return errors;
}

void LoadProjectSettings(const std::filesystem::path& root) {
    std::string file;
    auto doc = DataLoader::LoadDocument((root / "layers.json").string(), &file);
    LayerMask::LoadFrom(*doc, file);
}

std::vector<std::string> ValidateDataTree(const std::filesystem::path& root) {
    std::vector<std::string> errors;
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().extension() != ".json") continue;
        // Every .json must be a readable regular file: a symbolic link loop, a dangling link, a
        // device or a FIFO is reported (the game would fail on it), never followed for ever.
        std::error_code statError;
        const auto status = std::filesystem::status(it->path(), statError);
        if (statError) {
            errors.push_back(it->path().string() + ": /: cannot open the file: " + statError.message());
        } else if (std::filesystem::is_regular_file(status)) {
            files.push_back(it->path());
        } else if (!std::filesystem::is_directory(status)) {
            errors.push_back(it->path().string() + ": /: not a regular file");
        }
    }
    if (ec) errors.push_back(root.string() + ": /: cannot read the data folder: " + ec.message());
    std::sort(files.begin(), files.end());

    std::filesystem::path oldRoot = Resources::Root();
    Resources::SetRoot(root);
    DataLoader::ClearCache();
    try {
        LoadProjectSettings(root);
    } catch (const DataError& e) {
        errors.push_back(e.what());
    }
    const bool quiet = Debug::EchoToStderr();
    for (const auto& path : files) {
        std::string rel = std::filesystem::relative(path, root).replace_extension().generic_string();
        try {
            std::string file;
            auto doc = DataLoader::LoadDocument(path.string(), &file);
            if (rel.rfind("scenes/", 0) == 0) {
                Engine engine;
                Debug::SetEchoToStderr(false);
                Scene scene;
                scene.name = rel.substr(7);
                DataLoader::BuildScene(engine, path, scene);
                Debug::SetEchoToStderr(quiet);
            } else if (rel.rfind("templates/", 0) == 0) {
                Engine engine;
                Debug::SetEchoToStderr(false);
                DataLoader::BuildTemplate(engine, path.string(), nullptr, false);
                Debug::SetEchoToStderr(quiet);
            }
            // The registered checks ran when the document was read.
        } catch (const DataError& e) {
            Debug::SetEchoToStderr(quiet);
            errors.push_back(e.what());
        } catch (const std::exception& e) {
            Debug::SetEchoToStderr(quiet);
            errors.push_back(path.string() + ": /: " + e.what());
        }
    }
    DataLoader::ClearCache();
    Resources::SetRoot(oldRoot);
    return errors;
}

}  // namespace engine
