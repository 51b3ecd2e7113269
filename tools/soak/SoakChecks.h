#pragma once
// The invariants a soak run checks while headless battles play. A checker watches one battle:
// Frame() after every frame, Finish() once the run is over. Violations are collected as lines
// ("frame 812: slime 'Bob' at (nan, 0, 3)"), at most a few of each kind, with a total count.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/profile/PlayerData.h"

class GameRound;
class SlimeSorting;
class FoodCourt;
class SlimeKeeper;
namespace engine {
class Engine;
}

namespace soak {

struct Violations {
    // Kind -> count, and the first few messages of each kind.
    std::map<std::string, uint64_t> counts;
    std::vector<std::string> messages;
    void Add(const std::string& kind, const std::string& message);
    uint64_t Total() const;
};

// What one battle showed, for the balance report.
struct BattleStats {
    bool ended = false;
    bool won = false;
    std::string reason;
    int playerPlace = -1;
    int playerLevel = 0;
    std::vector<int> botLevels;     // final level of every bot
    bool botAteBig = false;         // some bot swallowed a car or a building
    float shareAt120 = -1;          // Eat All: share of the city eaten when the 120 s were up
    bool allEatenBy120 = false;     // Eat All: the city was eaten whole within the 120 s
    bool allEaten = false;          // Eat All: ... by the end of the round
    int aliveAtEnd = 0;             // living slimes when the round ended
};

// What a completed round must have added to the stored profile.
struct RoundOutcome {
    bool completed = false;  // the round ended (not stopped by a time cap)
    int place = 0;
    bool wasDead = false;
    int earnedCurrency = 0;
};

class BattleChecker {
public:
    struct Settings {
        // Every slime alive and not being eaten must be this close (world units, any direction)
        // to the walkable mesh, measured from its root's position.
        float meshTolerance = 2.5f;
        // Frames between two checks that cost more (every object's transform, the mesh).
        int heavyEvery = 15;
    };

    BattleChecker(Violations& out, Settings settings);
    ~BattleChecker();

    void Frame(engine::Engine& engine, GameRound* round);
    // `stopped`: the run ended before the round did (a time cap).
    void Finish(bool stopped);

    uint64_t FramesChecked() const { return frames; }
    const BattleStats& Stats() const { return stats; }
    int RoundEnds() const { return *ends; }
    const RoundOutcome& Outcome() const { return outcome; }

private:
    void Bind(GameRound& round);
    void CheckBoards(uint64_t frame);
    void CheckSlimes(uint64_t frame, bool heavy);
    void CheckObjects(engine::Engine& engine, uint64_t frame);
    void CheckFood(uint64_t frame);
    void CheckRules(uint64_t frame);
    void WatchEating();
    void EndOfRound(uint64_t frame);

    Violations& out;
    Settings settings;
    GameRound* bound = nullptr;
    std::shared_ptr<int> ends;  // RoundEnded raises, shared with the handler
    std::vector<SlimeSorting*> boards;
    FoodCourt* foodCourt = nullptr;
    SlimeKeeper* keeper = nullptr;
    uint64_t frames = 0;
    RoundOutcome outcome;
    BattleStats stats;
    bool endSeen = false;
    // Eating events heard from the battle's slimes and foods, checked on the next frame (the
    // handlers outlive nothing: they only count into this shared record).
    struct Heard;
    std::shared_ptr<Heard> heard;
};

// Compares the stored profile before and after one battle; violations go to `out`.
void CheckProfileCounters(const PlayerData& before, const PlayerData& after, const RoundOutcome& outcome,
                          Violations& out, const std::string& battle);

}  // namespace soak
