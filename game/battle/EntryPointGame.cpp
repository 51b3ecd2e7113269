/*
 * Builds a whole battle in one call of SetUp: first the field, the traffic and the food registry,
 * then the round of the chosen mode, and the Nanny last. Each mode puts its round and its board on
 * a new holder object, subscribes the board before any slime is created, and only then prepares
 * and initialises the round, which needs the finished player. A part found missing stops the
 * set-up with std::logic_error.
 */
#include "game/battle/EntryPointGame.h"

#include <stdexcept>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/device/SystemInfo.h"
#include "engine/render/Light.h"
#include "game/ai/BehaviorGiver.h"
#include "game/ai/EnemyBehavior.h"
#include "game/avatar/Slime.h"
#include "game/battle/ClassicRound.h"
#include "game/battle/DeathMatchRound.h"
#include "game/battle/EatAllRound.h"
#include "game/battle/SlimeKeeper.h"
#include "game/battle/SlimeSorting.h"
#include "game/battle_ui/GameUI.h"
#include "game/city/Field.h"
#include "game/city/FoodCourt.h"
#include "game/city/Nanny.h"
#include "game/city/road/Road.h"
#include "game/city/traffic/RoadTraffic.h"
#include "game/city/traffic/RoadUsers.h"
#include "game/common/Loc.h"
#include "game/profile/Persistent.h"

GLOOPOLIS_COMPONENT(EntryPointGame, "EntryPointGame");

using Zelvo::Avatar::Slime;
using Zelvo::Avatar::AI::ClassicEnemyBehaviour;

EntryPointGame::EntryPointGame() = default;
EntryPointGame::~EntryPointGame() = default;

// carRoad, gameUI and enemyBehavior are optional in the data and are checked where they are
// needed; the solo mode runs without enemyBehavior.
void EntryPointGame::Describe(engine::FieldSet<EntryPointGame>& f) {
    f.Field("carRoad", &EntryPointGame::carRoad);
    f.Field("humenRoad", &EntryPointGame::humenRoad).Required();
    f.Field("roadUsers", &EntryPointGame::roadUsers).Required();
    f.Field("gameUI", &EntryPointGame::gameUI);
    f.Field("enemyBehavior", &EntryPointGame::enemyBehavior);
}

void EntryPointGame::Broken(const char* what) const {
    throw std::logic_error("EntryPointGame '" + gameObject().Path() + "': " + what);
}

// Needs gameUI, which StartRound checks before any mode gets here.
Zelvo::GameUI::EnemyMarkerViewer* EntryPointGame::MarkerViewer() const { return gameUI->EnemyMarkerViewer(); }

void EntryPointGame::SetUp() {
    if (setUp) return;
    // Set before the work starts, so a later call returns at once even if this one threw halfway.
    setUp = true;
    AdaptPerfomance();
    Loc::LoadData();
    CreateBattleField();
    StartRound();
    Nanny* nanny = GetComponent<Nanny>();
    if (!nanny) Broken("no Nanny on the entry's object");
    nanny->Initialize();
}

void EntryPointGame::AdaptPerfomance() {
    // A device with exactly weakDeviceMemoryMb keeps its shadows. Below that, only the lights
    // found at this moment lose theirs.
    if (engine::SystemInfo::systemMemorySize() >= weakDeviceMemoryMb) return;
    for (engine::Light* light : engine::FindObjectsOfType<engine::Light>()) light->shadows = engine::LightShadows::None;
}

void EntryPointGame::CreateBattleField() {
    field = GetComponent<Field>();
    if (!field) Broken("no Field on the entry's object");
    field->Create();
    if (!carRoad) Broken("carRoad is not set");
    // Footpaths first: the traffic takes the people's graph, then the cars'.
    traffic = std::make_unique<Zelvo::Traffic::RoadTraffic>(humenRoad, carRoad, roadUsers);
    traffic->Create();
    foodCourt = gameObject().AddComponent<FoodCourt>();
    foodCourt->Setup();
    // Food shoved past the city's edge falls: the sweep counts it, so the city can still be eaten whole.
    foodCourt->StartRoutine(foodCourt->CheckFoodsCondition());
    // The chunks are filled from the registry's foods, so this follows foodCourt's Setup.
    field->FillChunks(foodCourt->foodsStuff());
}

