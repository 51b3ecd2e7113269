// Replays: the input recorder against arbitrary input, and whole recorded battles played back
// (without the autopilot) to the same summary and state hash, in process and across processes.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>

#include "engine/data/Fields.h"
#include "harness/Session.h"
#include "harness/replay/InputCapture.h"
#include "harness/replay/Replay.h"
#include "game/profile/Persistent.h"
#include "tests/support/Fixtures.h"

namespace {

using harness::replay::InputPlayer;
using harness::replay::InputRecorder;
using harness::replay::SameObservable;

const std::string kSmallCity =
    std::string(GLOOPOLIS_SOURCE_DATA_DIR) + "/../tests/game/battle/fixtures/SmallCity.json";

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Random raw input, several changes per frame at times (taps within one frame, key chords),
// recorded, then played into a second state: both must read the same every frame.
TEST(InputRecorderTest, PlaybackReadsExactlyAsTheRecordedInput) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        std::mt19937 rng(seed);
        engine::InputState real;
        InputRecorder recorder;
        std::vector<engine::InputState> seen;
        const uint64_t first = 5 + seed;  // feeding starts late, as a battle's does
        for (uint64_t frame = first; frame < first + 400; ++frame) {
            const int changes = static_cast<int>(rng() % 4);
            for (int c = 0; c < changes; ++c) {
                const engine::Vector2 at(static_cast<float>(rng() % 1920) + 0.25f, static_cast<float>(rng() % 1080) / 3.0f);
                switch (rng() % 6) {
                    case 0: real.SetPointer(true, at); break;
                    case 1: real.SetPointer(false, at); break;
                    case 2: real.MovePointer(at); break;
                    case 3: real.SetTouchCount(static_cast<int>(rng() % 3)); break;
                    case 4: real.SetKey(static_cast<engine::KeyCode>(1 + rng() % 5), true); break;
                    case 5: real.SetKey(static_cast<engine::KeyCode>(1 + rng() % 5), false); break;
                }
            }
            recorder.Capture(real, frame);
            real.BeginFrame();
            seen.push_back(real);
        }
        InputPlayer player(recorder.Events());
        engine::InputState played;
        for (uint64_t frame = first; frame < first + 400; ++frame) {
            player.Feed(played, frame);
            played.BeginFrame();
            ASSERT_TRUE(SameObservable(played, seen[frame - first])) << "seed " << seed << " frame " << frame;
        }
        EXPECT_TRUE(player.Finished());
    }
}

class ReplayTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;

    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        harness::ResetProcessState();
    }

    harness::BattleRunOptions Battle(int i, const std::string& scene, double stopAfter) const {
        using harness::AdMode;
        static const AdMode ads[] = {AdMode::Fill, AdMode::NoFill, AdMode::Fail, AdMode::Cancel};
        harness::BattleRunOptions o;
        o.dataDir = (dir.path() / ("data" + std::to_string(i))).string();
        o.seed = 100 + static_cast<uint32_t>(i) * 7;
        o.seedGiven = true;
        o.mode = harness::kBattleModes[i % 3];
        o.scene = scene;
        o.autopilot = true;
        o.offers = i % 2 ? harness::Offers::Accept : harness::Offers::Refuse;
        o.ads = ads[(i / 2) % 4];
        o.online = true;
        o.quiet = true;
        o.dt = i % 4 == 3 ? 1.0 / 30.0 : 1.0 / 60.0;
        o.stopAfterSeconds = stopAfter;
        o.summary = (dir.path() / ("summary" + std::to_string(i) + ".json")).string();
        return o;
    }
};

