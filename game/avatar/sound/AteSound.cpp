/*
 * Turns the slime's feeding and level events into sound. A looping source of its own carries the
 * chewing bed, whose volume OnEat raises and UpdateVolume lowers, while bites and level-ups go
 * through the Speaker as one-shots. Set-up leaves the loop stopped and silent; TurnOn starts it
 * and also lets the one-shots through. The run counter and the time of the last bite link one
 * bite's pitch to the next.
 */
#include "game/avatar/sound/AteSound.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/audio/AudioData.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "game/avatar/Size.h"
#include "game/avatar/Slime.h"
#include "game/avatar/sound/SlimeSounds.h"
#include "game/avatar/sound/Speaker.h"
#include "game/sound/Cues.h"

GLOOPOLIS_COMPONENT(Zelvo::Avatar::AteSound, "AteSound");

namespace Zelvo::Avatar {

void AteSound::Describe(engine::FieldSet<AteSound>& f) {
    f.Field("sound", &AteSound::sound);
    f.Field("addedSoundDistance", &AteSound::addedSoundDistance);
}

void AteSound::OnInitialized() {
    speaker = slime->GetAvatarComponent<Speaker>();
    if (!speaker) throw std::logic_error("AteSound on '" + gameObject().Path() + "': the slime has no Speaker");
    size = slime->Size;
    audioSource = speaker->GetSeparateSource();
    audioSource->clip = sound;
    audioSource->loop = true;
    audioSource->volume = 0;
    audioSource->Stop();
    slime->Ate.Add(this, &AteSound::OnEat);
    slime->FoodEaten.Add(this, &AteSound::OnFoodEaten);
    slime->LevelChanged.Add(this, &AteSound::OnLevelUp);
    slime->OnUpdate.Add(this, &AteSound::UpdateVolume);
    audioSource->maxDistance = (size ? size->Value : 0.0f) + addedSoundDistance;
    // The bite clips are made now, not at the first bite of each kind mid-play (by a device:
    // where nothing is heard, only their lengths and peaks are read).
    const engine::AudioClipPtr bites[] = {
        sound,
        engine::AudioClips::Find(Zelvo::Sound::kBite),
        engine::AudioClips::Find(Zelvo::Sound::kEatSlime),
        engine::AudioClips::Find(Zelvo::Sound::kEatCar),
        engine::AudioClips::Find(Zelvo::Sound::kEatBuilding),
        engine::AudioClips::Find(kLevelUpClip),
    };
    // Without an audio service the preparation is simply skipped.
    if (auto* audio = engine::Engine::Current().FindService<engine::AudioSystem>())
        for (const engine::AudioClipPtr& clip : bites) audio->Prepare(clip);
}

void AteSound::TurnOn() {
    on = true;
    audioSource->Play();
}

void AteSound::TurnOff() {
    on = false;
    audioSource->Stop();
}

void AteSound::OnEat(float) {
    // Uses TargetSize where set-up used Value, so the range takes in the growth still to come.
    audioSource->maxDistance = (size ? size->TargetSize : 0.0f) + addedSoundDistance;
    audioSource->volume = 1;
}

// Twelve equal steps double the pitch: step 1 gives about 1.06, step 12 gives 2, and anything
// outside 0 to 12 is clamped.
float AteSound::RunPitch(int n) { return std::pow(2.0f, static_cast<float>(std::clamp(n, 0, kRunSteps)) / 12.0f); }

// Level 1 and below give 1.0, level 6 gives 1.2, and from level 21 on the pitch stays at 1.8.
float AteSound::LevelPitch(int level) { return std::min(1.0f + 0.04f * static_cast<float>(std::max(level - 1, 0)), 1.8f); }

void AteSound::OnFoodEaten(FoodType type) {
    // A feeding ignored here leaves the run and its clock untouched.
    if (!on || type == FoodType::none) return;
    const float now = engine::Time::time();
    // Bites at 10.0, 10.5 and 11.1 seconds count 0, 1, 2; one at 12.0 comes 0.9 after the last and
    // starts again at 0. The far negative initial lastBite makes the first bite start a run.
    run = now - lastBite <= kRunGap ? std::min(run + 1, kRunSteps) : 0;
    lastBite = now;
    const char* name = Zelvo::Sound::kBite;
    float volume = 0.75f, pitch = RunPitch(run);
    switch (type) {
        // The square root halves the climb in semitones for the big kinds: a full run reaches
        // about 1.41 instead of 2.
        case FoodType::Slime: name = Zelvo::Sound::kEatSlime, volume = 1.0f, pitch = std::sqrt(pitch); break;
        case FoodType::Car: name = Zelvo::Sound::kEatCar, volume = 0.9f, pitch = std::sqrt(pitch); break;
        case FoodType::Building: name = Zelvo::Sound::kEatBuilding, volume = 1.0f, pitch = std::sqrt(pitch); break;
        default: break;
    }
    speaker->PlayOneShot(engine::AudioClips::Find(name), volume, pitch);
}

void AteSound::OnLevelUp() {
    if (!on) return;
    speaker->PlayOneShot(engine::AudioClips::Find(kLevelUpClip), 1.0f, LevelPitch(slime->Level));
}

void AteSound::UpdateVolume() {
    // Loses 2 per second, so full volume is gone after 0.5 seconds; the clamp stops it at zero.
    audioSource->volume = engine::Mathf::Clamp01(audioSource->volume - 2.0f * engine::Time::deltaTime());
}

}  // namespace Zelvo::Avatar
