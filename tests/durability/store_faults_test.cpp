// The real game against a store that cannot take its progress: writes refused part-way through
// a run (a file-size cap, as a filling disk), a store refusing every write, a table of another
// shape, an unreadable profile that cannot be set aside, a second game on the same folder, a
// full standard output and a stop signal. Each case is one run of the executable; nothing may
// be lost without a line on standard error (even with --quiet) and an exit status that says so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/storage/DataPaths.h"
#include "engine/data/Fields.h"
#include "engine/storage/KeyValueStore.h"
#include "game/profile/Persistent.h"
#include "game/profile/PlayerDataJson.h"
#include "tests/support/Fixtures.h"

namespace {

struct GameRun {
    std::vector<std::string> args;
    std::string out = "/dev/null";  // where standard output goes
    long fileSizeCap = 0;           // > 0: RLIMIT_FSIZE of the run, in bytes
    int signal = 0;                 // sent after `signalAfterMs`
    int signalAfterMs = 0;
};

struct Outcome {
    int status = -1;
    std::string err;
};

std::string Slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Outcome Start(const GameRun& run, const std::filesystem::path& errFile) {
    const std::string exe = (testsupport::BinDir() / "gloopolis").string();
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const auto& a : run.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int out = open(run.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        if (run.fileSizeCap > 0) {
            signal(SIGXFSZ, SIG_IGN);  // a write past the cap fails instead of killing
            const rlimit cap{static_cast<rlim_t>(run.fileSizeCap), static_cast<rlim_t>(run.fileSizeCap)};
            setrlimit(RLIMIT_FSIZE, &cap);
        }
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    if (run.signal) {
        usleep(static_cast<useconds_t>(run.signalAfterMs) * 1000);
        kill(child, run.signal);
    }
    int status = 0;
    waitpid(child, &status, 0);
    Outcome o;
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.err = Slurp(errFile.string());
    return o;
}

bool HaveSqliteShell() { return std::system("command -v sqlite3 >/dev/null 2>&1") == 0; }

void Sql(const std::filesystem::path& db, const std::string& sql) {
    const std::string command = "sqlite3 '" + db.string() + "' \"" + sql + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

size_t Count(const std::string& text, const std::string& fragment) {
    size_t n = 0;
    for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++n;
    return n;
}

class StoreFaults : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::filesystem::path data = dir.path() / "profile";
    std::filesystem::path db = engine::PrefsFile(dir.path() / "profile");
    std::string summary = (dir.path() / "summary.json").string();

    std::vector<std::string> Battle(const char* seed = "4") const {
        return {"--headless", "--quiet", "--data-dir", data.string(), "--seed", seed, "--mode", "classic",
                "--scene", "NewYork", "--autopilot", "--summary", summary};
    }
    std::vector<std::string> MenuLoop(int battles) const {
        return {"--headless", "--quiet", "--data-dir", data.string(), "--seed", "4", "--scene", "MainMenu",
                "--autopilot", "--until", "battles:" + std::to_string(battles), "--summary", summary};
    }
    Outcome Go(const GameRun& run) { return Start(run, dir.path() / "err.txt"); }
    // A first run so that the store exists with a profile in it.
    void MakeProfile() {
        GameRun first{Battle("3")};
        first.args.insert(first.args.end(), {"--stop-after", "1"});
        ASSERT_EQ(Go(first).status, 0);
    }
    std::optional<PlayerData> Profile() {
        auto store = engine::OpenSqliteStore(db);
        return PlayerDataFromJson(store->GetString(Persistent::key), nullptr);
    }
};

TEST_F(StoreFaults, WritesRefusedPartWayAreToldOnceAndTheRunExitsOne) {
    MakeProfile();
    // Room for the log of a few saves, then every write fails, as on a disk that fills up.
    GameRun run{MenuLoop(2)};
    run.fileSizeCap = 32768;
    const Outcome o = Go(run);
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(Count(o.err, "gloopolis: cannot save the profile: "), 1u) << o.err;
    EXPECT_EQ(Count(o.err, "gloopolis: the profile's last save failed"), 1u) << o.err;
    // The battles were still played and summed up; the store is whole.
    EXPECT_EQ(nlohmann::json::parse(Slurp(summary)).size(), 2u);
    EXPECT_TRUE(Profile().has_value());
}

TEST_F(StoreFaults, AStoreThatRefusesWritesOrHasAnotherShapeIsReported) {
    if (!HaveSqliteShell()) GTEST_SKIP() << "needs the sqlite3 shell";
    MakeProfile();
    Sql(db, "CREATE TRIGGER no_insert BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'refused'); END;"
            "CREATE TRIGGER no_update BEFORE UPDATE ON prefs BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    const Outcome refused = Go(GameRun{Battle()});
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_NE(refused.err.find("gloopolis: cannot save the profile: refused"), std::string::npos) << refused.err;

    std::filesystem::remove(db);
    Sql(db, "CREATE TABLE prefs(name TEXT, data BLOB);");
    const Outcome shape = Go(GameRun{Battle()});
    EXPECT_EQ(shape.status, 1) << shape.err;
    EXPECT_EQ(shape.err.rfind("gloopolis: cannot open key-value store '" + db.string() + "': ", 0), 0u) << shape.err;
    EXPECT_EQ(Count(shape.err, "\n"), 1u) << shape.err;
}

TEST_F(StoreFaults, AnUnreadableProfileThatCannotBeSetAsideStaysAsItIs) {
    if (!HaveSqliteShell()) GTEST_SKIP() << "needs the sqlite3 shell";
    MakeProfile();
    {
        auto store = engine::OpenSqliteStore(db);
        store->SetString(Persistent::key, "{\"currency\": \"lots\"");
    }
    Sql(db, "CREATE TRIGGER no_insert BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;"
            "CREATE TRIGGER no_update BEFORE UPDATE ON prefs BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;");
    const Outcome o = Go(GameRun{Battle()});
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(Count(o.err, "gloopolis: the stored profile cannot be read ("), 1u) << o.err;
    EXPECT_NE(o.err.find("cannot be kept aside (database or disk is full): it stays as it is"), std::string::npos) << o.err;
    EXPECT_EQ(Count(o.err, "gloopolis: the profile's last save failed"), 1u) << o.err;
    auto store = engine::OpenSqliteStore(db);
    EXPECT_EQ(store->GetString(Persistent::key), "{\"currency\": \"lots\"");
}

TEST_F(StoreFaults, ASecondGameOnTheFolderIsRefusedWithOneLine) {
    engine::EnsureDataDir(data);
    engine::DataDirLock held(data);
    const Outcome o = Go(GameRun{Battle()});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "gloopolis: the data folder '" + data.string() +
                         "' is in use by another running gloopolis; close it or give another --data-dir\n");
    EXPECT_FALSE(std::filesystem::exists(db)) << "the refused game never opened the store";
}

TEST_F(StoreFaults, AFullStandardOutputIsAFailure) {
    GameRun run{Battle()};
    run.args.back() = "-";
    run.args.insert(run.args.end(), {"--stop-after", "1"});
    run.out = "/dev/full";
    const Outcome o = Go(run);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "gloopolis: cannot write the summary to standard output: No space left on device\n");
}

TEST_F(StoreFaults, StopSignalsSaveAndWriteTheSummaryOfWhatWasPlayed) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        std::filesystem::remove_all(data);
        std::filesystem::remove(summary);
        GameRun run{MenuLoop(500)};
        run.signal = signal;
        run.signalAfterMs = 900;
        const Outcome o = Go(run);
        EXPECT_EQ(o.status, 128 + signal) << o.err;
        const auto battles = nlohmann::json::parse(Slurp(summary));
        ASSERT_TRUE(battles.is_array());
        auto pd = Profile();
        if (!pd) {  // stopped during start-up, before the profile was first needed: nothing to keep
            EXPECT_TRUE(battles.empty());
            continue;
        }
        // Every battle written to the summary is in the stored profile (and one more may have started).
        EXPECT_GE(pd->playLevelCount, static_cast<int>(battles.size()));
        if (!battles.empty()) {
            EXPECT_EQ(battles.back()["profile"]["playLevelCount"], pd->playLevelCount);
        }
    }
    // A single battle stopped by a signal: the summary says so.
    std::filesystem::remove(summary);
    GameRun battle{Battle()};
    battle.signal = SIGTERM;
    battle.signalAfterMs = 600;
    const Outcome o = Go(battle);
    ASSERT_TRUE(o.status == 143 || o.status == 0) << o.status << ": " << o.err;
    if (o.status == 143 && std::filesystem::exists(summary)) {
        const auto s = nlohmann::json::parse(Slurp(summary));
        EXPECT_EQ(s["stopped"], true);
        EXPECT_EQ(s["signal"], SIGTERM);
    }
}

}  // namespace
