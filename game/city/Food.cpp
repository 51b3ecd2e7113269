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

bool Food::CanBeEatenBy(const Slime& slime) { return !slime.IsDead() && slime.FakeVolume() >= GetEatenSize(); }

void Food::SetEater(Slime& slime) {
    if (slime.IsDead()) return;
    if (!eater && CanBeEatenBy(slime)) {
        eater = &slime;
        EaterAppeared();
    }
    if (eater && eater->Level < slime.Level && CanBeEatenBy(slime)) eater = &slime;
    eaterList.emplace_back(&slime);
}

void Food::LeaveAlone(Slime& slime) {
    for (auto it = eaterList.begin(); it != eaterList.end(); ++it) {
        if (it->get() == &slime) {
            eaterList.erase(it);
            break;
        }
    }
    if (!IsThisEater(slime)) return;
    eater = FindStrongestEater();
    if (!eater) RemoveFromUpdateList.Raise(*this);
}

void Food::HandBack() {
    std::erase_if(eaterList, [](const engine::Ref<Slime>& ref) { return !ref || ref->IsDead(); });
    eater = FindStrongestEater();
    if (!eater) RemoveFromUpdateList.Raise(*this);
}

namespace {
// The highest-level slime of `list` that `takes` accepts (the first of equals); skips the destroyed.
template <class Accept>
Food::Slime* Strongest(const std::vector<engine::Ref<Food::Slime>>& list, Accept takes) {
    Food::Slime* strongest = nullptr;
    for (const auto& ref : list) {
        Food::Slime* s = ref.get();
        if (!s || !takes(*s)) continue;
        if (!strongest || s->Level > strongest->Level) strongest = s;
    }
    return strongest;
}
}  // namespace

Food::Slime* Food::FindStrongestSlime(const std::vector<engine::Ref<Slime>>& list) {
    return Strongest(list, [](const Slime& s) { return !s.IsDead(); });  // eaten since it touched: out
}

Food::Slime* Food::FindStrongestEater() {
    return Strongest(eaterList, [this](const Slime& s) { return CanBeEatenBy(s); });
}

bool Food::IsThisEater(const Slime& slime) const { return eater.get() == &slime; }

bool Food::HasEater() const { return static_cast<bool>(eater); }

void Food::EaterAppeared() { AddToUpdateList.Raise(*this); }

void Food::LeaveChunk() { ChunkLeft.Raise(*this); }

void Food::CheckOutCondition() {
    if (transform().position().y < -15.0f) {
        const bool driven = static_cast<bool>(eater);
        Eaten.Raise(*this);
        Die();
        eaterList.clear();
        eater.reset();
        if (driven) RemoveFromUpdateList.Raise(*this);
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
    // Checked again every frame, the swallow included: a dead eater, or a victim that caught up
    // on the eater's level, lets the food go.
    if (!CanBeEatenBy(*eater)) {
        HandBack();
        if (!eater) return;
    }
    if (!eater->CanEat()) return;
    Digestion();
    if (!FoodEaten()) return;
    // Hold the eater: Die() deactivates the food, and contacts ending there may already move
    // the eater field on.
    Slime* fed = eater.get();
    fed->Feed(EatPoint(), foodType);
    Eaten.Raise(*this);
    Die();
    eaterList.clear();
    eater.reset();
}
