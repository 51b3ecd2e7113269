/*
 * Starts the menu scene. Start launches Init once, and that routine goes step by step behind the
 * load screen: services, texts and profile, consent if it was never asked, then the rating logic,
 * the main UI and the street traffic. Sound is muted at the beginning and follows the player's
 * setting once the profile is available. Update only serves a debug key and stays idle until Init
 * has finished.
 */
#include "game/menu/EntryPointMain.h"

#include <stdexcept>

#include "engine/ads/AdSdk.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneLoader.h"
#include "engine/device/SystemInfo.h"
#include "engine/device/TouchScreenKeyboard.h"
#include "engine/input/Input.h"
#include "engine/render/Light.h"
#include "engine/render/RenderWorld.h"
#include "game/battle/BattleResult.h"
#include "game/battle/LoadScreen.h"
#include "game/camera/MenuCamera.h"
#include "game/city/Nanny.h"
#include "game/city/road/Road.h"
#include "game/city/traffic/RoadTraffic.h"
#include "game/city/traffic/RoadUsers.h"
#include "game/common/Loc.h"
#include "game/menu/GDPRScreen.h"
#include "game/menu/MainScreen.h"
#include "game/menu/MainUI.h"
#include "game/menu/RateUs.h"
#include "game/menu/avatars/AvatarPodium.h"
#include "game/profile/Persistent.h"
#include "game/services/AdMediation.h"
#include "game/services/ServicesStartup.h"
#include "game/sound/SoundBoard.h"

GLOOPOLIS_COMPONENT(EntryPointMain, "EntryPointMain");

EntryPointMain::EntryPointMain() = default;
EntryPointMain::~EntryPointMain() = default;

// Init uses the required references without a null check. Of the others, cameraMoving is tested
// before use and updatableObjects has a fallback.
void EntryPointMain::Describe(engine::FieldSet<EntryPointMain>& f) {
    f.Field("humanRoad", &EntryPointMain::humanRoad).Required();
    f.Field("mainUI", &EntryPointMain::mainUI).Required();
    f.Field("loadScreenTemplate", &EntryPointMain::loadScreenTemplate);
    f.Field("consentTemplate", &EntryPointMain::consentTemplate);
    f.Field("roadUsers", &EntryPointMain::roadUsers).Required();
    f.Field("updatableObjects", &EntryPointMain::updatableObjects);
    f.Field("cameraMoving", &EntryPointMain::cameraMoving);
    f.Field("avatarPodium", &EntryPointMain::avatarPodium);
    f.Field("storePage", &EntryPointMain::storePage);
}

// Always throws, so the code after a failed check can rely on the pointer it tested.
void EntryPointMain::Broken(const std::string& what) const {
    throw std::logic_error("EntryPointMain '" + gameObject().Path() + "': " + what);
}

void EntryPointMain::Start() {
    // A repeated call must not run Init again, which would build the traffic and subscribe to the
    // ads a second time.
    if (started) return;
    started = true;
    StartRoutine(Init());
}

engine::Routine EntryPointMain::Init() {
    if (!updatableObjects) updatableObjects = GetComponent<Nanny>();
    if (!updatableObjects) Broken("updatableObjects is not set and there is no Nanny on the entry's object");

    // Silence holds until the profile can say whether the player wants sound.
    MuteSound();
    if (cameraMoving) cameraMoving->Init();
    loadScreen = InitLoadScreen();

    // Everything below waits for the outside services to finish starting, including the first use
    // of the ad SDK in this routine.
    co_await StartRoutine(Zelvo::InitOutsideServices());

    Loc::LoadData();
    // The reference is used again after the consent wait, so the profile object must stay in place
    // until then.
    PlayerData& player = Persistent::PlayerData();
    // The consent given earlier holds for this run too; the first start asks for it.
    engine::Ads::Sdk().SetHasUserConsent(player.hasUserConsent);
    // The consent screen's buttons click: the interface sounds and the setting from here on.
    engine::Engine::Current().Service<Zelvo::Sound::SoundBoard>();
    ReturnSoundValueWithSettings();
    // Declining leaves hasUserConsent false but uses the ConsentAsked trigger, and that keeps the
    // question from returning at the next start.
    if (!player.Triggered(TriggerType::ConsentAsked) && !player.hasUserConsent)
        co_await StartRoutine(InitCustomGDPRScreen());

    // The window is null when the main UI has no main screen. The object is made before the UI
    // starts and is asked further down whether to offer a rating.
    rateUs = std::make_unique<Zelvo::MainMenu::RateUs>(player, mainUI->mainScreen ? mainUI->mainScreen->rateUs : nullptr,
                                                       storePage);
    AdaptPerfomance();
    // A podium set on the main UI itself wins; the entry's own only fills a gap, and it has to do
    // so before Init.
    if (!mainUI->avatarPodium) mainUI->avatarPodium = avatarPodium;
    mainUI->Init(loadScreen, cameraMoving);

    traffic = std::make_unique<Zelvo::Traffic::RoadTraffic>(humanRoad, nullptr, roadUsers);
    traffic->Create();
    updatableObjects->Initialize();

    if (rateUs->TimeToShow(BattleResult::succeedInGame)) rateUs->Offer();

    Zelvo::AdMediation& ads = Zelvo::AdMediation::Instance();
    ads.AdStarted.Add(this, [] { MuteSound(); });
    // The end of an ad restores the player's setting rather than full volume, so a player who
    // turned sound off stays in silence.
    ads.AdFinished.Add(this, [] { ReturnSoundValueWithSettings(); });

    // The last steps run without a wait in between: the profile is saved, Update is released, and
    // only then does the curtain open on a finished menu.
    Persistent::Save();
    initCompleted = true;
    if (loadScreen) loadScreen->StartUnhide(0);
}

