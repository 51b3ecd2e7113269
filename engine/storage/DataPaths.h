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

// True when `file` is (or would be) one of the store's own files in `dataDir`: the database, its
// log, journal or shared memory, or the folder's lock. Nothing else may write over those.
bool IsStoreFile(const std::filesystem::path& dataDir, const std::filesystem::path& file);

// Holds a data folder for one running game: a second game on the same folder would save over
// the first one's progress. The lock goes with the process (a killed game leaves none behind).
class DataDirLock {
public:
    // Throws std::runtime_error with one line when another process holds the folder or the
    // lock file cannot be made.
    explicit DataDirLock(const std::filesystem::path& dataDir);
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

private:
    int fd = -1;
};

}  // namespace engine
