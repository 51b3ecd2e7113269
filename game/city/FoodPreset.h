#pragma once
// Marks a food object with its kind (authored in scene data). Foods without one are `Other`.
#include "engine/core/Component.h"
#include "engine/data/FieldsFwd.h"
#include "game/city/FoodType.h"

class FoodPreset : public engine::Component {
public:
    FoodType foodType = FoodType::Building;

    static void Describe(engine::FieldSet<FoodPreset>& f);
};
