#include "engine/data/Validation.h"
#include "engine/data/Fields.h"

#include <algorithm>
#include <map>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneLoader.h"

namespace engine {

namespace {
std::vector<std::pair<std::string, FileValidator>>& Validators() {
    static std::vector<std::pair<std::string, FileValidator>> v;
    return v;
}

struct RegisteredSceneCheck {
    std::string prefix;
    SceneCheck check;
    std::function<void(Engine&)> prepare;
};
std::vector<RegisteredSceneCheck>& SceneChecks() {
    static std::vector<RegisteredSceneCheck> v;
    return v;
}

// The data-relative name of a file without its extension ("scenes/NewYork"); empty for a file
// outside the data folder.
std::string DataName(const std::filesystem::path& normal) {
    const std::filesystem::path rel = normal.lexically_relative(Resources::Root().lexically_normal());
    if (rel.empty() || *rel.begin() == "..") return {};
    return std::filesystem::path(rel).replace_extension().generic_string();
}

bool HasSceneChecks(const std::string& name) {
    for (const auto& c : SceneChecks())
        if (name.rfind(c.prefix, 0) == 0) return true;
    return false;
}

// Scene files being loaded on this thread, innermost last, and whether their checks wait for the
// load's build. Files are compared as absolute paths: a relative data folder names them either way.
struct PendingSceneCheck {
    std::string file;
    bool due = false;
    bool loading = false;  // a load has taken it (else a check waits for its own load to start)
};
std::vector<PendingSceneCheck>& Pending() {
    thread_local std::vector<PendingSceneCheck> pending;
    return pending;
}
std::string AbsoluteKey(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::absolute(file, ec).lexically_normal().string();
}
PendingSceneCheck* FindPending(const std::string& key) {
    auto& pending = Pending();
    for (auto it = pending.rbegin(); it != pending.rend(); ++it)
        if (it->file == key) return &*it;
    return nullptr;
}

// Loads `file` into an engine of its own so that load runs the scene checks.
void CheckSceneAlone(const std::string& name, const std::filesystem::path& normal) {
    Engine engine;
    DataLoader::InstallSceneResolver(engine);
    for (const auto& c : SceneChecks())
        if (name.rfind(c.prefix, 0) == 0 && c.prepare) c.prepare(engine);
    const std::string key = AbsoluteKey(normal);
    Pending().push_back({key, true, false});
    const bool echo = Debug::EchoToStderr();
    Debug::SetEchoToStderr(false);
    try {
        engine.LoadSceneNow(key);
    } catch (...) {
        Debug::SetEchoToStderr(echo);
        Pending().pop_back();
        throw;
    }
    Debug::SetEchoToStderr(echo);
    Pending().pop_back();
}
}  // namespace

bool RegisterValidator(std::string prefix, FileValidator validator) {
    Validators().emplace_back(std::move(prefix), std::move(validator));
    return true;
}

bool RegisterSceneCheck(std::string prefix, SceneCheck check, std::function<void(Engine&)> prepare) {
    SceneChecks().push_back({std::move(prefix), std::move(check), std::move(prepare)});
    return true;
}

bool BuiltScene::Holds(const GameObject& o) const { return o.GetInstanceID() >= firstObjectId; }

SceneLoadChecks::SceneLoadChecks(std::string f) : file(AbsoluteKey(f)) {
    if (PendingSceneCheck* p = FindPending(file); p && !p->loading) {
        p->loading = true;  // the load a scene check started for itself
        return;
    }
    Pending().push_back({file, false, true});
    owned = true;
}

SceneLoadChecks::~SceneLoadChecks() {
    if (!owned) return;
    auto& pending = Pending();
    for (auto it = pending.rbegin(); it != pending.rend(); ++it)
        if (it->file == file) {
            pending.erase(std::next(it).base());
            return;
        }
}

bool SceneLoadChecks::Due() const {
    const PendingSceneCheck* p = FindPending(file);
    return p && p->due;
}

void SceneLoadChecks::Run(const BuiltScene& scene) const {
    const std::string name = DataName(std::filesystem::path(scene.file).lexically_normal());
    if (name.empty()) return;
    for (const auto& c : SceneChecks())
        if (name.rfind(c.prefix, 0) == 0) c.check(scene);
}

void CheckDataFile(const std::filesystem::path& file, const Json& document) {
    const std::filesystem::path normal = file.lexically_normal();
    const std::string name = DataName(normal);
    if (name.empty()) return;
    // A check may read its own file again (a city check builds its scene): run each file's
    // checks once at a time.
    thread_local std::vector<std::string> running;
    if (std::find(running.begin(), running.end(), name) != running.end()) return;
    running.push_back(name);
    try {
        for (auto& [prefix, check] : Validators())
            if (name.rfind(prefix, 0) == 0) check(normal.string(), document);
        if (HasSceneChecks(name)) {
            // Read by a load of the scene: the load checks what it builds. Otherwise the scene is
            // built for the check alone.
            if (PendingSceneCheck* load = FindPending(AbsoluteKey(normal))) load->due = true;
            else CheckSceneAlone(name, normal);
        }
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
    std::vector<std::string> prefixes;
    for (const auto& entry : Validators()) prefixes.push_back(entry.first);
    for (const auto& entry : SceneChecks()) prefixes.push_back(entry.prefix);
    for (const std::string& prefix : prefixes) {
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
