#pragma once
// The battle scene's entry: on the object that also carries the battlefield grid (Field), the
// slime keeper and the updater (Nanny). When the scene starts it builds the whole battle in one
// fixed order: rendering adapted to weak devices, texts, the city (grid, road traffic, food
// registry, chunk filling), then the round of the profile's mode with its board, slimes and
// screens, and finally the updater. Nothing else in the battle scene starts on its own.
#include <memory>

#include "engine/core/Component.h"
#include "engine/data/FieldsFwd.h"

class Road;
class Field;
class FoodCourt;
class SlimeKeeper;
class SlimeSorting;
class GameRound;
namespace Zelvo::Traffic {
class RoadUsers;
class RoadTraffic;
}  // namespace Zelvo::Traffic
namespace Zelvo::GameUI {
class GameUI;
class EnemyMarkerViewer;
}  // namespace Zelvo::GameUI
namespace Zelvo::Avatar::AI {
class EnemyBehavior;
}

class EntryPointGame : public engine::Component {
public:
    // Below this much system memory (MB) every light of the scene loses its shadows.
    static constexpr int weakDeviceMemoryMb = 3100;

    // ---- scene data
    Road* carRoad = nullptr;
    Road* humenRoad = nullptr;
    Zelvo::Traffic::RoadUsers* roadUsers = nullptr;
    Zelvo::GameUI::GameUI* gameUI = nullptr;
    std::shared_ptr<Zelvo::Avatar::AI::EnemyBehavior> enemyBehavior;

    // ---- run time
    Field* field = nullptr;
    SlimeKeeper* slimeKeeper = nullptr;
    SlimeSorting* leaderboard = nullptr;
    FoodCourt* foodCourt = nullptr;
    std::unique_ptr<Zelvo::Traffic::RoadTraffic> traffic;
    // The round of the running mode.
    GameRound* round = nullptr;

    EntryPointGame();
    ~EntryPointGame() override;

    // The whole set-up (once; Start runs it). Throws std::logic_error naming the first missing
    // reference or component of the scene.
    void SetUp();

    static void AdaptPerfomance();
    void CreateBattleField();
    void StartRound();
    void CreateSlimesWithBots();
    void StartClassicRound();
    void StartEatAllRound();
    void StartDeathMatch();

    void Start() override { SetUp(); }

    static void Describe(engine::FieldSet<EntryPointGame>& f);

private:
    [[noreturn]] void Broken(const char* what) const;
    Zelvo::GameUI::EnemyMarkerViewer* MarkerViewer() const;
    bool setUp = false;
};
