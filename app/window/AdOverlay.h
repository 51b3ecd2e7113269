#pragma once
// The simulated ad network's full-screen ad as the player sees it in window mode: a canvas
// above every other interface, drawn from SimulatedAdNetwork::CurrentOverlay() while an ad
// shows. It covers the game (nothing beneath takes a press), counts the seconds down in a
// shrinking ring, shows "reward" once the countdown is over, and has a close button exactly
// at SimulatedAdNetwork::CloseButtonRect: pressing it (or Escape, or focusing it with the keys
// and pressing Return) closes the ad, before the end without the reward. A press anywhere else
// is a press on the ad. The game under it is frozen (StepUnderAd).
//
// Built from interface-model objects, so headless tests drive it through the same pointer and
// key paths as the window.
#include "engine/core/Component.h"
#include "engine/core/Engine.h"

namespace engine {
class Button;
class Canvas;
class Image;
class RectTransform;
class Text;
class SimulatedAdNetwork;
}  // namespace engine

namespace app {

class AdOverlayView final : public engine::Component {
public:
    // The overlay of `engine`, created (kept across scene loads) on the first call.
    static AdOverlayView& Install(engine::Engine& engine);

    // Follows the ad network's overlay (also done every frame).
    void Sync();
    void Update() override;

    // The pieces, for tests and the renderer.
    bool Showing() const;
    engine::Button* CloseButton() const { return closeButton; }
    engine::Text* Countdown() const { return countdown; }
    engine::Text* Reward() const { return reward; }

    // Sorting order of the overlay's canvas: above the game's interfaces.
    static constexpr int kSortingOrder = 32000;

private:
    void Build();
    engine::SimulatedAdNetwork* Network() const;

    bool built = false;
    engine::Canvas* canvas = nullptr;
    engine::RectTransform* closeRect = nullptr;
    engine::Button* closeButton = nullptr;
    engine::Text* countdown = nullptr;
    engine::Text* reward = nullptr;
    engine::Image* ring = nullptr;
    engine::GameObject* countdownGroup = nullptr;
    engine::GameObject* rewardGroup = nullptr;
    int shownSeconds = -1;
};

// One engine frame. While an ad is showing the game's time stands still for it (the time scale
// is held at 0 during the frame and put back afterwards, unless the game set its own during the
// frame, as a reward handler resuming a paused battle does); real time still runs, so the ad's
// countdown goes on.
void StepUnderAd(engine::Engine& engine, double wallDelta);

}  // namespace app
