// The SQLite store across real process ends: clean exits, SIGKILL mid-write, failing writes,
// and files it must refuse to open.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <string>

#include "engine/core/Debug.h"
#include "engine/storage/KeyValueStore.h"
#include "tests/engine/storage/StorageTestSupport.h"

namespace {

using storage_test::TempDir;

// Runs body in a forked child and returns its exit status (-1 if it did not exit normally).
template <typename Body>
int RunInChild(Body body) {
    const pid_t pid = fork();
    if (pid == 0) {
        // Affects the child's copy of the setting only; the parent's process is untouched.
        engine::Debug::SetEchoToStderr(false);
        // 98 stands for an exception out of body and 99 is the value before body has returned, so
        // bodies should use other codes for their own failures.
        int code = 99;
        try {
            code = body();
        } catch (...) {
            code = 98;
        }
        // Leaves without unwinding the frames copied from the parent. A normal return would run
        // the test's TempDir destructor in the child and delete the folder the parent still needs.
        // Objects local to body are already destroyed here, so a store opened there has been
        // closed.
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SqliteStore, ValuesSurviveTheWritingProcess) {
    TempDir dir;
    const auto file = dir.path / "prefs.sqlite3";
    const int status = RunInChild([&] {
        auto store = engine::OpenSqliteStore(file);
        store->SetString("PlayerData2", "{\"currency\":100}");
        store->SetString("removed", "x");
        store->DeleteKey("removed");
        return store->LastWriteOk() ? 0 : 1;
    });
    ASSERT_EQ(status, 0);

    // Opened only after the child has ended, so the values can come from nowhere but the disk.
    auto store = engine::OpenSqliteStore(file);
    EXPECT_EQ(store->GetString("PlayerData2"), "{\"currency\":100}");
    EXPECT_FALSE(store->HasKey("removed"));
    // Closes the last connection, which is when SQLite checkpoints and removes the log; checking
    // for the file before this would be too early.
    store.reset();
    // After a clean close the write-ahead log is folded back: one file at rest.
    EXPECT_FALSE(std::filesystem::exists(dir.path / "prefs.sqlite3-wal"));
}

// A few KB per value so that each commit spans several pages and takes a while.
std::string Value(int n) {
    // The same mark stands at both ends and the filler letter follows n, so a mix of two values
    // matches neither. Value(7) is "v7:", 6000 times 'h', then ":v7:", 6007 bytes in all.
    const std::string mark = "v" + std::to_string(n) + ":";
    return mark + std::string(6000, static_cast<char>('a' + n % 26)) + ":" + mark;
}

TEST(SqliteStore, KilledWriterLeavesTheLastOrPreviousValueWhole) {
    TempDir dir;
    const auto file = dir.path / "prefs.sqlite3";
    // The fixed seed repeats the same delays on every run, though the point where each kill lands
    // still depends on scheduling.
    std::mt19937 rng(20240611);
    int next = 0;
    for (int round = 0; round < 16; ++round) {
        // Carries the number of each finished write from the child to the parent, which therefore
        // knows what must be on disk after the kill.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const int first = next;
        const pid_t pid = fork();
        // The child leaves through _exit or the kill alone, so it never destroys its copy of dir.
        // Codes 2 to 5 tell apart an exception, a failed write, a failed report and running out of
        // numbers.
        if (pid == 0) {
            close(fds[0]);
            engine::Debug::SetEchoToStderr(false);
            try {
                auto store = engine::OpenSqliteStore(file);
                for (int n = first; n < first + 1'000'000; ++n) {
                    store->SetString("PlayerData2", Value(n));
                    if (!store->LastWriteOk()) _exit(3);
                    if (write(fds[1], &n, sizeof n) != sizeof n) _exit(4);  // n is committed
                }
            } catch (...) {
                _exit(2);
            }
            _exit(5);
        }
        // The parent must drop its own write end; otherwise the draining loop below would never
        // see end of file and would block for good.
        close(fds[1]);
        int committed = -1;
        // Waits for the first report, so that the kill cannot come before any value of this round
        // is stored.
        ASSERT_EQ(read(fds[0], &committed, sizeof committed), static_cast<ssize_t>(sizeof committed))
            << "the writer failed before its first commit";
        // Up to 15 ms of further writes, to spread the kills over different moments of a commit.
        usleep(std::uniform_int_distribution<int>(0, 15000)(rng));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        // A plain exit would mean that the writer stopped on an error and the round tested no
        // kill.
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": writer ended on its own, status " << status;
        // Reports written before the kill are still in the pipe; the last one read is the newest
        // commit known for certain.
        int n = 0;
        while (read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) committed = n;
        close(fds[0]);

        // The kill may land after a commit but before its report: then the next value is there.
        auto store = engine::OpenSqliteStore(file);
        const std::string value = store->GetString("PlayerData2", "<missing>");
        EXPECT_TRUE(value == Value(committed) || value == Value(committed + 1))
            << "round " << round << ": last reported " << committed << ", found "
            << value.substr(0, 12) << "... (" << value.size() << " bytes)";
        // Skips the number that may have been committed without a report. If 41 was reported, the
        // file may hold 42, so the next round starts at 43 and its first value is new in either
        // case.
        next = committed + 2;
    }
}

TEST(SqliteStore, FailedWriteIsLoggedAndKeepsTheOldValue) {
    TempDir dir;
    const auto file = dir.path / "prefs.sqlite3";
    // In a child: cap the file size (as a full disk would) so that a large write cannot land.
    const int status = RunInChild([&] {
        // The checks in here return codes because a failed EXPECT in the child would not reach the
        // parent's results; 10 to 16 show which step went wrong.
        auto store = engine::OpenSqliteStore(file);
        store->SetString("PlayerData2", "old");
        if (!store->LastWriteOk()) return 10;
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with an error that the store can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit is lowered; with the hard limit kept, the process may raise it again
        // below. The 4 MiB value is 16 times the cap of 256 KiB.
        const rlimit capped{256 * 1024, limit.rlim_max};
        setrlimit(RLIMIT_FSIZE, &capped);
        {
            engine::LogCapture log;
            store->SetString("PlayerData2", std::string(4 << 20, 'n'));
            if (store->LastWriteOk()) return 11;
            // One failure gives one message about the key, and the first entry must be an error
            // that names the file.
            if (log.Count("cannot write key 'PlayerData2'") != 1) return 12;
            if (log.Entries().empty() || log.Entries()[0].type != engine::LogType::Error) return 13;
            if (log.Entries()[0].text.find(file.string()) == std::string::npos) return 14;
        }
        if (store->GetString("PlayerData2") != "old") return 15;
        // Lifts the cap on the same open store, to show that the failed write did not leave it
        // stuck.
        setrlimit(RLIMIT_FSIZE, &limit);
        store->SetString("other", "after");  // the store keeps working
        return store->LastWriteOk() ? 0 : 16;
    });
    ASSERT_EQ(status, 0);
    auto store = engine::OpenSqliteStore(file);
    EXPECT_EQ(store->GetString("PlayerData2"), "old");
    EXPECT_EQ(store->GetString("other"), "after");
}

TEST(SqliteStore, OpenErrorsNameTheFileAndTheReason) {
    TempDir dir;
    std::ofstream(dir.path / "plain-file") << "x";
    std::ofstream(dir.path / "not-a-database") << "this is a text file, not a database\n";
    struct Case {
        std::filesystem::path file;
        const char* reason;
    } cases[] = {
        {dir.path / "plain-file" / "prefs.sqlite3", "is not a folder"},
        {dir.path / "plain-file" / "sub" / "prefs.sqlite3", "is not a folder"},
        {dir.path / "missing" / "prefs.sqlite3", "does not exist"},
        {dir.path, "it is a folder"},
        {dir.path / "not-a-database", "file is not a database"},
        {"", "no file name"},
    };
    // Each refusal must throw, with a message that repeats the path as given and says what is
    // wrong with it.
    for (const Case& c : cases) {
        try {
            engine::OpenSqliteStore(c.file);
            ADD_FAILURE() << "opened " << c.file;
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.file.string()), std::string::npos) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
    }
    // The refused file is left as it was.
    std::ifstream in(dir.path / "not-a-database");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "this is a text file, not a database");
}

