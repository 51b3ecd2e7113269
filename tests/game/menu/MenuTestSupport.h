#pragma once
// The real menu scene (data/scenes/MainMenu.json) on the services of the service tests: an
// in-memory profile store, a scripted ad SDK, network on, a recording browser, vibrator and
// keyboard. The battle cities are empty stand-ins, so pressing play only loads an empty scene.
// Clicks go through the pointer (engine::Tap), as a finger's would.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/audio/AudioListener.h"
#include "engine/core/Core.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "engine/device/Application.h"
#include "engine/device/SystemInfo.h"
#include "engine/device/TouchScreenKeyboard.h"
#include "engine/device/Vibrator.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/PointerSim.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/battle/BattleResult.h"
#include "game/battle/LoadScreen.h"
#include "game/common/Loc.h"
#include "game/menu/EntryPointMain.h"
#include "game/menu/GDPRScreen.h"
#include "game/menu/MainScreen.h"
#include "game/menu/MainUI.h"
#include "game/menu/NoConectionWindow.h"
#include "game/menu/Options.h"
#include "game/menu/PlayButtons.h"
#include "game/menu/RateUs.h"
#include "game/menu/SkillButton.h"
#include "game/menu/UserChangeName.h"
#include "game/profile/Persistent.h"
#include "tests/game/services/ServicesTestSupport.h"

namespace menutest {

class MenuTest : public servicestest::ServicesTest {
protected:
    engine::RecordingUrlOpener* browser = nullptr;
    engine::RecordingVibrator* vibrator = nullptr;
    std::vector<std::string> loadedScenes;

    void SetUp() override {
        ServicesTest::SetUp();
        engine::LoadProjectSettings(GLOOPOLIS_SOURCE_DATA_DIR);
        engine::Random::InitState(7);
        BattleResult::succeedInGame = false;
        engine.buildList = {"MainMenu", "NewYork", "Village"};
        engine::DataLoader::InstallSceneResolver(engine);
        for (const char* city : {"NewYork", "Village"})
            engine.RegisterScene(city, [this, city](engine::Engine&, engine::Scene&) { loadedScenes.push_back(city); });
        engine.screen.width = 1080;
        engine.screen.height = 1920;
        auto url = std::make_unique<engine::RecordingUrlOpener>();
        browser = url.get();
        engine::Application::SetUrlOpener(std::move(url));
        auto vib = std::make_unique<engine::RecordingVibrator>();
        vibrator = vib.get();
        engine::Vibrator::SetBackend(std::move(vib));
        engine::TouchScreenKeyboard::SetBackend(nullptr);
        engine::SystemInfo::SetSystemMemorySizeOverride(8000);
        engine::AudioListener::SetVolume(1);
    }

    void TearDown() override {
        engine::SystemInfo::ClearSystemMemorySizeOverride();
        engine::Application::SetUrlOpener(nullptr);
        engine::Vibrator::SetBackend(nullptr);
        engine::TouchScreenKeyboard::SetBackend(nullptr);
        engine::AudioListener::SetVolume(1);
        BattleResult::succeedInGame = false;
        ServicesTest::TearDown();
    }

    PlayerData& Profile() { return Persistent::PlayerData(); }
    std::string Stored() { return engine::Prefs::GetString(Persistent::key, ""); }

    // A profile that already answered the consent screen.
    void Returning() {
        Profile().UseTrigger(TriggerType::ConsentAsked);
        Persistent::Save();
    }

    bool RunUntil(const std::function<bool()>& done, double seconds, double dt = 1.0 / 60.0) {
        const int limit = static_cast<int>(seconds / dt);
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            engine.Step(dt);
        }
        return done();
    }

    EntryPointMain* Entry() const { return engine::FindObjectOfType<EntryPointMain>(); }
    MainUI& UI() const { return *Entry()->mainUI; }
    Zelvo::MainUI::MainScreen& Screen() const { return *UI().mainScreen; }
    Zelvo::MainUI::PlayButtons& Play() const { return *Screen().playButtons; }

    // Loads the menu and runs its start-up to the end (answering nothing).
    void StartMenu() {
        engine.LoadSceneNow("MainMenu");
        ASSERT_TRUE(RunUntil([this] { return Entry() && Entry()->InitCompleted(); }, 10)) << "the start-up did not end";
        WaitForMainScreen();
    }

    // Until the main screen takes presses and the curtain is open.
    void WaitForMainScreen() {
        ASSERT_TRUE(RunUntil(
            [this] {
                LoadScreen* curtain = Entry()->loadScreen;
                return Screen().gameObject().activeInHierarchy() && Screen().canvasGroup->interactable &&
                       (!curtain || !curtain->gameObject().activeInHierarchy());
            },
            5))
            << "the main screen did not show";
    }

    // Until the button takes presses, then a click through the pointer.
    void Click(const engine::Selectable* button, const char* what) {
        ASSERT_NE(button, nullptr) << what;
        ASSERT_TRUE(RunUntil([&] { return button->gameObject().activeInHierarchy() && button->IsInteractable(); }, 5))
            << what << " does not take presses";
        engine.Service<engine::EventSystem>().UpdateLayout();
        engine::Tap(engine, *button);
    }

    static std::string TextOf(const engine::Text* t) { return t ? t->text : "<none>"; }
};

}  // namespace menutest
