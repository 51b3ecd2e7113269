// The data validator checks the progression tables with the same readers the game uses.
#include "engine/data/Validation.h"
#include "engine/data/Fields.h"
#include "game/profile/SlimeCollection.h"
#include "game/profile/SlimeProgress.h"

namespace {
const bool progressRegistered = engine::RegisterValidator(
    "tables/SlimeProgress", [](const std::string& file, const engine::Json& doc) { (void)SlimeProgress::FromJson(doc, file); });
const bool collectionRegistered = engine::RegisterValidator(
    "tables/SlimeCollection",
    [](const std::string& file, const engine::Json& doc) { (void)SlimeCollection::FromJson(doc, file); });
}  // namespace
