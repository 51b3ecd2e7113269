#include "web/src/WebState.h"

#include <nlohmann/json.hpp>

#include "engine/core/Core.h"
#include "engine/ui/Selectable.h"
#include "game/avatar/Slime.h"
#include "game/battle/EntryPointGame.h"
#include "game/battle/SlimeKeeper.h"
#include "game/menu/EntryPointMain.h"
#include "game/menu/GDPRScreen.h"
#include "game/menu/MainScreen.h"
#include "game/menu/MainUI.h"
#include "game/menu/PlayButtons.h"
#include "game/profile/Persistent.h"

namespace web {

namespace {

nlohmann::json Button(const engine::Selectable* s) {
    if (!s || !s->gameObject().activeInHierarchy() || !s->IsInteractable()) return nullptr;
    const engine::Rect r = s->GetScreenRect();
    return {{"x", r.x}, {"y", r.y}, {"w", r.width}, {"h", r.height}};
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
    j["player"] = nullptr;
    if (auto* menu = engine::FindObjectOfType<EntryPointMain>()) {
        if (GDPRScreen* consent = menu->ConsentScreen()) j["consent"] = Button(consent->acceptButton);
        if (menu->InitCompleted() && menu->mainUI) {
            Zelvo::MainUI::MainScreen* screen = menu->mainUI->mainScreen;
            if (screen && screen->gameObject().activeInHierarchy() && screen->playButtons)
                j["play"] = Button(screen->playButtons->play);
        }
    }
    if (auto* battle = engine::FindObjectOfType<EntryPointGame>()) {
        if (battle->slimeKeeper && battle->slimeKeeper->Player()) {
            const Zelvo::Avatar::Slime& p = *battle->slimeKeeper->Player();
            j["player"] = {{"points", p.EatenPoint}, {"level", p.Level}, {"place", p.Place}};
        }
    }
    if (Persistent::Initialized()) j["currency"] = Persistent::PlayerData().currency;
    return j.dump();
}

}  // namespace web
