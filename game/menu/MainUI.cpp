/*
 * Connects the menu's screens through their events and decides which one the player sees first.
 * Init prepares the podium, the options and the avatars screen, then opens either the progress
 * reveal or the main screen. After that the screens do not call each other: each raises an event,
 * and the handlers here aim the camera and show the next one. Closing the options or the
 * no-connection window leads back to the main screen.
 */
#include "game/menu/MainUI.h"

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/camera/MenuCamera.h"
#include "game/menu/MainScreen.h"
#include "game/menu/NoConectionWindow.h"
#include "game/menu/Options.h"
#include "game/menu/avatars/AvatarPodium.h"
#include "game/menu/avatars/AvatarProgressEvent.h"
#include "game/menu/avatars/AvatarsScreen.h"
#include "game/profile/Persistent.h"

GLOOPOLIS_COMPONENT(MainUI, "MainUI");

void MainUI::Describe(engine::FieldSet<MainUI>& f) {
    f.Field("mainScreen", &MainUI::mainScreen).Required();
    f.Field("avatarScreen", &MainUI::avatarScreen);
    f.Field("options", &MainUI::options).Required();
    f.Field("avatarPodium", &MainUI::avatarPodium);
    f.Field("noConectionWindow", &MainUI::noConectionWindow).Required();
    f.Field("avatarProgressEvent", &MainUI::avatarProgressEvent);
}

void MainUI::SetFocusOnPodium(bool focus) {
    // The camera is optional: without one the screens still switch and only the focus change is
    // left out.
    if (cameraMoving) cameraMoving->focusOnPodium = focus;
}

void MainUI::Init(LoadScreen* loadScreen, MainCameraMoving* camera) {
    // The podium lives in the menu scene: the entry point hands it over when the layout names none.
    if (!avatarPodium) throw std::logic_error("MainUI '" + gameObject().Path() + "': avatarPodium is not set");
    cameraMoving = camera;

    avatarPodium->Init();

    options->CloseClicked.Add(mainScreen, [screen = mainScreen] { screen->Show(); });
    options->Init();

    if (!avatarScreen) avatarScreen = &Zelvo::MainUI::AvatarsScreen::Create(nullptr);
    // Must follow the line above, since the ladder is taken from the avatars screen. It may still
    // be null, which the checks below allow for.
    if (!avatarProgressEvent) avatarProgressEvent = avatarScreen->ProgressEvent();
    PlayerData& profile = Persistent::PlayerData();
    // Records that the ladder was initialised in this run; only then is it asked below whether
    // there is progress to show.
    bool eventEvaluated = false;
    if (profile.justPassedfirstSecondThirdPlace) {
        if (avatarProgressEvent) {
            avatarProgressEvent->Init();
            eventEvaluated = true;
        }
        // Cleared and saved even when there is no ladder, so one good result is evaluated on a
        // single menu start and not on every later one.
        profile.justPassedfirstSecondThirdPlace = false;
        Persistent::Save();
    }

    mainScreen->Init(loadScreen, cameraMoving);
    avatarScreen->Init(avatarPodium, cameraMoving);

    mainScreen->SkinsClicked.Add(this, &MainUI::ShowSkinScreen);
    mainScreen->OptionsClicked.Add(this, &MainUI::ShowOptions);
    avatarScreen->OnExit.Add(this, &MainUI::ShowMainScreen);
    // The new-avatar badge rides on the skins button while the main screen shows.
    if (auto* rect = mainScreen->skinsButton->GetComponent<engine::RectTransform>())
        avatarScreen->AttachNewAvatarSign(*rect);

    if (eventEvaluated && avatarProgressEvent->NeedToShowProgress()) {
        // The reveal takes the place of the main screen, which is switched off here and comes back
        // through the avatars screen's OnExit. For example, with the flag set and progress to
        // show, the podium gets the ladder's avatar; otherwise it gets the profile's current
        // AvatarID.
        mainScreen->gameObject().SetActive(false);
        avatarPodium->ShowAvatarImmediately(avatarProgressEvent->NeedShowAvatarID());
        ShowProgressEventAvatar();
    } else {
        avatarPodium->ShowAvatarImmediately(profile.AvatarID);
        ShowMainScreen();
    }

    mainScreen->ConectionLosted.Add(this, &MainUI::ShowNoConnection);
    noConectionWindow->CloseClicked.Add(mainScreen, [screen = mainScreen] { screen->Show(); });
    noConectionWindow->Init();
}

void MainUI::ShowSkinScreen() {
    SetFocusOnPodium(true);
    avatarScreen->Show();
}

void MainUI::ShowMainScreen() {
    SetFocusOnPodium(false);
    mainScreen->Show();
}

void MainUI::ShowOptions() { options->Show(); }

void MainUI::ShowProgressEventAvatar() {
    SetFocusOnPodium(true);
    avatarScreen->ShowProgressAvatar(avatarProgressEvent->Current(), avatarProgressEvent->Max(),
                                     avatarProgressEvent->WithViewAd());
}

void MainUI::ShowNoConnection() { noConectionWindow->Open(); }
