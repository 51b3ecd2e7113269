// The game's synthesised clips are deferred: their lengths and block peaks come from tables
// written from the recipes, and the recipes run only when the samples are read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "game/avatar/sound/SlimeSounds.h"
#include "game/profile/Persistent.h"
#include "game/sound/Cues.h"
#include "game/sound/SoundBoard.h"
#include "engine/audio/AudioSystem.h"
#include "harness/battle/BattleRunner.h"
#include "tests/game/sound/ClipFactsWriter.h"
#include "tests/support/Fixtures.h"

namespace {

struct Table {
    std::vector<std::string> names;
    engine::AudioClipPtr (*make)(const std::string&);
    const char* file;
    const char* prefix;
};

const Table kTables[] = {
    {Zelvo::Sound::CueNames(), Zelvo::Sound::SynthesiseCue, "game/sound/CueFacts.inc", "Cue"},
    {Zelvo::Avatar::SlimeSoundNames(), Zelvo::Avatar::SynthesiseSlimeSound, "game/avatar/sound/SlimeSoundFacts.inc",
     "SlimeSound"},
};

// Every clip of the library has the length, rate and block peaks its recipe gives it, to the
// bit, and its samples when read are the recipe's. After a recipe changes, run this test with
// GLOOPOLIS_WRITE_CLIP_FACTS=1 to rewrite the tables, then build again.
TEST(ClipFacts, EveryTableIsWhatItsRecipesMake) {
    Zelvo::Sound::RegisterCues();
    Zelvo::Avatar::RegisterSlimeSounds();
    const bool write = std::getenv("GLOOPOLIS_WRITE_CLIP_FACTS") != nullptr;
    for (const Table& table : kTables) {
        std::vector<engine::AudioClipPtr> made;
        for (const std::string& name : table.names) made.push_back(table.make(name));
        if (write) {
            const auto file = std::filesystem::path(GLOOPOLIS_SOURCE_DATA_DIR) / ".." / table.file;
            std::ofstream(file) << testsupport::ClipFactsText(made, table.prefix);
            std::printf("wrote %s: build again\n", file.string().c_str());
            continue;
        }
        for (const engine::AudioClipPtr& recipe : made) {
            SCOPED_TRACE(recipe->name());
            const engine::AudioClipPtr clip = engine::AudioClips::Find(recipe->name());
            ASSERT_NE(clip, nullptr);
            ASSERT_FALSE(clip->Rendered()) << "the library's clip is deferred";
            const std::string stale = std::string("stale: rewrite ") + table.file + " (GLOOPOLIS_WRITE_CLIP_FACTS=1)";
            EXPECT_EQ(clip->samples(), recipe->samples()) << stale;
            EXPECT_EQ(clip->frequency(), recipe->frequency()) << stale;
            EXPECT_DOUBLE_EQ(clip->lengthAsDouble(), recipe->lengthAsDouble()) << stale;
            EXPECT_TRUE(std::ranges::equal(clip->BlockPeaks(), recipe->BlockPeaks())) << stale;
            EXPECT_EQ(clip->Peak(), recipe->Peak()) << stale;
            EXPECT_EQ(clip->Data(), recipe->Data());
        }
    }
}

// A headless battle in a real city (the countdown, the battle music, the player's hops and
// bites) plays its clips without making a single sample: only their lengths and peaks are read.
TEST(ClipFacts, AHeadlessBattleMakesNoSamples) {
    Zelvo::Sound::RegisterCues();
    Zelvo::Avatar::RegisterSlimeSounds();
    Persistent::Reset();
    testsupport::TempDir dir;
    harness::BattleRunOptions o;
    o.dataDir = dir.path().string();
    o.seed = 5;
    o.seedGiven = true;
    o.scene = "Village";
    o.stopAfterSeconds = 10;
    o.autopilot = true;
    o.summary = (dir.path() / "summary.json").string();
    o.dt = 1.0 / 30.0;
    o.quiet = true;
    bool music = false;
    size_t mostVoices = 0;
    o.onFrame = [&](engine::Engine& e, GameRound*) {
        if (auto* board = e.FindService<Zelvo::Sound::SoundBoard>()) music = music || board->MusicPlaying();
        if (auto* audio = e.FindService<engine::AudioSystem>())
            if (auto* null = dynamic_cast<engine::NullAudioBackend*>(&audio->Backend()))
                mostVoices = std::max(mostVoices, null->Voices().size());
    };
    ASSERT_EQ(harness::RunHeadlessBattle(o), 0);
    EXPECT_TRUE(music);
    EXPECT_GE(mostVoices, 2u);
    harness::ResetProcessState();
    for (const Table& table : kTables)
        for (const std::string& name : table.names) {
            engine::AudioClipPtr clip = engine::AudioClips::Find(name);
            ASSERT_NE(clip, nullptr) << name;
            EXPECT_FALSE(clip->Rendered()) << name;
        }
}

}  // namespace
