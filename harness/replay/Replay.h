#pragma once
// Replays of headless battles.
//
//   gloopolis --headless --mode classic ... --record run.replay.json
//   gloopolis --replay run.replay.json [--summary FILE|-] [--data-dir DIR]
//
// A recording holds what decides a battle: the seed and the battle options, the profile the
// battle started from, and every input event the engine's InputState received, by frame; plus
// the summary the run ended with. The replay plays the input back headless, with no autopilot
// and no offer answering of its own (the recorded clicks press the offer buttons), in a fresh
// data folder that receives the recorded profile; it writes its own summary and checks that it
// equals the recorded one (all but wallSeconds), stateHash included.
//
// File form (JSON):
//   { "gloopolisReplay": 1,
//     "options": { "seed": 5, "mode": "classic", "scene": "NewYork", "offers": "accept",
//                  "ads": "fill", "dt": 0.016666666666666666, "autopilot": true, ... },
//     "profile": "<the stored profile text>" or null,
//     "input": [ [frame, "down"|"up"|"move", x, y], [frame, "key", "Space", true],
//                [frame, "touches", n], ... ],
//     "summary": { ...the run's summary... } }
#include <string>
#include <vector>

#include "harness/battle/BattleRunner.h"
#include "engine/input/InputScript.h"

namespace harness::replay {

struct Recording {
    BattleRunOptions options;  // the battle's own options (no file names, no data folder)
    bool hasProfile = false;
    std::string profile;       // the stored profile the battle started from
    std::vector<engine::InputEvent> input;
    std::string summary;       // the recorded run's summary (JSON text)

    std::string ToJson() const;
    // Throws engine::DataError naming `file` and the entry at fault.
    static Recording Parse(const std::string& text, const std::string& file);
};

// Plays the battle of `options` (as RunHeadlessBattle does) and writes its recording to `file`.
// Returns the battle's exit status (1 also when the recording cannot be written).
int RecordBattle(const BattleRunOptions& options, const std::string& file);

// Of the game process's options only these count: dataDir (empty here: a fresh temporary
// folder, removed afterwards), dataRoot and quiet; the rest comes from the recording.
struct ReplayOptions : SessionOptions {
    std::string file;
    std::string summary = "-";  // where the replay writes its own summary
};

struct ReplayResult {
    int status = 1;        // 0: played and equal to the recording; 1: differs or failed; 2: bad file
    bool same = false;
    std::string summary;   // the replay's summary text
    std::vector<std::string> differences;  // "key: recorded vs replayed" lines
};

ReplayResult ReplayBattle(const ReplayOptions& options);

// The keys of two summaries that differ, ignoring wallSeconds (the only value a machine's
// speed changes). Empty when equal.
std::vector<std::string> SummaryDifferences(const std::string& recorded, const std::string& replayed);

}  // namespace harness::replay