TEST(SqliteStore, ReadOnlyFileOrFolderIsRefused) {
    if (geteuid() == 0) GTEST_SKIP() << "file permissions do not bind root";
    TempDir dir;
    const auto file = dir.path / "prefs.sqlite3";
    // The temporary store is destroyed at the end of the statement, so the file exists and is
    // closed before its permissions change.
    engine::OpenSqliteStore(file)->SetString("k", "v");
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    const auto lockedFolder = dir.path / "locked";
    std::filesystem::create_directory(lockedFolder);
    // Read and execute let the folder be listed and entered, but no file can be created in it.
    std::filesystem::permissions(lockedFolder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const std::pair<std::filesystem::path, const char*> cases[] = {
        {file, "read-only"},
        {lockedFolder / "prefs.sqlite3", "is not writable"},
    };
    for (const auto& [path, reason] : cases) {
        try {
            engine::OpenSqliteStore(path);
            ADD_FAILURE() << "opened " << path;
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(path.string()), std::string::npos) << message;
            EXPECT_NE(message.find(reason), std::string::npos) << message;
        }
    }
    // Gives the folder its rights back before dir's destructor clears the tree. The file can stay
    // read-only, since deleting it needs write access to its folder, not to the file.
    std::filesystem::permissions(lockedFolder, std::filesystem::perms::owner_all);
}

}  // namespace
