#pragma once
// The eating loop: after TurnOn it plays silently; every feeding brings it to full volume and it
// fades out over half a second, so steady eating keeps it going. Its range grows with the slime.
#include "engine/audio/AudioClip.h"
#include "engine/data/Fields.h"
#include "game/avatar/AvatarComponent.h"

namespace engine {
class AudioSource;
}

namespace Zelvo::Avatar {

class Size;
class Speaker;

class AteSound : public AvatarComponent {
public:
    engine::AudioClipPtr sound;
    Speaker* speaker = nullptr;
    engine::AudioSource* audioSource = nullptr;
    Zelvo::Avatar::Size* size = nullptr;
    float addedSoundDistance = 5;

    // Throws std::logic_error when the slime has no Speaker.
    void OnInitialized() override;
    void TurnOn();
    void TurnOff();
    void OnEat(float value);
    void UpdateVolume();

    static void Describe(engine::FieldSet<AteSound>& f);
};

}  // namespace Zelvo::Avatar
