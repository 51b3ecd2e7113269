// The data validator builds the battle layout: the loader refuses a required reference left out
// (each field says so itself); what is checked here are the rules between objects.
#include "engine/core/Engine.h"
#include "engine/data/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/data/DataError.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "game/battle_ui/GameUI.h"
#include "game/battle_ui/PlayScreens.h"

namespace {

void CheckBattleLayout(const std::string& file, const engine::Json&) {
    engine::Engine engine;
    engine::GameObject* root = engine::DataLoader::BuildTemplate(engine, file, nullptr, false);
    auto* ui = root ? root->GetComponent<Zelvo::GameUI::GameUI>() : nullptr;
    if (!ui) throw engine::DataError(file, "", "the battle layout's root has no GameUI");
    if (ui->classicPlayScreen->boardNames.size() < 4)
        throw engine::DataError(file, "", "ClassicPlayScreen.boardNames needs the three top rows and the player's row");
}

// The variable exists for its initialiser, which registers the check during static initialisation.
const bool registered = engine::RegisterValidator("ui/battle/BattleUI", CheckBattleLayout);

}  // namespace
