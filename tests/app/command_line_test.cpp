// The command line's own options and start paths, in process: a battle city started directly
// (no --mode) on a fresh data folder plays with a repaired profile, --autopilot drives it as the
// demo does, --lang picks the texts' language and --cheats the debug keys, each for the run only.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/App.h"
#include "engine/data/Fields.h"
#include "harness/Session.h"
#include "engine/core/Core.h"
#include "engine/storage/KeyValueStore.h"
#include "game/GameSettings.h"
#include "game/avatar/Slime.h"
#include "game/battle/EntryPointGame.h"
#include "game/battle/SlimeKeeper.h"
#include "game/common/Loc.h"
#include "game/profile/Persistent.h"
#include "game/profile/SlimeCollection.h"
#include "tests/support/Fixtures.h"

namespace {

struct Outcome {
    int status;
    std::string err;
};

Outcome Main(std::vector<std::string> args) {
    args.insert(args.begin(), "gloopolis");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = app::Main(static_cast<int>(argv.size()), argv.data());
    (void)testing::internal::GetCapturedStdout();
    Outcome r{status, testing::internal::GetCapturedStderr()};
    Persistent::Reset();
    return r;
}

class CommandLineTest : public ::testing::Test {
protected:
    void TearDown() override { Persistent::Reset(); }
    harness::SessionOptions Options(const std::string& scene) const {
        harness::SessionOptions o;
        o.headless = true;
        o.quiet = true;
        o.dataDir = (dir.path() / "profile").string();
        o.dataRoot = GLOOPOLIS_SOURCE_DATA_DIR;
        o.seed = 9;
        o.seedGiven = true;
        o.scene = scene;
        return o;
    }
    testsupport::TempDir dir;
};

// Both cities on a fresh folder, as the command line runs them, then in process with the demo's
// autopilot: the avatar is one of the collection's and owned, and the slime eats.
TEST_F(CommandLineTest, ACityStartedDirectlyOnAFreshFolderPlays) {
    for (const char* city : {"NewYork", "Village"}) {
        SCOPED_TRACE(city);
        const std::string data = (dir.path() / city).string();
        const Outcome r = Main({"--headless", "--quiet", "--data-dir", data, "--data", GLOOPOLIS_SOURCE_DATA_DIR, "--scene",
                            city, "--seed", "3", "--until", "seconds:4"});
        ASSERT_EQ(r.status, 0) << r.err;

        harness::SessionOptions o = Options(city);
        o.dataDir = data;
        o.autopilot = true;
        o.until = harness::StopCondition{harness::StopCondition::Kind::Seconds, 16, "seconds:16"};
        harness::Session application(o);
        application.Setup();
        application.RunHeadless();
        const PlayerData& profile = Persistent::PlayerData();
        auto collection = SlimeCollection::Load("tables/SlimeCollection");
        bool known = false;
        for (const AvatarAndCost& a : collection->avatarAndCosts) known = known || a.AvatarID == profile.AvatarID;
        EXPECT_TRUE(known) << "avatar " << profile.AvatarID;
        EXPECT_TRUE(profile.IsAvatarRecieved(profile.AvatarID));
        EXPECT_EQ(profile.lastLoadedLevel, std::string(city) == "NewYork" ? 1 : 2);
        auto* entry = engine::FindObjectOfType<EntryPointGame>();
        ASSERT_NE(entry, nullptr);
        EXPECT_GT(entry->slimeKeeper->Player()->EatenPoint, 0) << "the autopilot steered the player to food";
    }
}

TEST_F(CommandLineTest, LanguageAndCheatsHoldForTheRunOnly) {
    using harness::Language;
    for (const auto& [lang, expected] : {std::pair{Language::Russian, "Russian"}, std::pair{Language::English, "English"},
                                         std::pair{Language::Saved, "English"}}) {
        SCOPED_TRACE(expected);
        harness::SessionOptions o = Options("Demo");
        o.lang = lang;
        o.cheats = lang == Language::Russian;
        {
            harness::Session application(o);
            application.Setup();
            EXPECT_EQ(Loc::ChosenLanguage(), expected);
            EXPECT_EQ(Zelvo::Game::CheatsEnabled, o.cheats);
        }
        EXPECT_FALSE(Zelvo::Game::CheatsEnabled) << "off again after the run";
        EXPECT_EQ(Loc::ChosenLanguage(), "English");
    }
    // The saved choice, when the command line names none.
    {
        harness::SessionOptions o = Options("Demo");
        harness::Session application(o);
        application.Setup();
        Persistent::PlayerData().language = "Russian";
        EXPECT_EQ(Loc::ChosenLanguage(), "Russian");
    }
    const Outcome bad = Main({"--headless", "--lang", "de"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--lang"), std::string::npos) << bad.err;
    EXPECT_EQ(bad.err.find('\n'), bad.err.size() - 1) << "one line: " << bad.err;
}

}  // namespace
