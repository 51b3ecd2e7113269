/*
 * Prepares a scene in which tests drive the battle interface directly. SetUp loads the texts and
 * calls BuildAt, which sets the screen size, builds the layout, creates the camera and player, and
 * hands the player to the interface last. Tests then add bots with MakeSlime, advance a round with
 * Play and reach widgets with Find. The raw pointers refer to objects created through the engine,
 * and the fixture does not delete them.
 */
#pragma once
// The battle interface built from its real layout, with a stand-in player and bots (bare slimes
// whose events the tests raise), a camera at the origin looking along +Z and a round timing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/Core.h"
#include "engine/data/SceneLoader.h"
#include "engine/render/Camera.h"
#include "engine/ui/UI.h"
#include "game/avatar/PlayerInput.h"
#include "game/avatar/Slime.h"
#include "game/battle/IRoundTiming.h"
#include "game/battle/TimeCounter.h"
#include "game/battle_ui/GameUI.h"
#include "game/city/FoodCourt.h"
#include "game/common/Loc.h"
#include "game/profile/SlimeProgress.h"
#include "tests/support/Fixtures.h"

namespace battleui {

struct Timing final : IRoundTiming {
    int32_t round = 90, ads = 45, additional = 45;  // Classic
    int32_t RoundTime() const override { return round; }
    int32_t AdsTime() const override { return ads; }
    int32_t AdditionalTime() const override { return additional; }
};

class BattleUiTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        Loc::LoadData();
        BuildAt(1080, 1920);
    }
    // The time scale is global, so a test that ends while paused would otherwise freeze the next
    // one.
    void TearDown() override { engine::Time::SetTimeScale(1); }

    // SetUp has already built once at 1080 by 1920. Calling this again redirects the members to a
    // new set of objects and leaves the earlier ones in the scene.
    void BuildAt(int width, int height) {
        engine::Screen::SetResolution(width, height);
        root = engine::DataLoader::BuildTemplate(engine, "ui/battle/BattleUI", nullptr);
        ui = root->GetComponent<Zelvo::GameUI::GameUI>();
        // A failed ASSERT leaves only this method, so camera, player and input would keep their
        // previous values.
        ASSERT_NE(ui, nullptr);
        auto* camObject = engine::GameObject::Create("Camera");
        camera = camObject->AddComponent<engine::Camera>();
        player = MakeSlime("Hero", true);
        input = player->GetComponent<Zelvo::Avatar::PlayerInput>();
        ui->Initialize(player);
    }

    Zelvo::Avatar::Slime* MakeSlime(const std::string& nick, bool isPlayer = false) {
        auto* o = engine::GameObject::Create(isPlayer ? "Player" : "SlimeAI_" + nick);
        auto* s = o->AddComponent<Zelvo::Avatar::Slime>();
        if (isPlayer) o->AddComponent<Zelvo::Avatar::PlayerInput>();
        s->Nickname = nick;
        s->color = engine::Color(0.2f, 0.6f, 1.0f, 1.0f);
        s->SlimeProgress = SlimeProgress::Load("tables/SlimeProgressPlayer");
        return s;
    }

    // Frames of the round: the counter advances as the round's own frame update does it.
    void Play(TimeCounter& counter, int frames, double dt = 1.0 / 60.0) {
        for (int i = 0; i < frames; ++i) {
            // The counter receives scaled time while the engine gets the plain step, so at scale 0
            // the clock stands still and frames still run. The scale is read on each pass, so a
            // change made during a frame counts from the next one.
            counter.Update(static_cast<float>(dt) * engine::Time::timeScale());
            engine.Step(dt);
        }
    }

    // A wrong path records a failure and returns null instead of ending the test, because ASSERT
    // cannot be used in a function that returns a value. Callers should check the pointer before
    // using it.
    template <class T>
    T* Find(const std::string& path) const {
        engine::Transform* t = root->transform().Find(path);
        EXPECT_NE(t, nullptr) << path;
        return t ? t->gameObject().GetComponent<T>() : nullptr;
    }

    engine::GameObject* root = nullptr;
    Zelvo::GameUI::GameUI* ui = nullptr;
    engine::Camera* camera = nullptr;
    Zelvo::Avatar::Slime* player = nullptr;
    Zelvo::Avatar::PlayerInput* input = nullptr;
    Timing timing;
};

}  // namespace battleui
