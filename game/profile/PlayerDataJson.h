#pragma once
// The stored form of the profile: one compact JSON object, one key per field in declaration
// order. Reading matches keys without regard to case, ignores unknown keys and leaves a missing
// key at the field's construction value.
#include <optional>
#include <string>
#include <string_view>

#include "game/profile/PlayerData.h"

std::string PlayerDataToJson(const PlayerData& data);

// nullopt when the text is not a readable profile; `error` then says why (key and problem).
std::optional<PlayerData> PlayerDataFromJson(std::string_view text, std::string* error = nullptr);
