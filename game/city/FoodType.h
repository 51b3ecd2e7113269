#pragma once
// The kind of a food; it travels with the points to the slime that eats it.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/data/FieldsFwd.h"

enum class FoodType : int32_t {
    Building = 0,
    Car = 1,
    Human = 2,
    Plant = 3,
    Slime = 4,
    Other = 5,  // any food whose object carries no FoodPreset
    none = 6,   // points that come from no food (cheats, rewards)
};

namespace engine {
template <>
struct EnumNames<FoodType> {
    static const std::vector<std::pair<const char*, FoodType>>* Get();
};
}  // namespace engine

// "Building", "Car", ... for logs and tests.
const char* FoodTypeName(FoodType type);
