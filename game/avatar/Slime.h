#pragma once
// The avatar entity shared by the player, the bots and the menu preview. It owns the numbers the
// battle reads (level, points, place, kills, nickname, feed multiplier), raises an event for
// every change of them, and runs its components through OnUpdate / OnFixedUpdate while active.
//
// Object tree (an avatar template): the root carries Slime, Size (it scales the root) and the
// movement; the body renderer, the `eatPoint` transform and the trigger object (kinematic body,
// trigger sphere, Trigger, FoodSlime with a FoodPreset "Slime") are in the tree.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "game/avatar/AvatarComponent.h"
#include "game/city/FoodType.h"

class SlimeProgress;
class FoodSlime;
namespace engine {
class Renderer;
class Transform;
}  // namespace engine

namespace Zelvo::Avatar {

class Size;
class Move;

class Slime : public engine::Component {
public:
    // ---- scene data
    engine::Transform* eatPoint = nullptr;      // where swallowed food is pulled to
    engine::Renderer* slimeRenderer = nullptr;  // the body; gets its own material copy

    // ---- state
    engine::Color color = engine::Color(0, 0, 0, 0);  // body colour, set by the colouring effect
    int32_t EarnedCurrency = 0;
    Zelvo::Avatar::Size* Size = nullptr;
    Zelvo::Avatar::Move* Move = nullptr;
    std::shared_ptr<const ::SlimeProgress> SlimeProgress;
    ::FoodSlime* SlimeAsFood = nullptr;
    int32_t Level = 1;
    int32_t Place = 0;
    float EatenPoint = 0;
    int32_t kills = 0;
    std::string Nickname = "Player";
    float FeedMultiply = 1;
    bool active = false;  // OnUpdate / OnFixedUpdate run only while true
    bool roundOver = false;  // set by EndGame: the slime stands still and eats nothing more
    std::vector<AvatarComponent*> components;  // every avatar component of the tree, tree order

    // ---- events, raised synchronously in the orders given at each operation
    engine::Event<float> Ate;              // points just added (after the multiplier)
    engine::Event<int32_t> PlaceChanged;   // new place
    engine::Event<int32_t> Killed;         // new kill count
    engine::Event<bool> Activated;         // true, on Enable
    engine::Event<> LevelChanged;
    engine::Event<Slime&> Died;
    engine::Event<Slime&> Resurected;
    engine::Event<FoodType> FoodEaten;     // after every feeding, after Ate
    engine::Event<> OnUpdate;              // every frame while active
    engine::Event<> OnFixedUpdate;         // every physics step while active

    // Battle set-up: table and nickname, own material, food face, components, size, movement,
    // then OnInitialized of every component in tree order. Throws std::logic_error naming what
    // is missing when the avatar tree lacks a body renderer, eat point, food face or size.
    void Initialize(const std::string& nickname, std::shared_ptr<const ::SlimeProgress> progress);
    // Menu preview: sets up size and movement, removes everything that eats, is eaten or walks
    // (trigger, food face, bodies, colliders, agent), then initialises the rest.
    void InitializeAsSkin(std::shared_ptr<const ::SlimeProgress> progress);

    void Enable();
    void Disable();
    // The round is over: stops the slime's control (player input or AI) and its speed (the
    // movement keeps running at speed 0), and from then on it eats nothing.
    void EndGame();

    // Adds value × FeedMultiply; gains at most one level per call.
    void Feed(float value, FoodType type);
    // Feeds what the next level still needs (never a negative amount), as type `none`.
    void FeedToNextLevel();
    void SetLevel(int level);
    // Level only: no event, no size change (menu preview).
    void SetLevelImmediate(int level) { Level = level; }
    // Negative values are ignored.
    void SetFeedMultiply(float value);
    void SetPlace(int place);
    void AddKill();
    // Leaves every food it touches (nothing it touched may go on being eaten by it), then
    // deactivates the slime and raises Died.
    void Die();
    void Resurrect();

    // The first avatar component that is a T, or none.
    template <class T>
    T* GetAvatarComponent() const {
        for (AvatarComponent* c : components)
            if (auto* t = engine::detail::ComponentCast<T, AvatarComponent>::From(c)) return t;
        return nullptr;
    }

    // Size (diameter) of the current level.
    float FakeVolume() const;
    // Half the body of a sphere of that size: (size / 2)³ × π × 0.5.
    float RealVolume() const;
    // World position of the movement object (the root until a movement component exists).
    engine::Vector3 position() const;
    // The slime's object is not active in the scene (it was eaten).
    bool IsDead() const;
    // The slime may digest: alive and the round not over.
    bool CanEat() const { return !roundOver && !IsDead(); }

    void Update() override;
    void FixedUpdate() override;

    static void Describe(engine::FieldSet<Slime>& f);

private:
    const ::SlimeProgress& Table() const;
    void CollectComponents();
    void SetUpSizeAndMove();
};

}  // namespace Zelvo::Avatar
