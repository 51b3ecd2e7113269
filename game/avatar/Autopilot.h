#pragma once
// Plays the player's slime without a human, through the real joystick: every frame it writes the
// pointer (press, drag, release) into the engine's input, exactly as a finger would, and the
// slime's PlayerInput does the rest. The policy is simple: stay away from bigger slimes, else go
// for the biggest edible food nearby (static food, moving food, smaller slimes), else wander.
// It draws from its own generator, so a seed (with the game's seed) replays a run exactly.
//
// Food is looked up in the battlefield's chunks when a Field with chunks exists, else in the food
// court's list, else among all Food components of the scene (refreshed once a second).
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/input/Input.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

class Food;
class Field;
class FoodCourt;
namespace engine {
class Engine;
}

namespace Zelvo::Avatar {

class PlayerInput;
class Slime;

class Autopilot {
public:
    struct Settings {
        uint32_t seed = 1;
        // Food farther than this (world units) is not considered.
        float lookRadius = 30;
        // A bigger slime is avoided while the gap between the two bodies is below this.
        float dangerMargin = 6;
        // Frames between two choices of where to go.
        int thinkEvery = 6;
        // Knob offset as a fraction of the joystick radius (1: full speed).
        float stick = 1.0f;
        // A target not eaten after this many seconds is given up for a while.
        float giveUpAfter = 5;
    };

    Autopilot(engine::Engine& engine, Settings settings);

    // Makes an autopilot that feeds `engine`'s input every frame from now on (it replaces any
    // previous feeder) and lives as long as the engine.
    static std::shared_ptr<Autopilot> Install(engine::Engine& engine, Settings settings);
    static std::shared_ptr<Autopilot> Install(engine::Engine& engine, uint32_t seed);

    // This frame's pointer, written into `state` (the engine's inputFeeder).
    void Feed(engine::InputState& state, uint64_t frame);

    // ---- what it is doing (diagnostics and tests)
    enum class Mode { Idle, Flee, Hunt, Wander };
    Mode mode() const { return currentMode; }
    Food* target() const { return targetFood.get(); }
    Slime* targetSlime() const { return preySlime.get(); }
    // World heading it steers toward (zero when idle).
    engine::Vector3 heading() const { return currentHeading; }
    // Screen pixels of the joystick centre and of the finger.
    engine::Vector2 touchOrigin() const { return origin; }
    engine::Vector2 finger() const { return fingerAt; }
    int decisions() const { return decisionCount; }

private:
    PlayerInput* FindPlayer();
    void RefreshScene();
    void Think(Slime& me);
    bool Edible(Slime& me, Food& food) const;
    bool GivenUp(const Food* food) const;
    void Consider(Slime& me, Food& food, const engine::Vector3& at, float& bestScore);
    engine::Vector2 ScreenDirection(const PlayerInput& input, const engine::Vector3& world) const;
    uint32_t NextRandom();
    float RandomAngle();

    engine::Engine* engine;
    Settings settings;
    uint32_t rng;

    engine::Ref<PlayerInput> player;
    uint64_t lastPlayerSearch = 0;
    uint64_t lastSceneRefresh = 0;
    std::vector<engine::Ref<Slime>> slimes;
    std::vector<engine::Ref<Food>> sceneFoods;
    engine::Ref<Field> field;
    engine::Ref<FoodCourt> court;

    Mode currentMode = Mode::Idle;
    engine::Ref<Food> targetFood;
    engine::Ref<Slime> preySlime;
    float targetSince = 0;
    struct GivenUpFood {
        engine::Ref<Food> food;
        float until = 0;
    };
    std::array<GivenUpFood, 8> givenUp{};
    size_t nextGivenUp = 0;
    engine::Vector3 currentHeading = engine::Vector3::zero();
    float wanderAngle = 0;
    float wanderUntil = 0;
    engine::Vector2 origin;
    engine::Vector2 fingerAt;
    bool down = false;
    int decisionCount = 0;
    uint64_t frames = 0;
};

}  // namespace Zelvo::Avatar
