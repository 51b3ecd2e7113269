#pragma once
// The menu scene's entry. When the scene starts it runs one start-up routine, in this order:
// silence, the menu camera, the loading curtain (found, or made on the first start), the ad
// facade and its wait, the analytics services, the texts, the profile, the consent screen (once,
// on the first start), the rating controller, the rendering adapted to the device's memory, the
// menu's screens, the pedestrian traffic and its updater, the rating offer when due, sound off
// during ads, a save, and finally the curtain opens.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/data/FieldsFwd.h"

class Road;
class LoadScreen;
class MainUI;
class MainCameraMoving;
class GDPRScreen;
class Nanny;

namespace Zelvo::Traffic {
class RoadUsers;
class RoadTraffic;
}  // namespace Zelvo::Traffic
namespace Zelvo::MainMenu {
class RateUs;
class AvatarPodium;
}  // namespace Zelvo::MainMenu

class EntryPointMain : public engine::Component {
public:
    static constexpr int noShadowsBelowMb = 3100;
    static constexpr int fullScaleFromMb = 4200;
    static constexpr float reducedRenderScale = 0.75f;

    // ---- scene data
    Road* humanRoad = nullptr;
    MainUI* mainUI = nullptr;
    std::string loadScreenTemplate = "ui/menu/LoadScreen";
    std::string consentTemplate = "ui/menu/Consent";
    Zelvo::Traffic::RoadUsers* roadUsers = nullptr;
    Nanny* updatableObjects = nullptr;  // defaults to the one on this object
    MainCameraMoving* cameraMoving = nullptr;
    // The podium in the city, handed to the menu's screens when their layout does not name one.
    Zelvo::MainMenu::AvatarPodium* avatarPodium = nullptr;
    std::string storePage;  // the game's store page (https://...)

    // ---- created at start-up
    std::unique_ptr<Zelvo::Traffic::RoadTraffic> traffic;
    std::unique_ptr<Zelvo::MainMenu::RateUs> rateUs;
    LoadScreen* loadScreen = nullptr;

    EntryPointMain();
    ~EntryPointMain() override;

    // True once the start-up routine has run to its end (the curtain is opening).
    bool InitCompleted() const { return initCompleted; }
    // The consent screen while it is shown, else null.
    GDPRScreen* ConsentScreen() const { return consentScreen; }

    LoadScreen* InitLoadScreen();
    static void AdaptPerfomance();
    static void MuteSound();
    static void ReturnSoundValueWithSettings();

    void Start() override;
    void Update() override;
    static void Describe(engine::FieldSet<EntryPointMain>& f);

private:
    engine::Routine Init();
    engine::Routine InitCustomGDPRScreen();
    [[noreturn]] void Broken(const std::string& what) const;
    GDPRScreen* consentScreen = nullptr;
    bool started = false;
    bool initCompleted = false;
};
