// The data validator builds the battle layout and checks that the interface finds every screen
// and window it drives, so a broken path fails the build instead of the first battle.
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/data/DataError.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "game/battle_ui/GameUI.h"

namespace {

// Builds the layout in an engine of its own and throws DataError at the first problem found.
void CheckBattleLayout(const std::string& file, const engine::Json&) {
    engine::Engine engine;
    engine::GameObject* root = engine::DataLoader::BuildTemplate(engine, file, nullptr, false);
    auto* ui = root ? root->GetComponent<Zelvo::GameUI::GameUI>() : nullptr;
    // Covers both a layout that yielded no root and a root without the component.
    if (!ui) throw engine::DataError(file, "", "the battle layout's root has no GameUI");
    // The same references as GameUI::Require, kept as a separate list: a screen added there has to
    // be added here too.
    const struct {
        const void* p;
        const char* name;
    } refs[] = {
        {ui->prepareScreen, "prepareScreen"},
        {ui->classicPlayScreen, "classicPlayScreen"},
        {ui->eatAllPlayScreen, "eatAllPlayScreen"},
        {ui->deathMatchPlayScreen, "deathMatchPlayScreen"},
        {ui->classicGameOverScreen, "classicGameOverScreen"},
        {ui->eatAllGameOverScreen, "eatAllGameOverScreen"},
        {ui->deathmatchGameOverScreen, "deathmatchGameOverScreen"},
        {ui->halfTimeWnd, "halfTimeWnd"},
        {ui->deathWnd, "deathWnd"},
        {ui->extraTimeWnd, "extraTimeWnd"},
        {ui->enemyMarkerViewer, "enemyMarkerViewer"},
    };
    for (const auto& r : refs)
        if (!r.p) throw engine::DataError(file, "/components", std::string("GameUI.") + r.name + " is not set");
    // Reads through the viewer pointer, so it must stay after the loop that proves it is set.
    if (!ui->enemyMarkerViewer->markerTemplate)
        throw engine::DataError(file, "", "EnemyMarkerViewer.markerTemplate is not set");
    // Matches the size ClassicPlayScreen::UpdateLeaderboard insists on at run time.
    if (ui->classicPlayScreen->boardNames.size() < 4)
        throw engine::DataError(file, "", "ClassicPlayScreen.boardNames needs the three top rows and the player's row");
}

// The variable exists for its initialiser, which registers the check during static initialisation.
const bool registered = engine::RegisterValidator("ui/battle/BattleUI", CheckBattleLayout);

}  // namespace
