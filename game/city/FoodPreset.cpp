/*
 * Gives the FoodType values their text names through one table, which FoodTypeName searches in
 * order, and describes the preset's kind as a field.
 */
#include "game/city/FoodPreset.h"

#include "engine/data/ComponentRegistry.h"

GLOOPOLIS_COMPONENT(FoodPreset, "FoodPreset");

const std::vector<std::pair<const char*, FoodType>>* engine::EnumNames<FoodType>::Get() {
    static const std::vector<std::pair<const char*, FoodType>> names = {
        {"Building", FoodType::Building}, {"Car", FoodType::Car},     {"Human", FoodType::Human},
        {"Plant", FoodType::Plant},       {"Slime", FoodType::Slime}, {"Other", FoodType::Other},
        {"none", FoodType::none},
    };
    return &names;
}

const char* FoodTypeName(FoodType type) {
    for (auto& [name, value] : *engine::EnumNames<FoodType>::Get())
        if (value == type) return name;
    // Reached for a value outside the table, so callers get printable text instead of null.
    return "?";
}

// ---- field descriptions

void FoodPreset::Describe(engine::FieldSet<FoodPreset>& f) { f.Field("foodType", &FoodPreset::foodType); }
