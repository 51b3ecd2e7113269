#pragma once
// The movement loop: silent until TurnOn (the player's slime), then its volume follows the
// speed factor of Move every frame. Its range grows with the slime after every feeding.
#include "engine/audio/AudioClip.h"
#include "engine/data/Fields.h"
#include "game/avatar/AvatarComponent.h"

namespace engine {
class AudioSource;
}

namespace Zelvo::Avatar {

class Speaker;

class MoveSound : public AvatarComponent {
public:
    engine::AudioClipPtr sound;
    Speaker* soundSource = nullptr;
    engine::AudioSource* audioSource = nullptr;
    float addedSoundDistance = 5;

    bool Active() const { return active; }

    // Throws std::logic_error when the slime has no Speaker.
    void OnInitialized() override;
    void TurnOn();
    void TurnOff();
    void UpdateVolume();
    void UpdateSourceDistance(float value);

    static void Describe(engine::FieldSet<MoveSound>& f);

private:
    bool active = false;
};

}  // namespace Zelvo::Avatar
