#pragma once
// Wires the menu's screens together and routes between them: the main screen, the avatars
// screen with its podium and the progress-event reveal, the options and the no-connection
// window. The menu's start-up calls Init once, after the texts and the profile are loaded.
#include "engine/core/Component.h"
#include "engine/data/FieldsFwd.h"

class LoadScreen;
class MainCameraMoving;

namespace Zelvo::MainMenu {
class AvatarPodium;
class AvatarProgressEvent;
}  // namespace Zelvo::MainMenu

namespace Zelvo::MainUI {
class AvatarsScreen;
class MainScreen;
class Options;
class NoConectionWindow;
}  // namespace Zelvo::MainUI

class MainUI : public engine::Component {
public:
    // ---- scene data
    Zelvo::MainUI::MainScreen* mainScreen = nullptr;
    // The avatars screen; when not set, Init builds its layout (data/ui/menu/Avatars).
    Zelvo::MainUI::AvatarsScreen* avatarScreen = nullptr;
    Zelvo::MainUI::Options* options = nullptr;
    Zelvo::MainMenu::AvatarPodium* avatarPodium = nullptr;
    Zelvo::MainUI::NoConectionWindow* noConectionWindow = nullptr;
    // The progress-event ladder; when not set, the one of the avatars layout.
    Zelvo::MainMenu::AvatarProgressEvent* avatarProgressEvent = nullptr;

    // ---- given at Init
    MainCameraMoving* cameraMoving = nullptr;

    // Wires the screens the menu layout names (required references: the loader checks them).
    // Throws std::logic_error when no podium was given.
    void Init(LoadScreen* loadScreen, MainCameraMoving* cameraMoving);

    void ShowSkinScreen();
    void ShowMainScreen();
    void ShowOptions();
    void ShowProgressEventAvatar();
    void ShowNoConnection();

    static void Describe(engine::FieldSet<MainUI>& f);

private:
    void SetFocusOnPodium(bool focus);
};
