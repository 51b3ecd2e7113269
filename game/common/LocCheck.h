#pragma once
// Checks of the localisation asset, run by the data validator on every build.
#include <string>

#include "engine/data/FieldsFwd.h"

namespace Zelvo {

// Throws engine::DataError when the asset is not an array of {"Key", "English", "Russian"}
// texts, has an entry without a key or text, has a key twice, lacks a key the game uses, or
// has a text whose {N} placeholders do not fit the arguments its key is formatted with.
void CheckLocTable(const engine::Json& document, const std::string& file);

}  // namespace Zelvo
