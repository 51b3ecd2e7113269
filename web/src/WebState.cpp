/*
 * Builds a JSON snapshot of the running game for the page to read. StateJson looks the scene's
 * objects up afresh on each call and holds no pointers between calls, so a scene change needs no
 * handling here. Most keys start as null and are filled in only when their object is found.
 * AddSight writes inside the "player" object, so StateJson has to build that object first.
 */
#include "web/src/WebState.h"

#include <nlohmann/json.hpp>

#include "app/window/AdOverlay.h"
#include "engine/core/Core.h"
#include "engine/render/Camera.h"
#include "engine/ui/Selectable.h"
#include "game/avatar/Slime.h"
#include "game/battle/EntryPointGame.h"
#include "game/battle/GameRound.h"
#include "game/battle/SlimeKeeper.h"
#include "game/city/Food.h"
#include "game/city/FoodCourt.h"
#include "game/city/FoodSlime.h"
#include "game/menu/EntryPointMain.h"
#include "game/menu/GDPRScreen.h"
#include "game/menu/MainScreen.h"
#include "game/menu/MainUI.h"
#include "game/menu/PlayButtons.h"
#include "game/profile/Persistent.h"

namespace web {

namespace {

// JSON null stands for "cannot be pressed now": no such control, hidden through itself or a
// parent, or disabled. Callers may therefore pass a null pointer.
nlohmann::json Button(const engine::Selectable* s) {
    if (!s || !s->gameObject().activeInHierarchy() || !s->IsInteractable()) return nullptr;
    const engine::Rect r = s->GetScreenRect();
    return {{"x", r.x}, {"y", r.y}, {"w", r.width}, {"h", r.height}};
}

nlohmann::json Point(const engine::Vector3& p) { return {{"x", p.x}, {"y", p.y}}; }

// What a player sees to steer by: where the slime is on the screen and the nearest food it can
// already eat (not another slime), both in drawable pixels; null when nothing is in view.
void AddSight(nlohmann::json& j, Zelvo::Avatar::Slime& me) {
    engine::Camera* camera = engine::Camera::main();
    auto* court = engine::FindObjectOfType<FoodCourt>();
    if (!camera || !court) return;
    const engine::Vector3 at = me.transform().position();
    j["player"]["screen"] = Point(camera->WorldToScreenPoint(at));
    const float volume = me.FakeVolume();
    float best = 0;
    Food* nearest = nullptr;
    for (const auto& ref : court->foods()) {
        Food* food = ref.get();
        // Food exactly as large as the slime's volume still counts as edible; only larger food is
        // skipped.
        if (!food || !food->Active() || dynamic_cast<FoodSlime*>(food) || food->GetEatenSize() > volume) continue;
        const engine::Vector3 d = food->transform().position() - at;
        // Squared ground distance, height ignored; the order is the same without a root. An offset
        // of (3, 9, 4) gives 25 and beats (6, 0, 0) with 36.
        const float distance = d.x * d.x + d.z * d.z;
        if (!nearest || distance < best) best = distance, nearest = food;
    }
    if (!nearest) return;
    const engine::Vector3 p = camera->WorldToScreenPoint(nearest->transform().position());
    // A point behind the camera still projects to some x and y, so depth decides. The next nearest
    // food is not tried; "food" just stays null.
    if (p.z > 0) j["player"]["food"] = Point(p);
}

}  // namespace

std::string StateJson(engine::Engine& e, uint64_t frames, const FrameCost& cost) {
    nlohmann::json j;
    j["frame"] = frames;
    j["stepMs"] = cost.stepMs;
    j["renderMs"] = cost.renderMs;
    j["scene"] = e.ActiveScene().name;
    j["width"] = e.screen.width;
    j["height"] = e.screen.height;
    j["consent"] = nullptr;
    j["play"] = nullptr;
    j["pointer"] = {{"held", e.input.pointerHeld}, {"x", e.input.pointerPosition.x}, {"y", e.input.pointerPosition.y}};
    j["player"] = nullptr;
    j["addCurrency"] = nullptr;
    j["ad"] = nullptr;
    if (auto* menu = engine::FindObjectOfType<EntryPointMain>()) {
        if (GDPRScreen* consent = menu->ConsentScreen()) j["consent"] = Button(consent->acceptButton);
        if (menu->InitCompleted() && menu->mainUI) {
            Zelvo::MainUI::MainScreen* screen = menu->mainUI->mainScreen;
            if (screen && screen->gameObject().activeInHierarchy() && screen->playButtons)
                j["play"] = Button(screen->playButtons->play);
            if (screen && screen->gameObject().activeInHierarchy()) j["addCurrency"] = Button(screen->addCurrency);
        }
    }
    if (auto* battle = engine::FindObjectOfType<EntryPointGame>()) {
        if (battle->slimeKeeper && battle->slimeKeeper->Player()) {
            Zelvo::Avatar::Slime& p = *battle->slimeKeeper->Player();
            // This assignment replaces the whole value, so anything AddSight wrote earlier would
            // be lost. Without a round, both "started" and "ended" are false.
            j["player"] = {{"points", p.EatenPoint}, {"level", p.Level}, {"place", p.Place}, {"dead", p.IsDead()},
                           {"started", battle->round && battle->round->IsStarted()},
                           {"ended", battle->round && battle->round->IsEnded()}, {"screen", nullptr},
                           {"food", nullptr}};
            AddSight(j, *battle->slimeKeeper->Player());
        }
    }
    // An ad that shows but cannot be closed yet gives an object with a null "close", distinct from
    // a null "ad".
    if (auto* ad = engine::FindObjectOfType<app::AdOverlayView>(); ad && ad->Showing())
        j["ad"] = {{"close", Button(ad->CloseButton())}};
    // Unlike the other keys, "currency" is absent, not null, until the profile is initialized.
    if (Persistent::Initialized()) j["currency"] = Persistent::PlayerData().currency;
    return j.dump();
}

}  // namespace web
