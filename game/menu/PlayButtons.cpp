/*
 * Runs the start buttons and the mode choice of the main screen. Init binds the clicks and draws
 * the mode held in the profile; a mode click goes through SwitchPlayMode, which writes the profile
 * and then redraws from it. Apart from that, a subscription shows or hides the start-bigger button
 * as ad readiness changes, and `following` tells whether it is in force.
 */
#include "game/menu/PlayButtons.h"

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/common/Loc.h"
#include "game/profile/Persistent.h"
#include "game/services/AdMediation.h"

GLOOPOLIS_COMPONENT(Zelvo::MainUI::PlayButtons, "PlayButtons");

namespace Zelvo::MainUI {

using GameMode = GameSettings::GameMode;

void PlayButtons::Describe(engine::FieldSet<PlayButtons>& f) {
    f.Field("play", &PlayButtons::play).Required();
    f.Field("startBigger", &PlayButtons::startBigger).Required();
    f.Field("nextMode", &PlayButtons::nextMode).Required();
    f.Field("prevMode", &PlayButtons::prevMode).Required();
    f.Field("playText", &PlayButtons::playText).Required();
    f.Field("startBigText", &PlayButtons::startBigText).Required();
}

// Call it once: each call adds the click handlers again. An empty function is skipped, so a caller
// may listen to the events directly instead.
void PlayButtons::Init(std::function<void()> OnPlayClicked, std::function<void()> OnStartBiggerClick) {
    if (OnPlayClicked) PlayClicked.Add(this, std::move(OnPlayClicked));
    if (OnStartBiggerClick) StartBiggerClicked.Add(this, std::move(OnStartBiggerClick));
    play->onClick.Add(this, &PlayButtons::OnPlayClick);
    startBigger->onClick.Add(this, &PlayButtons::OnStartBigClick);
    nextMode->onClick.Add(this, &PlayButtons::OnNextModeClick);
    prevMode->onClick.Add(this, &PlayButtons::OnPrevModeClick);
    startBigText->text = Loc::Text("STAR_BIG");
    const GameMode mode = Persistent::PlayerData().GetPlayMode();
    UpdateButton(mode);
    playText->text = GetPlayText(mode);
    FollowAdReadiness();
}

// The present state is applied before the `following` check, so a repeated call still brings the
// button up to date without subscribing twice.
void PlayButtons::FollowAdReadiness() {
    AdMediation& ads = AdMediation::Instance();
    startBigger->gameObject().SetActive(ads.IsReadyToReward());
    if (following) return;
    following = true;
    readiness = ads.AdReadinessHasChanged.Add(this, [this](bool ready) { startBigger->gameObject().SetActive(ready); });
}

// `readiness` holds a live token only while `following` is set. Clearing the flag lets
// FollowAdReadiness subscribe again later.
void PlayButtons::ClearEvent() {
    if (!following) return;
    following = false;
    AdMediation::Instance().AdReadinessHasChanged.Remove(readiness);
}

void PlayButtons::RestoreStartButtons() {
    play->gameObject().SetActive(true);
    play->interactable = true;
    startBigger->interactable = true;
    FollowAdReadiness();
}

// Both buttons go off before the event is raised: a handler may call RestoreStartButtons at once,
// and the opposite order would undo that.
void PlayButtons::OnPlayClick() {
    startBigger->interactable = false;
    play->interactable = false;
    PlayClicked.Raise();
}

void PlayButtons::OnStartBigClick() { StartBiggerClicked.Raise(); }

// Steps by the enum's number, so the modes need consecutive values. UpdateButton keeps clicks in
// range by hiding this button at Deathmatch and the other one at Classic.
void PlayButtons::OnNextModeClick() {
    SwitchPlayMode(static_cast<GameMode>(static_cast<int>(Persistent::PlayerData().GetPlayMode()) + 1));
}

void PlayButtons::OnPrevModeClick() {
    SwitchPlayMode(static_cast<GameMode>(static_cast<int>(Persistent::PlayerData().GetPlayMode()) - 1));
}

// The mode is read back after the store, so the buttons and caption show what the profile really
// holds.
void PlayButtons::SwitchPlayMode(GameMode mode) {
    PlayerData& profile = Persistent::PlayerData();
    profile.SetPlayMode(mode);
    Persistent::Save();
    const GameMode now = profile.GetPlayMode();
    UpdateButton(now);
    playText->text = GetPlayText(now);
}

void PlayButtons::UpdateButton(GameMode mode) {
    nextMode->gameObject().SetActive(mode != GameMode::Deathmatch);
    prevMode->gameObject().SetActive(mode != GameMode::Classic);
}

std::string PlayButtons::GetPlayText(GameMode mode) {
    switch (mode) {
        case GameMode::Classic: return Loc::Text("CLASSIC");
        case GameMode::EatAll: return Loc::Text("EATALL");
        case GameMode::Deathmatch: return Loc::Text("DEATHMATCH");
        default: throw std::invalid_argument("Game mode not exist");
    }
}

}  // namespace Zelvo::MainUI
