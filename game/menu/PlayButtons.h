#pragma once
// The main screen's start and mode buttons: play, start one size level up after an ad, and the
// mode line Classic - EatAll - Deathmatch (no wrap-around). Every mode switch is saved at once.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/data/FieldsFwd.h"
#include "game/GameSettings.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace Zelvo::MainUI {

class PlayButtons : public engine::Component {
public:
    // ---- scene data
    engine::Button* play = nullptr;
    engine::Button* startBigger = nullptr;
    engine::Button* nextMode = nullptr;
    engine::Button* prevMode = nullptr;
    engine::Text* playText = nullptr;
    engine::Text* startBigText = nullptr;

    engine::Event<> PlayClicked;
    engine::Event<> StartBiggerClicked;

    engine::Button* Play() const { return play; }
    engine::Button* StarBigger() const { return startBigger; }

    void Init(std::function<void()> OnPlayClicked, std::function<void()> OnStartBiggerClick);
    // The start-bigger button no longer follows the ad readiness.
    void ClearEvent();
    // Both start buttons show and take presses again, start-bigger following the ad readiness
    // (the screen is back after a start that did not go, e.g. for want of a connection).
    void RestoreStartButtons();

    void OnPlayClick();
    void OnStartBigClick();
    void OnNextModeClick();
    void OnPrevModeClick();
    void SwitchPlayMode(GameSettings::GameMode mode);
    void UpdateButton(GameSettings::GameMode mode);
    // The caption of the play button for `mode`; throws std::invalid_argument("Game mode not
    // exist") for a value that is not a mode.
    static std::string GetPlayText(GameSettings::GameMode mode);

    static void Describe(engine::FieldSet<PlayButtons>& f);

private:
    void FollowAdReadiness();
    engine::EventToken readiness{};
    bool following = false;
};

}  // namespace Zelvo::MainUI
