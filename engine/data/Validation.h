#pragma once
// Checks every data file: JSON that parses, scenes and templates that build, and whatever a
// subsystem registers for its own files (tables, texts). Errors are one line each:
// "FILE: JSON-PATH: what is wrong".
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/FieldsFwd.h"
#include "engine/data/DataError.h"

namespace engine {

class Engine;
class GameObject;

// `resourcePrefix` is matched against the data-relative path without extension
// ("JsonData/Loc_text", "tables/"). The check throws DataError for what is wrong.
using FileValidator = std::function<void(const std::string& file, const Json& document)>;
bool RegisterValidator(std::string resourcePrefix, FileValidator validator);

// Runs the checks registered for the data file `file` (a path under the data root; nothing for
// files elsewhere). The game calls this for every data file it reads, the validator for every
// file of the tree: one set of checks for both. Throws DataError.
void CheckDataFile(const std::filesystem::path& file, const Json& document);

// A scene file's objects as a load has just built them: made, referenced and awake, in the
// engine that is current, before any Start or frame.
struct BuiltScene {
    Engine& engine;
    const std::string& file;
    const Json& document;
    // Objects the engine held before the load (kept across scenes) are not the scene's.
    uint64_t firstObjectId = 0;
    bool Holds(const GameObject& o) const;
};
// A check of a scene file that needs the scene built (what lies where). It throws DataError.
// When the game loads the file, the check runs on the scene the load has just built; when the
// file is only read (the validator, a document checked without a load), the scene is loaded
// for the check alone into a separate engine that `prepare` readies (the services it needs).
using SceneCheck = std::function<void(const BuiltScene& scene)>;
bool RegisterSceneCheck(std::string resourcePrefix, SceneCheck check, std::function<void(Engine&)> prepare = {});

// For the scene loader: a scene file being loaded as the engine's active scene. The scene
// checks its first reading asks for wait until the load has built it (Due()), then Run() them.
class SceneLoadChecks {
public:
    explicit SceneLoadChecks(std::string file);
    ~SceneLoadChecks();
    SceneLoadChecks(const SceneLoadChecks&) = delete;
    SceneLoadChecks& operator=(const SceneLoadChecks&) = delete;
    bool Due() const;
    void Run(const BuiltScene& scene) const;

private:
    std::string file;
    bool owned = false;
};

// Loads the project-wide settings under `root` (layers). Throws DataError.
void LoadProjectSettings(const std::filesystem::path& root);

// The files the game cannot run without that are missing from `root` (one error line each).
std::vector<std::string> MissingGameFiles(const std::filesystem::path& root);

// Validates the whole tree; returns the error lines (empty when all is well).
std::vector<std::string> ValidateDataTree(const std::filesystem::path& root);

}  // namespace engine
