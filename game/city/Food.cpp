/*
 * Tracks which slimes touch a food and picks the one that consumes it. SetEater() requests updates
 * through AddToUpdateList; during them FeedEater() runs the subclass's Digestion() until
 * FoodEaten() holds. LeaveAlone() hands the food to another toucher or ends the updates.
 */
#include "game/city/Food.h"

#include "engine/core/Core.h"
#include "game/avatar/Slime.h"
#include "game/city/Chunk.h"
#include "game/city/FoodPreset.h"

bool Food::Active() const { return gameObject().activeInHierarchy(); }

void Food::Initialize() {
    const FoodPreset* preset = GetComponent<FoodPreset>();
    foodType = preset ? preset->foodType : FoodType::Other;
    // A handful of touchers is the common case; keeps contacts from allocating.
    eaterList.reserve(4);
}

void Food::SetEater(Slime& slime) {
    if (!eater && slime.FakeVolume() >= GetEatenSize()) {
        eater = &slime;
        EaterAppeared();
    }
    // The size test applies only while there is no eater; a takeover compares levels alone, and an
    // equal level leaves the current eater in place.
    if (eater && eater->Level < slime.Level) eater = &slime;
    eaterList.emplace_back(&slime);
}

void Food::LeaveAlone(Slime& slime) {
    if (!IsThisEater(slime)) return;
    for (auto it = eaterList.begin(); it != eaterList.end(); ++it) {
        if (it->get() == &slime) {
            eaterList.erase(it);
            break;
        }
    }
    eater = FindStrongestSlime(eaterList);
    if (!eater) RemoveFromUpdateList.Raise(*this);
}

Food::Slime* Food::FindStrongestSlime(const std::vector<engine::Ref<Slime>>& list) {
    Slime* strongest = nullptr;
    for (const auto& ref : list) {
        Slime* s = ref.get();
        if (!s) continue;  // destroyed since it touched
        if (!strongest || s->Level > strongest->Level) strongest = s;
    }
    return strongest;
}

bool Food::IsThisEater(const Slime& slime) const { return eater.get() == &slime; }

bool Food::HasEater() const { return static_cast<bool>(eater); }

void Food::EaterAppeared() { AddToUpdateList.Raise(*this); }

void Food::LeaveChunk() { ChunkLeft.Raise(*this); }

void Food::CheckOutCondition() {
    if (transform().position().y < -15.0f) {
        Eaten.Raise(*this);
        Die();
    }
}

void Food::SetChunk(Chunk* chunk) {
    if (chunk == myChunk) {
        engine::Debug::Log(gameObject().name);
        return;
    }
    // Raised before AddFood(), so a listener attached there does not hear this departure.
    ChunkLeft.Raise(*this);
    if (chunk) chunk->AddFood(*this);
    myChunk = chunk;
}

void Food::FeedEater() {
    if (!eater) return;
    // Digestion() may dereference the eater, so the check above must come first.
    Digestion();
    if (!FoodEaten()) return;
    // Hold the eater: Die() deactivates the food, and contacts ending there may already move
    // the eater field on.
    Slime* fed = eater.get();
    fed->Feed(EatPoint(), foodType);
    Eaten.Raise(*this);
    Die();
    // With the eater cleared, later updates return at the first check, so the food does not pay
    // out twice.
    eaterList.clear();
    eater.reset();
}
