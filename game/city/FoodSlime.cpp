#include "game/city/FoodSlime.h"

#include <stdexcept>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "game/avatar/Slime.h"
#include "game/profile/SlimeProgress.h"

GLOOPOLIS_COMPONENT(FoodSlime, "FoodSlime");

void FoodSlime::Describe(engine::FieldSet<FoodSlime>& f) { f.Field("mySlime", &FoodSlime::mySlime).Required(); }

void FoodSlime::Initialize() {
    Food::Initialize();
}

bool FoodSlime::CanBeEatenBy(const Slime& slime) {
    return &slime != mySlime && !slime.IsDead() && !mySlime->IsDead() && mySlime->Level < slime.Level;
}

void FoodSlime::LogicUpdate() {
    if (gameObject().activeSelf()) FeedEater();
}

bool FoodSlime::FoodEaten() {
    // Needs an eater: the reference is taken without a test.
    const Slime& e = *eater;
    const float reach = 0.5f * e.SlimeProgress->GetSizeByLevel(e.Level);
    return engine::Vector3::Distance(mySlime->position(), e.position()) < reach;
}

float FoodSlime::EatPoint() { return static_cast<float>(mySlime->SlimeProgress->GetFeedPointByLevel(mySlime->Level)); }

float FoodSlime::GetEatenSize() { return mySlime->RealVolume(); }

void FoodSlime::Die() {
    // The victim's death ends its contacts, which may already hand this food to another eater:
    // the kill goes to the slime that swallowed it.
    Slime* killer = eater.get();
    mySlime->Die();
    if (killer) killer->AddKill();
    gameObject().SetActive(false);
}
