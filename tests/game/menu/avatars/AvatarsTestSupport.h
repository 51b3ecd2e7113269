#pragma once
// The avatars screen from its real layout over a real podium, a menu camera with two poses, an
// in-memory profile, a scripted ad SDK and analytics written to a temporary folder. Tests set
// the profile up, call Start() (what the menu start-up does for this screen), then press the
// screen's buttons through the pointer path.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/ads/ScriptedAdSdk.h"
#include "engine/core/Core.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "engine/device/Application.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/ui/UI.h"
#include "game/avatar/Slime.h"
#include "game/camera/MenuCamera.h"
#include "game/common/Console.h"
#include "game/common/DateTime.h"
#include "game/common/Loc.h"
#include "game/menu/Currency.h"
#include "game/menu/avatars/AvatarPodium.h"
#include "game/menu/avatars/AvatarProgressEvent.h"
#include "game/menu/avatars/AvatarScreenButtons.h"
#include "game/menu/avatars/AvatarsScreen.h"
#include "game/menu/avatars/Progress.h"
#include "game/profile/Persistent.h"
#include "game/services/AdMediation.h"
#include "game/services/AnalyticsSdk.h"
#include "game/services/Metrics.h"
#include "game/services/OutsideSdks.h"
#include "game/services/ServiceSettings.h"
#include "tests/support/Fixtures.h"

namespace avatarstest {

inline const std::string kUnit = "0123456789abcdef";

class AvatarsTest : public testsupport::EngineTest {
public:
    // An avatar of a collection made for a test.
    struct Entry {
        int id;
        CostType cost;
        int value;
        bool byEvent = false;
    };

protected:
    testsupport::TempDir dir;
    std::shared_ptr<engine::ScriptedAdSdk> sdk = std::make_shared<engine::ScriptedAdSdk>();

    Zelvo::MainMenu::AvatarPodium* podium = nullptr;
    Zelvo::MainUI::AvatarsScreen* screen = nullptr;
    MainCameraMoving* camera = nullptr;

    void SetUp() override {
        engine::LoadProjectSettings(GLOOPOLIS_SOURCE_DATA_DIR);
        engine::Prefs::SetStore(std::make_unique<engine::MemoryStore>());
        Persistent::Reset();
        Zelvo::Clock::SetSource(
            [] { return Zelvo::DateTime(2024, 3, 5, 12, 0, 0, 500, Zelvo::DateTimeKind::Utc); }, 180);
        Zelvo::ServiceSettings settings;
        settings.adSdkKey = "Zq7_" + std::string(78, 'x') + "-k9Q";
        settings.rewardedAdUnitId = kUnit;
        settings.attributionDevKey = "Dv4KxxxxxxxxxxxxxxxxQ2";
        settings.storeAppId = "1234567890";
        Zelvo::ServiceSettings::Set(settings);
        engine::Ads::SetSdk(sdk);
        Zelvo::Metrics::SetDataFolder(dir.path());
        engine::Application::SetInternetReachabilityOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        Zelvo::AttributionSdk::Install(nullptr);
        Zelvo::SocialSdk::Install(nullptr);
        Loc::LoadData();
        engine::Screen::SetResolution(1080, 1920);
    }

    void TearDown() override {
        engine::Ads::SetSdk(nullptr);
        Zelvo::AnalyticsSdk::Install(nullptr);
        Zelvo::ServiceSettings::Reset();
        engine::Application::SetInternetReachabilityOverride(std::nullopt);
        Persistent::Reset();
        engine::Prefs::SetStore(nullptr);
        Zelvo::Clock::ResetSource();
    }

    PlayerData& Profile() { return Persistent::PlayerData(); }

    // The podium, the screen and the camera as the menu start-up builds them; `collection`
    // replaces the authored one. Shows the profile's avatar at once (or `displayed`).
    void Start(std::shared_ptr<const SlimeCollection> collection = nullptr, int displayed = -1) {
        Zelvo::AdMediation::Instance();  // started (and an ad loaded) before the menu is built
        auto* camObject = engine::GameObject::Create("MenuCamera");
        camera = camObject->AddComponent<MainCameraMoving>();
        camera->statPositions.resize(2);
        camera->statPositions[0].startPosition = {0, 20, -30};
        camera->statPositions[0].focusPosition = {0, 3, -7};
        camera->statPositions[1].startPosition = {100, 20, -30};
        camera->statPositions[1].focusPosition = {100, 3, -7};
        camera->Init();

        podium = engine::DataLoader::BuildTemplate(engine, "ui/menu/AvatarsPodium", nullptr)
                     ->GetComponent<Zelvo::MainMenu::AvatarPodium>();
        ASSERT_NE(podium, nullptr);
        if (collection) podium->avatarCollection = std::move(collection);
        podium->Init();
        screen = &Zelvo::MainUI::AvatarsScreen::Create();
        screen->Init(podium, camera);
        podium->ShowAvatarImmediately(displayed >= 0 ? displayed : Profile().AvatarID);
    }

    // Opens the screen and lets its show clip end.
    void Open() {
        screen->Open();
        Frames(30);
    }

    void Click(const engine::Selectable& target) { engine::Tap(engine, target); }
    void Click(const Zelvo::MainUI::AvatarScreenButton& b) { engine::Tap(engine, *b.button); }

    // Lets a switch animation end.
    void Settle() { Frames(20); }

    // Presses next (or previous) and lets the avatars change places.
    void Browse(bool next) {
        Click(next ? *screen->nextButton : *screen->prevButton);
        Settle();
    }

    static bool Shown(const engine::Component* c) { return c && c->gameObject().activeInHierarchy(); }
    static bool Shown(const engine::GameObject* o) { return o && o->activeInHierarchy(); }

    int Displayed() const { return podium->GetSelectedAvatarID(); }

    // The analytics lines written so far that report an avatar unlock.
    std::vector<std::string> Unlocks() const {
        Zelvo::AnalyticsSdk::Current().Flush();
        std::vector<std::string> out;
        std::ifstream in(dir.path() / "analytics.jsonl", std::ios::binary);
        for (std::string line; std::getline(in, line);)
            if (line.find("\"event\":\"skin_unlock\"") != std::string::npos) out.push_back(line);
        return out;
    }

    static std::string Unlock(const std::string& skin, const std::string& type) {
        return "\"params\":{\"skin_name\":\"" + skin + "\",\"unlock_type\":\"" + type + "\"}";
    }

    // A collection of the authored avatar templates with the given costs.
    static std::shared_ptr<const SlimeCollection> Collection(const std::vector<Entry>& entries) {
        static const char* skins[] = {"Mint", "Coral", "Sunny", "Berry", "Frost", "Lava", "Neon", "Moss", "Cloud"};
        auto c = std::make_shared<SlimeCollection>();
        for (size_t i = 0; i < entries.size(); ++i) {
            AvatarAndCost a;
            a.slime = engine::Template(std::string("templates/avatars/Slime_") + skins[i % 9]);
            a.cost = entries[i].cost;
            a.value = entries[i].value;
            a.availableByEvent = entries[i].byEvent;
            a.AvatarID = entries[i].id;
            c->avatarAndCosts.push_back(a);
        }
        return c;
    }
};

}  // namespace avatarstest
