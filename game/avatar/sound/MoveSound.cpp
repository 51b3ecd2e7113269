/*
 * Drives a looping source of its own, obtained from the slime's Speaker. OnInitialized leaves it
 * stopped and mute, TurnOn starts it and subscribes the per-frame volume update, and TurnOff
 * undoes both. OnInitialized has to run first, since the other methods use the source it stores.
 */
#include "game/avatar/sound/MoveSound.h"

#include <stdexcept>

#include "engine/audio/AudioData.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "game/avatar/Move.h"
#include "game/avatar/Size.h"
#include "game/avatar/Slime.h"
#include "game/avatar/sound/Speaker.h"

GLOOPOLIS_COMPONENT(Zelvo::Avatar::MoveSound, "MoveSound");

namespace Zelvo::Avatar {

void MoveSound::Describe(engine::FieldSet<MoveSound>& f) {
    f.Field("sound", &MoveSound::sound);
    f.Field("addedSoundDistance", &MoveSound::addedSoundDistance);
}

void MoveSound::OnInitialized() {
    soundSource = slime->GetAvatarComponent<Speaker>();
    if (!soundSource) throw std::logic_error("MoveSound on '" + gameObject().Path() + "': the slime has no Speaker");
    audioSource = soundSource->GetSeparateSource();
    slime->Ate.Add(this, &MoveSound::UpdateSourceDistance);
    audioSource->clip = sound;
    audioSource->loop = true;
    audioSource->Stop();
    audioSource->volume = 0;
    // The start uses the current Value, later feedings TargetSize. A size of 2 with the default 5
    // gives a range of 7.
    audioSource->maxDistance = (slime->Size ? slime->Size->Value : 0.0f) + addedSoundDistance;
}

void MoveSound::TurnOn() {
    // A repeated call neither starts the clip nor subscribes UpdateVolume a second time.
    if (active) return;
    active = true;
    audioSource->Play();
    slime->OnUpdate.Add(this, &MoveSound::UpdateVolume);
}

void MoveSound::TurnOff() {
    if (!active) return;
    active = false;
    audioSource->volume = 0;
    audioSource->Stop();
    slime->OnUpdate.Remove(this, &MoveSound::UpdateVolume);
}

// Without a Move the loop keeps playing at volume 0.
void MoveSound::UpdateVolume() { audioSource->volume = slime->Move ? slime->Move->NormalizeSpeed : 0.0f; }

void MoveSound::UpdateSourceDistance(float) {
    audioSource->maxDistance = (slime->Size ? slime->Size->TargetSize : 0.0f) + addedSoundDistance;
}

}  // namespace Zelvo::Avatar
