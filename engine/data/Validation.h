#pragma once
// Checks every data file: JSON that parses, scenes and templates that build, and whatever a
// subsystem registers for its own files (tables, texts). Errors are one line each:
// "FILE: JSON-PATH: what is wrong".
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/FieldsFwd.h"
#include "engine/data/DataError.h"

namespace engine {

// `resourcePrefix` is matched against the data-relative path without extension
// ("JsonData/Loc_text", "tables/"). The check throws DataError for what is wrong.
using FileValidator = std::function<void(const std::string& file, const Json& document)>;
bool RegisterValidator(std::string resourcePrefix, FileValidator validator);

// Runs the checks registered for the data file `file` (a path under the data root; nothing for
// files elsewhere). The game calls this for every data file it reads, the validator for every
// file of the tree: one set of checks for both. Throws DataError.
void CheckDataFile(const std::filesystem::path& file, const Json& document);

// Loads the project-wide settings under `root` (layers). Throws DataError.
void LoadProjectSettings(const std::filesystem::path& root);

// The files the game cannot run without that are missing from `root` (one error line each).
std::vector<std::string> MissingGameFiles(const std::filesystem::path& root);

// Validates the whole tree; returns the error lines (empty when all is well).
std::vector<std::string> ValidateDataTree(const std::filesystem::path& root);

}  // namespace engine