void EntryPointGame::StartRound() {
    // Not required in the data: a city is checked on its own, without the battle UI and bots.
    if (!gameUI) Broken("gameUI is not set");
    slimeKeeper = GetComponent<SlimeKeeper>();
    if (!slimeKeeper) Broken("no SlimeKeeper on the entry's object");
    switch (Persistent::PlayerData().ValidatePlayMode()) {
        case GameSettings::GameMode::Classic: StartClassicRound(); break;
        case GameSettings::GameMode::EatAll: StartEatAllRound(); break;
        case GameSettings::GameMode::Deathmatch: StartDeathMatch(); break;
        default: throw std::logic_error("Game mode not exist");
    }
}

// The player and the bots, wired to the markers and the board; shared by the modes with bots.
void EntryPointGame::CreateSlimesWithBots() {
    if (!enemyBehavior) Broken("enemyBehavior is not set");
    slimeKeeper->behaviorGiver = std::make_shared<ClassicEnemyBehaviour>(enemyBehavior);
    slimeKeeper->EnemyCreated.Add(MarkerViewer(), &Zelvo::GameUI::EnemyMarkerViewer::OnEnemyCreate);
    // Both subscriptions come before CreateAll, or the markers and the board would miss the slimes
    // it creates. The caller must have set leaderboard by now.
    slimeKeeper->SlimeCreated.Add(leaderboard, &SlimeSorting::AddSlime);
    slimeKeeper->CreateAll();
    // The UI takes the player, who exists only after CreateAll.
    gameUI->Initialize(slimeKeeper->Player());
}

void EntryPointGame::StartClassicRound() {
    engine::GameObject* holder = engine::GameObject::Create("ClassicRound");
    auto* classic = holder->AddComponent<ClassicRound>();
    auto* board = holder->AddComponent<ClassicLeaderboard>();
    round = classic;
    // Set before CreateSlimesWithBots, which subscribes this board to the new slimes.
    leaderboard = board;
    CreateSlimesWithBots();
    board->BoardChanged.Add(gameUI->ClassicPlayScreen(), &Zelvo::GameUI::ClassicPlayScreen::UpdateLeaderboard);
    classic->Prepare(*gameUI, *slimeKeeper->Player(), *board);
    classic->Initialize();
    // Rebirth stays on during the round, so eaten bots return, and stops when it ends.
    classic->RoundEnded.Add(slimeKeeper, &SlimeKeeper::DisableRebirth);
    // The slimes joined the board before the play screen listened to it, so the standings are sent
    // once by hand.
    leaderboard->SendChangesEvent();
}

void EntryPointGame::StartEatAllRound() {
    engine::GameObject* holder = engine::GameObject::Create("EatAllRound");
    auto* eatAll = holder->AddComponent<EatAllRound>();
    auto* counter = holder->AddComponent<EatCounter>();
    // The counter gets its food registry before the player is created and added to it.
    counter->SetFoodCourt(foodCourt);
    round = eatAll;
    leaderboard = counter;
    slimeKeeper->SlimeCreated.Add(leaderboard, &SlimeSorting::AddSlime);
    // Only the player is made here, so no behaviour giver or enemy markers are set up.
    slimeKeeper->CreatePlayer();
    slimeKeeper->DisableRebirth();
    gameUI->Initialize(slimeKeeper->Player());
    // Every food eaten sorts the board again, until EatAllRound removes this subscription at the
    // end of the round.
    foodCourt->FoodEaten.Add(counter, &EatCounter::Sort);
    eatAll->Prepare(*gameUI, *slimeKeeper->Player(), *foodCourt, *counter);
    eatAll->Initialize();
}

void EntryPointGame::StartDeathMatch() {
    engine::GameObject* holder = engine::GameObject::Create("DeathMatchRound");
    auto* deathMatch = holder->AddComponent<DeathMatchRound>();
    auto* deadpool = holder->AddComponent<Deadpool>();
    round = deathMatch;
    leaderboard = deadpool;
    // The bots of this mode draw from the same behaviour set as in Classic.
    CreateSlimesWithBots();
    deadpool->BoardChanged.Add(gameUI->DeathMatchPlayScreen(), &Zelvo::GameUI::DeathMatchPlayScreen::UpdateLeaderboard);
    deathMatch->Prepare(*gameUI, *slimeKeeper->Player(), *deadpool);
    deathMatch->Initialize();
    // Turned off right at the start, unlike in Classic, where it waits for RoundEnded: whoever is
    // eaten here stays dead, which is what lets the board come down to one survivor.
    slimeKeeper->DisableRebirth();
    // As in Classic, the screen began listening after the slimes were added and needs this first
    // update.
    leaderboard->SendChangesEvent();
}
