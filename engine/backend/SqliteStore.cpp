// The key-value store on SQLite: one database file, table prefs(key, value).
//
// Durability: the journal is a write-ahead log with synchronous=FULL. In WAL mode FULL syncs
// the log at every commit, so a write that returned is on disk and survives a kill or a power
// cut, and a commit interrupted half-way is simply not in the log on the next open (no torn
// value). A rollback journal would need more syncs per commit and, in its default DELETE
// form, synchronous=EXTRA to be durable across a power cut. After a clean close SQLite folds
// the log back into the database, so at rest there is one file. If the file system refuses
// WAL (no shared memory), we stay on the rollback journal with synchronous=EXTRA.
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/core/Debug.h"
#include "engine/storage/KeyValueStore.h"

namespace engine {

namespace {

constexpr int BusyTimeoutMs = 5000;

class SqliteStore final : public KeyValueStore {
public:
    explicit SqliteStore(std::filesystem::path path) : file(std::move(path)) {
        try {
            Open();
        } catch (...) {
            Close();
            throw;
        }
    }
    ~SqliteStore() override { Close(); }
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    bool HasKey(const std::string& key) const override {
        BindKey(hasStmt, key);
        const int rc = sqlite3_step(hasStmt);
        const bool found = rc == SQLITE_ROW;
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) LogFailure("cannot look up key '" + key + "'", rc);
        Reset(hasStmt);
        return found;
    }

    std::string GetString(const std::string& key, const std::string& defaultValue = "") const override {
        BindKey(getStmt, key);
        std::string result = defaultValue;
        const int rc = sqlite3_step(getStmt);
        if (rc == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(getStmt, 0));
            const int size = sqlite3_column_bytes(getStmt, 0);
            if (text) {
                result.assign(text, static_cast<size_t>(size));
            } else if (sqlite3_errcode(db) == SQLITE_NOMEM) {
                LogFailure("cannot read key '" + key + "'", SQLITE_NOMEM);
            } else {
                result.clear();  // stored empty text
            }
        } else if (rc != SQLITE_DONE) {
            LogFailure("cannot read key '" + key + "'", rc);
        }
        Reset(getStmt);
        return result;
    }

    void SetString(const std::string& key, const std::string& value) override {
        BindKey(setStmt, key);
        const int bound = sqlite3_bind_text64(setStmt, 2, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (bound != SQLITE_OK) {
            LogFailure("cannot write key '" + key + "'", bound);
            lastWriteError = Reason(bound);
            Reset(setStmt);
            lastWriteOk = false;
            return;
        }
        RunWrite(setStmt, "cannot write key '" + key + "'");
    }

    void DeleteKey(const std::string& key) override {
        BindKey(deleteStmt, key);
        RunWrite(deleteStmt, "cannot delete key '" + key + "'");
    }

    void DeleteAll() override { RunWrite(deleteAllStmt, "cannot delete all keys"); }

    bool LastWriteOk() const override { return lastWriteOk; }
    std::string LastWriteError() const override { return lastWriteOk ? std::string() : lastWriteError; }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error("cannot open key-value store '" + file.string() + "': " + what);
    }

    std::string Reason(int rc) const {
        std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        if (reason.empty() || reason == "not an error") reason = sqlite3_errstr(rc);
        // SQLite's file errors are vague ("unable to open database file"); the OS error says why.
        const int primary = rc & 0xff;
        const bool fileError = primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR || primary == SQLITE_FULL ||
                               primary == SQLITE_READONLY || primary == SQLITE_PERM;
        if (const int sys = db && fileError ? sqlite3_system_errno(db) : 0; sys != 0)
            reason += std::string(" (") + std::strerror(sys) + ")";
        return reason;
    }

    // SQLite retries a failed create read-only, so its OS error often names the second attempt
    // ("No such file" for a folder we may not write to). Look at the folder ourselves first.
    std::string OpenFailureReason(const std::filesystem::path& absolute, int rc) const {
        namespace fs = std::filesystem;
        std::error_code folderError, fileError;
        const fs::path folder = absolute.parent_path();
        const auto folderStatus = fs::status(folder, folderError);
        const auto fileStatus = fs::status(absolute, fileError);
        if (fs::is_directory(fileStatus)) return "it is a folder, not a file";
        if (!fs::exists(folderStatus)) {
            if (folderError == std::errc::not_a_directory)
                return "a part of the folder path '" + folder.string() + "' is not a folder";
            return "the folder '" + folder.string() + "' does not exist";
        }
        if (!fs::is_directory(folderStatus)) return "'" + folder.string() + "' is not a folder";
        if (!fs::exists(fileStatus) && access(folder.c_str(), W_OK | X_OK) != 0)
            return "the folder '" + folder.string() + "' is not writable (" + std::strerror(errno) + ")";
        return Reason(rc);
    }

