#pragma once
// The eating sounds, after TurnOn (the player's slime):
// - a loop that plays silently; every feeding brings it up and it fades out over half a second,
//   so steady eating keeps a chewing bed going under the bites;
// - one bite per feeding, by what was eaten (a slime, a car, a building, anything else), whose
//   pitch climbs a semitone with each bite of a quick run (bites less than kRunGap apart) and
//   falls back when the run breaks;
// - a level-up pop that rises with the level.
// Its range grows with the slime.
#include "engine/audio/AudioClip.h"
#include "engine/data/FieldsFwd.h"
#include "game/avatar/AvatarComponent.h"
#include "game/city/FoodType.h"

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
    void OnFoodEaten(FoodType type);
    void OnLevelUp();
    void UpdateVolume();

    // Bites in the current run (0 for the first), and the pitch the next bite of it would have.
    int Run() const { return run; }
    static float RunPitch(int run);
    static float LevelPitch(int level);
    static constexpr float kRunGap = 0.7f;   // seconds of game time
    static constexpr int kRunSteps = 12;     // an octave at most

    static void Describe(engine::FieldSet<AteSound>& f);

private:
    bool on = false;
    int run = 0;
    float lastBite = -1e9f;
};

}  // namespace Zelvo::Avatar
