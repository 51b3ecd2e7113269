/*
 * Picks the folder for the game's saved data, creates it, recognises the store's own files in it
 * and locks it for one process. The place comes from the environment first and from the account's
 * entry in the user database last. A DataDirLock opens its file inside the folder but makes no
 * directories, so EnsureDataDir has to succeed before the lock is taken.
 */
#include "engine/storage/DataPaths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace engine {

namespace {
constexpr const char* AppFolder = "gloopolis";

std::filesystem::path HomeDir() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    // sysconf returns -1 when the system names no limit; the buffer is then 16384 bytes.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // An account without an entry gives a result of 0 with `found` left null, so both are tested.
    // pw_dir points into `buffer`, which is why the returned path has to be a copy.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return found->pw_dir;
    throw std::runtime_error("cannot find a data folder: HOME is not set and the account has no home folder");
}
}  // namespace

std::filesystem::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        std::filesystem::path base(xdg);
        if (base.is_absolute()) return base / AppFolder;
    }
    return HomeDir() / ".local" / "share" / AppFolder;
}

void EnsureDataDir(const std::filesystem::path& dir) {
    std::error_code ec;
    // The error is held back until after the status check, so a plain file in the way gets the
    // more exact message below.
    std::filesystem::create_directories(dir, ec);
    std::error_code statError;
    const auto status = std::filesystem::status(dir, statError);
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status))
        throw std::runtime_error("cannot use data folder '" + dir.string() + "': it exists and is not a folder");
    if (ec) throw std::runtime_error("cannot create data folder '" + dir.string() + "': " + ec.message());
}

std::filesystem::path PrefsFile(const std::filesystem::path& dataDir) { return dataDir / "prefs.sqlite3"; }

namespace {
std::filesystem::path LockFile(const std::filesystem::path& dataDir) { return dataDir / "prefs.sqlite3.lock"; }

// The absolute, normalised form with symbolic links resolved as far as the path exists.
std::filesystem::path Canonical(const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::path c = std::filesystem::weakly_canonical(p, ec);
    if (ec) c = std::filesystem::absolute(p, ec).lexically_normal();
    return c;
}
}  // namespace

bool IsStoreFile(const std::filesystem::path& dataDir, const std::filesystem::path& file) {
    const std::filesystem::path target = Canonical(file);
    const std::string db = Canonical(PrefsFile(dataDir)).string();
    for (const char* suffix : {"", "-wal", "-shm", "-journal", ".lock"})
        if (target.string() == db + suffix) return true;
    return false;
}

DataDirLock::DataDirLock(const std::filesystem::path& dataDir) {
    const std::filesystem::path file = LockFile(dataDir);
    // The close-on-exec flag matters because a flock belongs to the open file: a child program
    // that inherited the descriptor would keep the folder locked after the game ended. A symbolic
    // link in place of the lock file makes the open fail.
    fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot lock the data folder '" + dataDir.string() + "': " + std::strerror(errno));
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since close may overwrite errno. Closing by hand is needed because a
        // constructor that throws never gets its destructor run.
        const int error = errno;
        ::close(fd);
        fd = -1;
        if (error == EWOULDBLOCK)
            throw std::runtime_error("the data folder '" + dataDir.string() +
                                     "' is in use by another running gloopolis; close it or give another --data-dir");
        throw std::runtime_error("cannot lock the data folder '" + dataDir.string() + "': " + std::strerror(error));
    }
}

DataDirLock::~DataDirLock() {
    // Closing the descriptor releases the lock; the lock file itself stays on disk.
    if (fd >= 0) ::close(fd);
}

}  // namespace engine
