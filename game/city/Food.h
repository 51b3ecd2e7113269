#pragma once
// Base of everything a slime can eat. A food records every slime that touches it; the first one
// big enough becomes its eater and the food asks the updater (Nanny) to drive it. From then on
// it digests a little every frame until it is consumed: the eater is fed its points, `Eaten` is
// raised and the food leaves play. A toucher of strictly higher level takes over as eater; when
// the eater stops touching, the strongest remaining toucher that may eat it (if any) carries on.
// Only a living slime that passes CanBeEatenBy ever eats: the test is made when it touches, at
// every hand-back and again every frame before the food digests (so a dead eater, or one that is
// no longer big enough, lets the food go). An eater whose round is over holds the food without
// digesting it.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector4.h"
#include "game/city/DynamicObject.h"
#include "game/city/FoodType.h"

class Chunk;
namespace Zelvo::Avatar {
class Slime;
}

class Food : public engine::Component, public DynamicObject {
public:
    using Slime = Zelvo::Avatar::Slime;

    // The battlefield border (min x, min z, max x, max z), copied in by the field; nothing reads it.
    engine::Vector4 fieldBorder = engine::Vector4(0, 0, 0, 0);
    // The chunk that lists this food (none before bucketing).
    Chunk* myChunk = nullptr;
    // The slime eating it now.
    engine::Ref<Slime> eater;
    // Every slime that touched it since it was last consumed, in touch order (repeats allowed).
    std::vector<engine::Ref<Slime>> eaterList;

    // Raised when the food leaves its chunk (moved to another one, or consumed).
    engine::Event<Food&> ChunkLeft;
    // Raised once when the food is consumed, after the eater was fed and before Die().
    engine::Event<Food&> Eaten;

    FoodType type() const { return foodType; }

    // The object and all its parents are active.
    bool Active() const override;

    // Base set-up: the kind from a FoodPreset on the same object (`Other` without one).
    virtual void Initialize();
    // A slime began to touch the food.
    virtual void SetEater(Slime& slime);
    // A slime stopped touching the food: one of its entries leaves the list; when it was the
    // eater, the food is handed back.
    void LeaveAlone(Slime& slime);
    // The slime is alive and big enough to eat this food now (FoodStuff: its size reaches the
    // food's; FoodSlime: a strictly higher level than the victim's).
    virtual bool CanBeEatenBy(const Slime& slime);

    void LogicUpdate() override = 0;
    void LogicFixedUpdate() override = 0;
    // Digestion is complete.
    virtual bool FoodEaten() = 0;
    // One frame of consumption.
    virtual void Digestion() = 0;
    // Points the eater receives.
    virtual float EatPoint() = 0;
    // Takes the food out of play.
    virtual void Die() = 0;
    // The smallest slime FakeVolume that may start eating it.
    virtual float GetEatenSize() = 0;

    float Point() { return EatPoint(); }

    bool IsThisEater(const Slime& slime) const;
    bool HasEater() const;
    // Asks the updater to drive this food.
    void EaterAppeared();
    void LeaveChunk();
    // A food that fell below the city (height under -15) counts as eaten and leaves play (its
    // eaters are forgotten and it leaves the updater).
    void CheckOutCondition();
    // Moves the food into `chunk`: the old chunk drops it (ChunkLeft), the new one lists it.
    // The chunk it is already in only writes the object's name to the log.
    void SetChunk(Chunk* chunk);

    // None for an empty list; otherwise the first living slime of the highest level.
    static Slime* FindStrongestSlime(const std::vector<engine::Ref<Slime>>& list);
    // The first slime of the highest level among the listed ones that may eat this food.
    Slime* FindStrongestEater();

protected:
    // One frame of eating, for LogicUpdate of every kind: digest, and once digested feed the
    // eater, raise Eaten, Die(), and forget all eaters. The food stays on the updater's list.
    void FeedEater();
    // The eater may not eat this food any more: the dead leave the list, the strongest toucher
    // that may eat it takes over, or the food leaves the updater.
    void HandBack();

private:
    FoodType foodType = FoodType::Other;
};