// 20 recorded battles (the three modes, both cities and the small test city, both offer answers,
// every ad outcome, two frame times; whole rounds on the small city, 40 s of the real ones)
// replayed without the autopilot: each replay ends with the recorded summary and state hash.
TEST_F(ReplayTest, TwentyRecordedBattlesReplayToTheSameSummaryAndHash) {
    std::set<std::string> hashes;
    int withOffers = 0;
    for (int i = 0; i < 20; ++i) {
        const std::string scene = i % 5 < 3 ? kSmallCity : (i % 5 == 3 ? "NewYork" : "Village");
        const double stopAfter = scene == kSmallCity ? 0.0 : 40.0;
        const harness::BattleRunOptions o = Battle(i, scene, stopAfter);
        const std::string file = (dir.path() / ("battle" + std::to_string(i) + ".replay.json")).string();
        ASSERT_EQ(harness::replay::RecordBattle(o, file), 0) << "battle " << i;
        const nlohmann::json recorded = nlohmann::json::parse(ReadText(o.summary));
        ASSERT_TRUE(recorded.contains("stateHash"));
        hashes.insert(recorded["stateHash"]);
        if (!recorded["offers"].empty()) ++withOffers;

        harness::replay::ReplayOptions r;
        r.file = file;
        r.summary = (dir.path() / ("replayed" + std::to_string(i) + ".json")).string();
        r.quiet = true;
        const harness::replay::ReplayResult result = harness::replay::ReplayBattle(r);
        EXPECT_EQ(result.status, 0) << "battle " << i;
        EXPECT_TRUE(result.same) << "battle " << i << ": " << testing::PrintToString(result.differences);
        nlohmann::json replayed = nlohmann::json::parse(ReadText(r.summary));
        EXPECT_EQ(replayed["stateHash"], recorded["stateHash"]) << "battle " << i;
        nlohmann::json a = recorded, b = replayed;
        a.erase("wallSeconds");
        b.erase("wallSeconds");
        EXPECT_EQ(a, b) << "battle " << i;
    }
    // The runs differ from one another, and offers were pressed by the recorded input.
    EXPECT_GE(hashes.size(), 18u);
    EXPECT_GT(withOffers, 0);
}

// A changed recording (the joystick dragged elsewhere from a third of the run on) no longer
// matches: the replay says so and fails, naming what differs.
TEST_F(ReplayTest, AnAlteredRecordingIsReportedAsDifferent) {
    // Deathmatch: the small city is eaten whole early in Eat All, after which the input matters little.
    const harness::BattleRunOptions o = Battle(2, kSmallCity, 0);
    const std::string file = (dir.path() / "run.replay.json").string();
    ASSERT_EQ(harness::replay::RecordBattle(o, file), 0);
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(ReadText(file));
    auto& input = j["input"];
    ASSERT_GT(input.size(), 100u);
    int moved = 0;
    for (size_t i = input.size() / 3; i < input.size(); ++i)
        if (input[i][1] == "move") {
            input[i][2] = input[i][2].get<double>() + 40.0;
            ++moved;
        }
    ASSERT_GT(moved, 10);
    std::ofstream(file, std::ios::trunc) << j.dump();

    harness::replay::ReplayOptions r;
    r.file = file;
    r.summary = (dir.path() / "replayed.json").string();
    r.quiet = true;
    const harness::replay::ReplayResult result = harness::replay::ReplayBattle(r);
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(result.same);
    bool hashNamed = false;
    for (const std::string& d : result.differences) hashNamed = hashNamed || d.rfind("stateHash:", 0) == 0;
    EXPECT_TRUE(hashNamed) << testing::PrintToString(result.differences);
}