engine::Routine EntryPointMain::InitCustomGDPRScreen() {
    engine::GameObject* made = engine::Template(consentTemplate).Instantiate(nullptr);
    GDPRScreen* screen = made ? made->GetComponentInChildren<GDPRScreen>(true) : nullptr;
    if (!screen) Broken("the consent layout '" + consentTemplate + "' has no GDPRScreen");
    made->SetActive(true);
    screen->gameObject().SetActive(true);
    screen->Init();
    // Set only while the question is open; it is cleared again once the wait below ends.
    consentScreen = screen;
    // Puts the answer in the profile, marks the question as asked, tells the ad SDK and saves at
    // once, so the choice survives even if the rest of the start does not complete. It captures
    // nothing, and each handler holds its own copy, so neither depends on this routine's frame.
    auto record = [](bool consent) {
        PlayerData& player = Persistent::PlayerData();
        player.hasUserConsent = consent;
        player.UseTrigger(TriggerType::ConsentAsked);
        engine::Ads::Sdk().SetHasUserConsent(consent);
        Persistent::Save();
    };
    screen->Accepted.Add(this, [record] { record(true); });
    screen->Declined.Add(this, [record] { record(false); });
    // If the screen is destroyed without an answer, the wait ends too instead of holding up the
    // start forever. Nothing is recorded in that case, so the next start asks again.
    engine::Ref<GDPRScreen> alive(screen);
    // A named predicate, not a lambda written inside the co_await: GCC 12 destroys a capturing
    // lambda temporary of a co_await expression twice, which let go of the screen's life token
    // once more than it was held (its buttons' subscriptions then freed it under each other).
    auto answered = [alive] { return !alive || alive->IsAnswered(); };
    co_await engine::WaitUntil(answered);
    consentScreen = nullptr;
    engine::Destroy(made);
}

LoadScreen* EntryPointMain::InitLoadScreen() {
    // The curtain is kept across scene changes, so a return to the menu finds the one made earlier
    // instead of adding another.
    if (auto* existing = engine::FindObjectOfType<LoadScreen>(true)) return existing;
    engine::GameObject* made = engine::Template(loadScreenTemplate).Instantiate(nullptr);
    LoadScreen* curtain = made ? made->GetComponentInChildren<LoadScreen>(true) : nullptr;
    if (!curtain) Broken("the curtain layout '" + loadScreenTemplate + "' has no LoadScreen");
    made->SetActive(true);
    engine::DontDestroyOnLoad(made);
    return curtain;
}

// The two limits work separately: one turns off the shadows of the lights present in the scene at
// this moment, the other lowers the render scale. The scale is written in either case, so a device
// with enough memory gets 1 explicitly. Lights created later are not covered.
void EntryPointMain::AdaptPerfomance() {
    const int memory = engine::SystemInfo::systemMemorySize();
    if (memory < noShadowsBelowMb)
        for (engine::Light* light : engine::FindObjectsOfType<engine::Light>()) light->shadows = engine::LightShadows::None;
    engine::RenderSettings::SetRenderScale(memory < fullScaleFromMb ? reducedRenderScale : 1.0f);
}

void EntryPointMain::MuteSound() { engine::AudioListener::SetVolume(0); }

// The setting is a switch, not a level, so the volume becomes either 1 or 0. The ad handlers
// capture nothing and still call this and MuteSound, which therefore have to be static.
void EntryPointMain::ReturnSoundValueWithSettings() {
    engine::AudioListener::SetVolume(Persistent::PlayerData().sound ? 1.0f : 0.0f);
}

// Debug key: R offers the rating window (not while a name is being typed on the keyboard).
void EntryPointMain::Update() {
    // Frames go by while Init is still waiting, so rateUs can be null here.
    if (!Zelvo::Game::CheatsEnabled || !rateUs || !initCompleted) return;
    const auto keyboard = engine::TouchScreenKeyboard::Current();
    if (keyboard && keyboard->active()) return;
    if (engine::Input::GetKeyDown(engine::KeyCode::R)) rateUs->Offer();
}