    void Exec(const char* sql) {
        char* message = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
        if (rc != SQLITE_OK) {
            std::string reason = message ? message : sqlite3_errstr(rc);
            sqlite3_free(message);
            Fail(reason);
        }
    }

    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (rc != SQLITE_OK) Fail(Reason(rc));
        return stmt;
    }

    void Open() {
        // SQLite here reads a name starting with "file:" as a URI with options (memory-only,
        // other VFS, ...). An absolute path never starts that way, so a folder given on the
        // command line is always just a folder.
        if (file.empty()) Fail("no file name given");
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
        if (ec) Fail(ec.message());
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE;
        int rc = sqlite3_open_v2(absolute.c_str(), &db, flags, nullptr);
        if (rc != SQLITE_OK) Fail(OpenFailureReason(absolute, rc));
        sqlite3_busy_timeout(db, BusyTimeoutMs);

        // The first statement reads the file header: a file that is not a database fails here.
        sqlite3_stmt* mode = Prepare("PRAGMA journal_mode=WAL");
        rc = sqlite3_step(mode);
        std::string journal;
        if (rc == SQLITE_ROW) journal = reinterpret_cast<const char*>(sqlite3_column_text(mode, 0));
        sqlite3_finalize(mode);
        if (rc != SQLITE_ROW) Fail(Reason(rc));
        if (sqlite3_db_readonly(db, "main") == 1) Fail("the file is read-only");
        if (journal == "wal") {
            Exec("PRAGMA synchronous=FULL");
        } else {
            Debug::LogWarning("key-value store '" + file.string() + "': write-ahead log unavailable (journal mode '" +
                              journal + "'), using a rollback journal");
            Exec("PRAGMA synchronous=EXTRA");
        }
        Exec("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value TEXT NOT NULL)");

        hasStmt = Prepare("SELECT 1 FROM prefs WHERE key = ?1");
        getStmt = Prepare("SELECT value FROM prefs WHERE key = ?1");
        setStmt = Prepare("INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
        deleteStmt = Prepare("DELETE FROM prefs WHERE key = ?1");
        deleteAllStmt = Prepare("DELETE FROM prefs");
    }

    void Close() {
        for (sqlite3_stmt* stmt : {hasStmt, getStmt, setStmt, deleteStmt, deleteAllStmt}) sqlite3_finalize(stmt);
        hasStmt = getStmt = setStmt = deleteStmt = deleteAllStmt = nullptr;
        if (db && sqlite3_close(db) != SQLITE_OK)
            Debug::LogError("key-value store '" + file.string() + "': cannot close: " + sqlite3_errmsg(db));
        db = nullptr;
    }

    void BindKey(sqlite3_stmt* stmt, const std::string& key) const {
        // Binding only fails for a text over SQLite's size limit; the step then reports it.
        sqlite3_bind_text64(stmt, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    }

    void Reset(sqlite3_stmt* stmt) const {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }

    // Each write is one statement in autocommit mode, i.e. one transaction of its own.
    void RunWrite(sqlite3_stmt* stmt, const std::string& what) {
        const int rc = sqlite3_step(stmt);
        lastWriteOk = rc == SQLITE_DONE;
        if (!lastWriteOk) {
            lastWriteError = Reason(rc);
            LogFailure(what, rc);
        }
        Reset(stmt);
        // Some errors (disk full, I/O) can leave a transaction open; never let it swallow later writes.
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    void LogFailure(const std::string& what, int rc) const {
        Debug::LogError("key-value store '" + file.string() + "': " + what + ": " + Reason(rc));
    }

    std::filesystem::path file;
    sqlite3* db = nullptr;
    sqlite3_stmt* hasStmt = nullptr;
    sqlite3_stmt* getStmt = nullptr;
    sqlite3_stmt* setStmt = nullptr;
    sqlite3_stmt* deleteStmt = nullptr;
    sqlite3_stmt* deleteAllStmt = nullptr;
    bool lastWriteOk = true;
    std::string lastWriteError;
};

}  // namespace

std::unique_ptr<KeyValueStore> OpenSqliteStore(const std::filesystem::path& file) {
    return std::make_unique<SqliteStore>(file);
}

}  // namespace engine
