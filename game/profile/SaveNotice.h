#pragma once
// The player's notice of saving trouble, in the game's own interface: when saving the profile
// starts to fail (a full disk, a store that refuses writes) a short note drops in under the top
// of the screen ("Your progress can't be saved right now..."), and when a save works again a
// second one says so. Each stays a few seconds on the real clock (an ad or a pause stops the
// game's time, not the note) and then fades. Nothing is dropped: the profile keeps retrying at
// every save as before; this only tells. One per engine, over every scene; the window installs it.
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace engine {
class CanvasGroup;
class Engine;
class Image;
class Text;
}  // namespace engine

namespace Zelvo {

class SaveNotice final : public engine::Component {
public:
    // Seconds a note is shown in full, then the seconds of its fade.
    static constexpr float kShowSeconds = 5.0f;
    static constexpr float kFadeSeconds = 0.5f;
    // Above the game's screens and the ad, under the console.
    static constexpr int kSortingOrder = 32050;

    // Builds the notice in `engine` once (later calls return the same one) and keeps it across
    // scene loads. A failure told before it existed shows at once.
    static SaveNotice* Install(engine::Engine& engine);

    // Shows the note of failing saves (false) or of saving working again (true).
    void Show(bool savingWorks);
    // Whether a note is on screen now, and which.
    bool Shown() const;
    bool ShowsWorkingAgain() const { return working; }

    engine::Text* label = nullptr;
    engine::Image* panel = nullptr;

    void Update() override;
    void OnDestroy() override;

private:
    void Build();

    engine::CanvasGroup* group = nullptr;
    engine::EventToken token{};
    bool subscribed = false;
    bool working = false;
    float left = 0;  // seconds until the note is gone
};

}  // namespace Zelvo
