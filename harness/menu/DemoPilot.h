#pragma once
// The demo mode (--autopilot from the menu or a city, in the window and headless alike): the
// game's input comes from here instead of a player. In the menu the menu autopilot presses its
// way to Play; in a battle the player's slime is steered by the autopilot through the joystick
// path and every offer window is answered (accept or refuse); once the round has ended the
// game-over screen's continue button is pressed, which goes back to the menu, and so on. Each
// scene load switches the part that drives; the n-th battle's autopilot is seeded seed + n.
#include <cstdint>
#include <memory>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"

class GameRound;
namespace engine {
class Engine;
struct InputState;
struct Scene;
}  // namespace engine

namespace harness {
class BattleOffers;
enum class Offers;
}

namespace harness::menu {

class MenuAutopilot;
class GameOverPresser;

class DemoPilot {
public:
    // `seed` 0 counts as 1. Starts in whatever scene is loaded now.
    DemoPilot(engine::Engine& engine, uint32_t seed, Offers offers);
    ~DemoPilot();
    DemoPilot(const DemoPilot&) = delete;
    DemoPilot& operator=(const DemoPilot&) = delete;

    // Makes a pilot that feeds `engine`'s input every frame from now on (it replaces any previous
    // feeder) and lives as long as the engine.
    static std::shared_ptr<DemoPilot> Install(engine::Engine& engine, uint32_t seed, Offers offers);

    // This frame's input (the engine's input feeder).
    void Feed(engine::InputState& state, uint64_t frame);

    const MenuAutopilot& Menu() const { return *menuPilot; }
    // The current battle's input (null outside a battle).
    const BattleOffers* Battle() const { return battle.get(); }
    // The current battle's round, once its entry made it (null outside a battle).
    GameRound* Round();
    // Battles whose round ended so far.
    int BattlesEnded() const { return ended; }
    bool InBattle() const { return inBattle; }

private:
    void OnSceneLoaded(const engine::Scene& scene);

    engine::Engine& engine;
    uint32_t seed;
    Offers offers;
    engine::EventToken loadToken{};
    std::unique_ptr<MenuAutopilot> menuPilot;
    std::shared_ptr<BattleOffers> battle;
    std::unique_ptr<GameOverPresser> gameOver;
    bool inBattle = false;
    bool roundEnded = false;
    int ended = 0;
    engine::Ref<GameRound> round;
    uint64_t nextRoundLookup = 0;
};

}  // namespace harness::menu
