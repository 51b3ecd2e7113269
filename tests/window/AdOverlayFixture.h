#pragma once
// An engine with the simulated ad network (quick timings: a 3 s countdown and a 1 s end card),
// its overlay installed as the window installs it, and a game button under the middle of the
// screen that must never get a press while the ad shows. Frames go through StepUnderAd.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/window/AdOverlay.h"
#include "engine/ads/SimulatedAdNetwork.h"
#include "engine/core/Core.h"
#include "engine/ui/UI.h"
#include "tests/support/Fixtures.h"

namespace windowtest {

class AdOverlayTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        engine::SimulatedAdNetwork::Timings t;
        t.initSeconds = 0;
        t.loadSeconds = 0;
        t.adSeconds = 3;
        t.endCardSeconds = 1;
        network = std::make_shared<engine::SimulatedAdNetwork>(engine::SimulatedAdNetwork::Mode::Fill, t);
        engine::Ads::SetSdk(network);
        engine.Service<engine::AdSdkPump>();
        network->RewardedDisplayed.Add([this](const std::string&, const engine::AdInfo&) { events.push_back("displayed"); });
        network->RewardedClicked.Add([this](const std::string&, const engine::AdInfo&) { events.push_back("clicked"); });
        network->RewardedHidden.Add([this](const std::string&, const engine::AdInfo&) { events.push_back("hidden"); });
        network->RewardedRewardReceived.Add(
            [this](const std::string&, const engine::AdReward&, const engine::AdInfo&) { events.push_back("reward"); });
        network->SetSdkKey("test-key-for-the-overlay");
        network->InitializeSdk();
        Step(2);

        // The game's interface beneath.
        engine::GameObject* canvas = engine::GameObject::Create("GameCanvas");
        canvas->AddComponent<engine::Canvas>();
        engine::GameObject* b = engine::GameObject::Create("Play", &canvas->transform());
        auto& r = engine::RequireRectTransform(*b);
        r.SetSizeDelta(engine::Vector2(600, 300));
        b->AddComponent<engine::Image>();
        gameButton = b->AddComponent<engine::Button>();
        gameButton->onClick.Add([this] { ++gameClicks; });

        overlay = &app::AdOverlayView::Install(engine);
        EXPECT_EQ(&app::AdOverlayView::Install(engine), overlay) << "installed once";
    }
    void TearDown() override {
        engine::Ads::SetSdk(nullptr);
        engine::Time::SetTimeScale(1);
    }

    void Step(int frames) {
        for (int i = 0; i < frames; ++i) app::StepUnderAd(engine, 1.0 / 60);
    }
    void Seconds(double s) { Step(static_cast<int>(s * 60 + 0.5)); }
    void Key(engine::KeyCode key) {
        engine.input.SetKey(key, true);
        Step(1);
        engine.input.SetKey(key, false);
        Step(1);
    }
    // Loads an ad and shows it; returns once the overlay is up.
    void ShowAd() {
        network->LoadRewardedAd("unit");
        for (int i = 0; i < 10 && !network->IsRewardedAdReady("unit"); ++i) Step(1);
        ASSERT_TRUE(network->IsRewardedAdReady("unit"));
        network->ShowRewardedAd("unit");
        Step(1);
    }
    int Count(const std::string& name) const { return static_cast<int>(std::count(events.begin(), events.end(), name)); }

    std::shared_ptr<engine::SimulatedAdNetwork> network;
    app::AdOverlayView* overlay = nullptr;
    engine::Button* gameButton = nullptr;
    int gameClicks = 0;
    std::vector<std::string> events;
};

}  // namespace windowtest
