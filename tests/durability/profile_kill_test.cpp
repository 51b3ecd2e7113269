// Durability of the saved profile: a child process saves the profile in a loop through the
// game's own path (Persistent over the SQLite store) and is killed with SIGKILL at random
// moments. After every kill the store must hold a complete, readable profile that is at least
// as new as the last save the child reported done, and the next child carries on from it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

#include "engine/core/Debug.h"
#include "engine/storage/KeyValueStore.h"
#include "game/profile/Persistent.h"
#include "game/profile/PlayerDataJson.h"
#include "tests/support/Fixtures.h"

namespace {

// Save i holds gamesPlayed = currency = i and a nickname whose length depends on i, so a
// profile mixed from two saves, or cut short, shows.
std::string NicknameFor(int i) { return std::string(static_cast<size_t>(1 + (i * 977) % 6000), static_cast<char>('a' + i % 26)); }

// The child: loads the profile, then saves 1, 2, 3... more saves for ever, writing the number of
// every finished save to `ack`. Never returns.
[[noreturn]] void SaveForever(const std::filesystem::path& file, int ack) {
    try {
        engine::Debug::SetEchoToStderr(false);
        engine::Prefs::SetStore(engine::OpenSqliteStore(file));
        Persistent::Reset();
        PlayerData& pd = Persistent::PlayerData();
        for (int i = pd.gamesPlayed + 1;; ++i) {
            pd.gamesPlayed = i;
            pd.currency = i;
            pd.nickname = NicknameFor(i);
            Persistent::Save();
            if (!engine::Prefs::LastWriteOk()) _exit(3);
            if (write(ack, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(4);
        }
    } catch (...) {
        _exit(5);
    }
}

TEST(ProfileDurabilityTest, AKilledSaverAlwaysLeavesACompleteReadableProfile) {
    testsupport::TempDir dir;
    const std::filesystem::path file = dir.path() / "prefs.sqlite3";
    std::mt19937 rng(20261223);
    int lastStored = 0;
    int killsMidRun = 0;
    for (int round = 0; round < 40; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            SaveForever(file, fds[1]);
        }
        close(fds[1]);
        // Kill at a random moment: sometimes while the store is still being opened, mostly
        // somewhere inside the save loop.
        usleep(static_cast<useconds_t>(rng() % 40000));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself with status " << WEXITSTATUS(status);
        int acked = 0, n = 0;
        while (read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) acked = n;
        close(fds[0]);
        if (acked > 0) ++killsMidRun;

        auto store = engine::OpenSqliteStore(file);
        if (!store->HasKey(Persistent::key)) {
            ASSERT_EQ(acked, 0) << "round " << round << ": a reported save is gone";
            continue;
        }
        std::string error;
        auto pd = PlayerDataFromJson(store->GetString(Persistent::key), &error);
        ASSERT_TRUE(pd.has_value()) << "round " << round << ": " << error;
        EXPECT_EQ(pd->currency, pd->gamesPlayed) << "round " << round;
        ASSERT_TRUE(pd->nickname.has_value());
        // Not yet saved by the child: the first load gives the default profile, saved as it is.
        if (pd->gamesPlayed > 0) {
            EXPECT_EQ(*pd->nickname, NicknameFor(pd->gamesPlayed)) << "round " << round;
        }
        EXPECT_GE(pd->gamesPlayed, acked) << "round " << round << ": a reported save was lost";
        EXPECT_GE(pd->gamesPlayed, lastStored) << "round " << round << ": the profile went back in time";
        EXPECT_LE(pd->gamesPlayed, std::max(acked, lastStored) + 1) << "round " << round;
        lastStored = pd->gamesPlayed;
    }
    // The kills landed inside the save loop often enough for the test to mean something.
    EXPECT_GE(killsMidRun, 20);
    EXPECT_GT(lastStored, 100);
}

}  // namespace
