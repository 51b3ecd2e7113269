#pragma once
// The movement sound: silent until TurnOn (the player's slime). It follows the hop: every time
// Move's hop phase passes the bottom of a hop (the landing) it plays one squelch, so its rhythm
// is the hop's, which changes with the speed. The source's volume follows the speed factor of
// Move every frame, so a crawl is soft and a dash is full; a slime standing still is silent.
// Bigger slimes squelch lower. Its range grows with the slime after every feeding.
#include "engine/audio/AudioClip.h"
#include "engine/data/FieldsFwd.h"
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
    // Landings heard since TurnOn.
    int Hops() const { return hops; }
    // Below this speed factor a landing makes no sound.
    static constexpr float kQuietSpeed = 0.05f;
    // The hops are a texture under the bites and the cues.
    static constexpr float kHopLevel = 0.8f;

    // Throws std::logic_error when the slime has no Speaker.
    void OnInitialized() override;
    void TurnOn();
    void TurnOff();
    void UpdateVolume();
    void UpdateSourceDistance(float value);

    static void Describe(engine::FieldSet<MoveSound>& f);

private:
    bool active = false;
    float lastDegree = 0;
    int hops = 0;
};

}  // namespace Zelvo::Avatar
