#pragma once
// Plays the player's slime without a human, through the real joystick: every frame it writes the
// pointer (press, drag, release) into the engine's input, exactly as a finger would, and the
// slime's PlayerInput does the rest. It draws from its own generator, so a seed (with the game's
// seed) replays a run exactly.
//
// The policy, a few times a second:
// - Danger: a slime of higher level whose body comes within the danger gap is fled; while
//   fleeing the slime still takes food that lies away from the threats.
// - Food: among the edible foods nobody is eating (and no threat guards), the spot worth most
//   points per second of travel wins: value = points of everything the body would touch there
//   / (travel seconds + a fixed cost), so nearby clusters beat a lone far-off prize.
// - Prey: a smaller slime close by competes with the food on the same measure, a little
//   discounted since it runs.
// - A food touched while the slime was still too small is only eaten when touched again: the
//   pilot backs off from it and comes back.
// - Nothing edible left: a random walk.
//
// Food is looked up in the food court's list (static and moving food) when there is one, else in
// the battlefield's chunks, else among all Food components of the scene (refreshed once a second).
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
class SlimeKeeper;
namespace engine {
class Engine;
}

namespace Zelvo::Avatar {
class PlayerInput;
class Slime;
}  // namespace Zelvo::Avatar

namespace harness {

using Zelvo::Avatar::PlayerInput;
using Zelvo::Avatar::Slime;

class Autopilot {
public:
    struct Settings {
        uint32_t seed = 1;
        // Bigger slimes farther than this plus their radius (world units) are ignored; while
        // fleeing, only food within this is weighed (otherwise all edible food of the city).
        float lookRadius = 30;
        // A bigger slime is fled while the gap between the two bodies is below this plus half
        // its radius (bigger ones are faster).
        float dangerMargin = 5;
        // Food this close to a bigger slime's body is left alone.
        float guardMargin = 3;
        // A smaller slime is chased while the gap between the bodies is below this.
        float chaseGap = 10;
        // Seconds added to the travel time of every target (value = points / (travel + this)).
        float travelCost = 0.6f;
        // Prey runs: its value is multiplied by this.
        float preyFactor = 0.6f;
        // Frames between two choices of where to go.
        int thinkEvery = 6;
        // Knob offset as a fraction of the joystick radius (1: full speed).
        float stick = 1.0f;
        // A target not eaten after this many seconds is given up for a while.
        float giveUpAfter = 4;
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
    // One edible food as the policy sees it: where it is, its ground footprint and its points.
    struct Candidate {
        Food* food = nullptr;
        float x = 0, z = 0;
        float halfX = 0.3f, halfZ = 0.3f, height = 1.2f;
        float cosYaw = 1, sinYaw = 0;
        float points = 0;
        float distance = 0;  // from the body's edge to the footprint
        float quick = 0;     // points / (travel + cost), without the neighbours
    };
    struct Threat {
        engine::Vector3 at;
        float radius = 0;
        float gap = 0;
    };

    PlayerInput* FindPlayer();
    void RefreshScene();
    void WalkScene();
    bool SceneStands() const;
    void Think(Slime& me);
    bool Edible(Slime& me, Food& food) const;
    bool GivenUp(const Food* food) const;
    void GiveUp(Food* food, float seconds);
    void Collect(Slime& me, Food& food, float lookRadius);
    bool Guarded(float x, float z) const;
    float Reach(float height) const;
    static float FootprintDistance(const Candidate& c, float x, float z);
    float Value(const Candidate& c) const;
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
    // The battle's keeper of the slimes, and whether the last walk found exactly its list (then
    // its count, while it stands, stands for a walk: see SceneStands).
    engine::Ref<SlimeKeeper> keeper;
    bool keeperListsAll = false;
    size_t keeperCount = 0;

    // Scratch of one decision (kept to not allocate every time).
    std::vector<Candidate> candidates;
    std::vector<Threat> threats;
    float myRadius = 0.5f, mySpeed = 4;
    engine::Vector3 myPosition;

    Mode currentMode = Mode::Idle;
    engine::Ref<Food> targetFood;
    engine::Ref<Slime> preySlime;
    float targetSince = 0;
    float targetDeadline = 0;
    struct GivenUpFood {
        engine::Ref<Food> food;
        float until = 0;
    };
    std::array<GivenUpFood, 16> givenUp{};
    size_t nextGivenUp = 0;
    // Backing off from a food touched too early, until the body is clear of it.
    engine::Ref<Food> backOffFrom;
    Candidate backOff;  // its footprint
    engine::Ref<Food> touchSuspect;
    float suspectSince = 0;
    float backOffUntil = 0;
    engine::Vector3 currentHeading = engine::Vector3::zero();
    float wanderAngle = 0;
    float wanderUntil = 0;
    engine::Vector2 origin;
    engine::Vector2 fingerAt;
    bool down = false;
    int decisionCount = 0;
    uint64_t frames = 0;
};

}  // namespace harness
