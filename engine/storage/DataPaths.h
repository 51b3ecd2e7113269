#pragma once
// Where the game keeps what it writes (the key-value store, analytics logs).
#include <filesystem>

namespace engine {

// $XDG_DATA_HOME/gloopolis, else $HOME/.local/share/gloopolis (an empty or relative
// XDG_DATA_HOME is ignored, as the XDG rules say). Without HOME, the account's home from the
// user database is used; throws std::runtime_error when there is none.
std::filesystem::path DefaultDataDir();

// Creates dir (and its parents) if missing. Throws std::runtime_error naming the folder and the
// reason when it cannot be created or is not a folder.
void EnsureDataDir(const std::filesystem::path& dir);

// The key-value store's database file inside a data folder.
std::filesystem::path PrefsFile(const std::filesystem::path& dataDir);

}  // namespace engine
