/*
 * Hands each frame's input to exactly one of three drivers: the menu autopilot, the battle's
 * input, or the presser for the game-over screen. A scene load picks between the first two and
 * clears all that belonged to the previous scene. The end of a round raises no call here; Feed
 * polls for it, and the presser it then creates takes precedence until the next load drops it. The
 * count of ended rounds outlives the scenes and varies the seed from battle to battle.
 */
#include "harness/menu/DemoPilot.h"

#include "harness/battle/BattleRunner.h"
#include "harness/menu/MenuAutopilot.h"
#include "engine/core/Core.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "harness/battle/Autopilot.h"
#include "game/battle/EntryPointGame.h"
#include "game/battle/GameRound.h"
#include "game/battle/MainMenuScene.h"
#include "game/battle_ui/GameOverScreens.h"
#include "game/battle_ui/GameUI.h"

namespace harness::menu {

// After the round: presses the continue button of the game-over screen on show, through the
// pointer (a press in one frame, the release in the next), which goes back to the menu.
class GameOverPresser {
public:
    explicit GameOverPresser(engine::Engine& e) : engine(e) {}
    void Feed(engine::InputState& state) {
        // Second half of the click: the release goes to the stored point, not to a freshly
        // computed one, so a button that moved meanwhile does not split the click. If the screen
        // is still up afterwards, the next call presses again.
        if (pressing) {
            state.SetPointer(false, at);
            pressing = false;
            return;
        }
        if (!ui) ui = engine::FindObjectOfType<Zelvo::GameUI::GameUI>();
        if (!ui) return;
        const Zelvo::GameUI::GameOverScreen* screens[] = {ui->classicGameOverScreen, ui->eatAllGameOverScreen,
                                                          ui->deathmatchGameOverScreen};
        for (const auto* screen : screens) {
            if (!screen || !screen->gameObject().activeInHierarchy() || !screen->continueBtn) continue;
            // The screen on show has been found but its button does not take presses yet, so this
            // waits for a later frame instead of trying the other screens.
            if (!screen->continueBtn->IsInteractable()) return;
            // The battle's driver may have left the pointer down on the joystick. It is let go
            // first, so that the button gets a press of its own and not the tail of a drag.
            if (state.pointerHeld) {
                state.SetPointer(false, state.pointerPosition);
                return;
            }
            // The click point is read from the layout, so the layout is brought up to date first.
            engine.Service<engine::EventSystem>().UpdateLayout();
            at = screen->continueBtn->ClickPoint();
            state.SetPointer(true, at);
            pressing = true;
            return;
        }
    }

private:
    engine::Engine& engine;
    engine::Ref<Zelvo::GameUI::GameUI> ui;
    bool pressing = false;
    engine::Vector2 at;
};

namespace {
// Frames between searches for the battle's round while there is none.
constexpr uint64_t kRoundLookupEvery = 10;
}  // namespace

DemoPilot::DemoPilot(engine::Engine& e, uint32_t s, Offers answer)
    : engine(e), seed(s ? s : 1), offers(answer), menuPilot(std::make_unique<MenuAutopilot>(e)) {
    loadToken = engine.sceneLoaded.Add([this](const engine::Scene& scene) { OnSceneLoaded(scene); });
    // A scene loaded before the subscription sends no event to it, so its load is handled by hand.
    if (!engine.ActiveScene().name.empty()) OnSceneLoaded(engine.ActiveScene());
}

// The handler captures `this` and must not outlive the pilot.
DemoPilot::~DemoPilot() { engine.sceneLoaded.Remove(loadToken); }

std::shared_ptr<DemoPilot> DemoPilot::Install(engine::Engine& e, uint32_t seed, Offers offers) {
    auto pilot = std::make_shared<DemoPilot>(e, seed, offers);
    DemoPilot* raw = pilot.get();
    // The feeder keeps only a bare pointer; the engine's share, given by Own below, is what keeps
    // the pilot alive when the caller drops the returned one.
    e.inputFeeder = [raw](engine::InputState& state, uint64_t frame) { raw->Feed(state, frame); };
    e.Own(pilot);
    return pilot;
}

void DemoPilot::OnSceneLoaded(const engine::Scene& scene) {
    // Every scene but the menu counts as a battle.
    inBattle = scene.name != Zelvo::MainMenuScene::sceneName;
    roundEnded = false;
    round.reset();
    nextRoundLookup = 0;
    gameOver.reset();
    if (inBattle) {
        harness::Autopilot::Settings settings;
        // With seed 7 the first battle's autopilot gets 7 and, after one ended round, the next
        // gets 8. A battle left before its round ended does not move the number.
        settings.seed = seed + static_cast<uint32_t>(ended);
        battle = MakeBattleOffers(engine, offers, std::make_shared<harness::Autopilot>(engine, settings));
    } else {
        battle.reset();
        menuPilot->Reset();
    }
}

GameRound* DemoPilot::Round() {
    if (!inBattle) return nullptr;
    // The scene search is spaced out: a miss at frame 100 is repeated at frame 110 at the
    // earliest. A load sets the next lookup to 0, so the first try in a new scene is immediate.
    if (!round && engine.time.frameCount >= nextRoundLookup) {
        nextRoundLookup = engine.time.frameCount + kRoundLookupEvery;
        if (auto* entry = engine::FindObjectOfType<EntryPointGame>()) round = entry->round;
    }
    return round.get();
}

void DemoPilot::Feed(engine::InputState& state, uint64_t frame) {
    if (inBattle && !roundEnded)
        if (GameRound* r = Round(); r && r->IsEnded()) {
            // Makes sure a round is counted once, although it stays ended for as long as its scene
            // lasts. The presser made here already gets this same frame's input below.
            roundEnded = true;
            ++ended;
            gameOver = std::make_unique<GameOverPresser>(engine);
        }
    if (gameOver) gameOver->Feed(state);
    else if (battle) battle->Feed(state, frame);
    else menuPilot->Feed(state, frame);
}

}  // namespace harness::menu
