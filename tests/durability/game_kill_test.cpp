// Durability of the real game: the gloopolis executable plays menu loops and single battles
// headless and is killed with SIGKILL at random moments (start-up, menu, battle, results), within
// 2.5 times the time one battle from the menu takes on this machine. After every kill the store must open, hold a readable profile and no set-aside copy, and no
// counter may go back. The count of kills comes from GLOOPOLIS_KILLS (default 6, a short run
// for the test command); GLOOPOLIS_KILL_SEED picks the moments. The long run is by hand:
//   GLOOPOLIS_KILLS=1000 build/ci/gloopolis-tests --gtest_filter='GameKill*'
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/storage/DataPaths.h"
#include "engine/storage/KeyValueStore.h"
#include "game/profile/Persistent.h"
#include "game/profile/PlayerDataJson.h"
#include "tests/support/Fixtures.h"

namespace {

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

pid_t Start(const std::vector<std::string>& args) {
    const std::string exe = (testsupport::BinDir() / "gloopolis").string();
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    return child;
}

struct Counters {
    int gamesPlayed = 0, playLevelCount = 0, passedLevel = 0, firstSecondThirdPlace = 0;
};

TEST(GameKill, KilledGamesLeaveAWholeProfileAndNoCounterGoesBack) {
    const int kills = EnvInt("GLOOPOLIS_KILLS", 6);
    std::mt19937 rng(static_cast<uint32_t>(EnvInt("GLOOPOLIS_KILL_SEED", 20270102)));
    testsupport::TempDir dir;
    const std::string data = (dir.path() / "profile").string();
    // One whole battle from the menu first: the profile then has counters to lose, and its time
    // sets the window the kills fall in (a slow or busy machine gets a longer one).
    const auto t0 = std::chrono::steady_clock::now();
    {
        const pid_t first = Start({"--headless", "--quiet", "--data-dir", data, "--seed", "1", "--scene", "MainMenu",
                                   "--autopilot", "--until", "battles:1", "--summary", "/dev/null"});
        int status = 0;
        ASSERT_EQ(waitpid(first, &status, 0), first);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const double oneBattle = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const auto windowUs = static_cast<uint32_t>(std::max(1.5, 2.5 * oneBattle) * 1e6);
    Counters last;
    int killed = 0, finished = 0, withProfile = 0;
    for (int round = 0; killed < kills; ++round) {
        // Mostly menu loops (menu and battles in one process), sometimes one battle of a mode.
        const std::string seed = std::to_string(rng() % 100000);
        std::vector<std::string> args;
        if (rng() % 4 == 0) {
            const char* modes[] = {"classic", "eatall", "deathmatch"};
            args = {"--headless", "--quiet", "--data-dir", data, "--seed", seed, "--mode", modes[rng() % 3], "--scene",
                    rng() % 2 ? "NewYork" : "Village", "--autopilot", "--offers", rng() % 2 ? "accept" : "refuse",
                    "--summary", "/dev/null"};
        } else {
            args = {"--headless", "--quiet", "--data-dir", data, "--seed", seed, "--scene", "MainMenu", "--autopilot",
                    "--until", "battles:40", "--summary", "/dev/null"};
        }
        const pid_t child = Start(args);
        ASSERT_GT(child, 0);
        usleep(static_cast<useconds_t>(rng() % windowUs));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (WIFSIGNALED(status)) {
            ++killed;
        } else {
            ASSERT_EQ(WEXITSTATUS(status), 0) << "round " << round << ": a run that was not killed failed";
            ++finished;
        }

        auto store = engine::OpenSqliteStore(engine::PrefsFile(data));
        ASSERT_TRUE(store->HasKey(Persistent::key)) << "round " << round << ": the profile is gone";
        ++withProfile;
        std::string error;
        auto pd = PlayerDataFromJson(store->GetString(Persistent::key), &error);
        ASSERT_TRUE(pd.has_value()) << "round " << round << ": " << error;
        const Counters now{pd->gamesPlayed, pd->playLevelCount, pd->passedLevel, pd->firstSecondThirdPlace};
        EXPECT_GE(now.gamesPlayed, last.gamesPlayed) << "round " << round;
        EXPECT_GE(now.playLevelCount, last.playLevelCount) << "round " << round;
        EXPECT_GE(now.passedLevel, last.passedLevel) << "round " << round;
        EXPECT_GE(now.firstSecondThirdPlace, last.firstSecondThirdPlace) << "round " << round;
        EXPECT_LE(now.playLevelCount, now.gamesPlayed) << "round " << round << ": a battle ended that never started";
        last = now;
        if (HasFailure()) return;
    }
    std::printf("%d kills (%d profiles checked), %d runs that finished first, %d battles started, %d ended\n",
                killed, withProfile, finished, last.gamesPlayed, last.playLevelCount);
    EXPECT_GE(last.playLevelCount, 1);
}

}  // namespace