// Broken replay files are refused with the file and the place at fault; a replay never plays
// over a data folder that holds a profile.
TEST_F(ReplayTest, BadFilesAndOccupiedDataFoldersAreRefused) {
    const std::string good = (dir.path() / "good.replay.json").string();
    ASSERT_EQ(harness::replay::RecordBattle(Battle(0, kSmallCity, 5), good), 0);
    const std::string text = ReadText(good);
    struct Case {
        const char* name;
        std::string text;
        const char* where;
    } cases[] = {
        {"not json", "{", "invalid JSON"},
        {"wrong version", R"({"gloopolisReplay": 7})", "/gloopolisReplay"},
        {"bad mode", [&] {
             auto j = nlohmann::json::parse(text);
             j["options"]["mode"] = "chess";
             return j.dump();
         }(), "/options: --mode takes classic, eatall or deathmatch, not 'chess'"},
        {"bad answer", [&] {
             auto j = nlohmann::json::parse(text);
             j["options"]["offers"] = "maybe";
             return j.dump();
         }(), "/options: --offers takes accept or refuse, not 'maybe'"},
        {"bad ad mode", [&] {
             auto j = nlohmann::json::parse(text);
             j["options"]["ads"] = "sometimes";
             return j.dump();
         }(), "/options: unknown ad mode \"sometimes\""},
        {"events out of order", [&] {
             auto j = nlohmann::json::parse(text);
             j["input"] = nlohmann::json::parse(R"([[10, "down", 1, 2], [9, "up", 1, 2]])");
             return j.dump();
         }(), "/input/1"},
        {"unknown key", [&] {
             auto j = nlohmann::json::parse(text);
             j["input"] = nlohmann::json::parse(R"([[10, "key", "Banana", true]])");
             return j.dump();
         }(), "/input/0"},
        // The command line's ranges hold for recorded options: a frame of 1e-9 s never ends a run.
        {"tiny dt", [&] {
             auto j = nlohmann::json::parse(text);
             j["options"]["dt"] = 1e-9;
             return j.dump();
         }(), "/options: --dt takes a number of seconds from 0.0001 to 1"},
        {"endless limit", [&] {
             auto j = nlohmann::json::parse(text);
             j["options"]["maxSeconds"] = 1e300;
             return j.dump();
         }(), "/options: a battle's time limit"},
        {"far pointer", [&] {
             auto j = nlohmann::json::parse(text);
             j["input"] = nlohmann::json::parse(R"([[10, "down", 1e300, 2]])");
             return j.dump();
         }(), "/input/0: a pointer position is within 1e6 pixels"},
    };
    for (const Case& c : cases) {
        const auto file = dir.Write(std::string(c.name) + ".json", c.text);
        harness::replay::ReplayOptions r;
        r.file = file.string();
        r.quiet = true;
        testing::internal::CaptureStderr();
        const auto result = harness::replay::ReplayBattle(r);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result.status, 2) << c.name;
        EXPECT_NE(err.find(file.string()), std::string::npos) << c.name << ": " << err;
        EXPECT_NE(err.find(c.where), std::string::npos) << c.name << ": " << err;
    }
    harness::replay::ReplayOptions r;
    r.file = good;
    r.dataDir = Battle(0, kSmallCity, 5).dataDir;  // the recorded run's own folder, profile and all
    r.quiet = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(harness::replay::ReplayBattle(r).status, 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("already holds a profile"), std::string::npos);
}

// The command line, across processes: a battle recorded with the autopilot by one process and
// replayed by another ends with the same summary (the replay reports the match, exit 0).
TEST_F(ReplayTest, TheCommandLineRecordsAndReplaysAcrossProcesses) {
    const std::string rec = (dir.path() / "cli.replay.json").string();
    const std::string first = (dir.path() / "first.json").string(), second = (dir.path() / "second.json").string();
    auto run = testsupport::RunProgram(
        "gloopolis", {"--headless", "--data-dir", (dir.path() / "cli").string(), "--seed", "31", "--mode", "eatall",
                      "--scene", "NewYork", "--autopilot", "--offers", "accept", "--ads", "fill", "--until",
                      "battle-end", "--stop-after", "60", "--summary", first, "--record", rec, "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    auto replay = testsupport::RunProgram("gloopolis", {"--replay", rec, "--summary", second});
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_NE(replay.err.find("matches its recording"), std::string::npos) << replay.err;
    auto a = nlohmann::json::parse(ReadText(first)), b = nlohmann::json::parse(ReadText(second));
    EXPECT_EQ(a["stateHash"], b["stateHash"]);
    EXPECT_EQ(b["stopped"], true);
    // The recording is written through a new file of its own: a link planted where a temporary
    // file could be is never followed, and only a regular file is replaced.
    const auto victim = dir.Write("victim.txt", "keep me");
    std::filesystem::create_symlink(victim, rec + ".part");
    auto again = testsupport::RunProgram(
        "gloopolis", {"--headless", "--data-dir", (dir.path() / "cli2").string(), "--seed", "31", "--mode", "eatall",
                      "--scene", "NewYork", "--autopilot", "--stop-after", "1", "--summary", first, "--record", rec,
                      "--quiet"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(ReadText(victim.string()), "keep me");
    EXPECT_TRUE(std::filesystem::is_symlink(rec + ".part"));
    EXPECT_NE(ReadText(rec).find("gloopolisReplay"), std::string::npos);
    size_t leftovers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        leftovers += entry.path().filename().string().find(".part-") != std::string::npos;
    EXPECT_EQ(leftovers, 0u) << "no temporary file is left behind";
    // Replays take no battle options of their own.
    EXPECT_EQ(testsupport::RunProgram("gloopolis", {"--replay", rec, "--mode", "classic"}).status, 2);
}

}  // namespace
