/*
 * Controls eating sound by volume alone: a looping clip on its own source stays silent until the
 * slime eats, jumps to full volume and fades out again.
 */
#include "game/avatar/sound/AteSound.h"

#include <stdexcept>

#include "engine/audio/AudioData.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "game/avatar/Size.h"
#include "game/avatar/Slime.h"
#include "game/avatar/sound/Speaker.h"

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
    // Starts at zero so that TurnOn begins a silent loop; OnEat raises the volume but does not
    // start playback.
    audioSource->volume = 0;
    audioSource->Stop();
    slime->Ate.Add(this, &AteSound::OnEat);
    slime->OnUpdate.Add(this, &AteSound::UpdateVolume);
    audioSource->maxDistance = (size ? size->Value : 0.0f) + addedSoundDistance;
}

void AteSound::TurnOn() { audioSource->Play(); }

void AteSound::TurnOff() { audioSource->Stop(); }

void AteSound::OnEat(float) {
    // Hearing distance grows with the slime, using TargetSize here where initialization used
    // Value; without a Size it is just addedSoundDistance.
    audioSource->maxDistance = (size ? size->TargetSize : 0.0f) + addedSoundDistance;
    audioSource->volume = 1;
}

void AteSound::UpdateVolume() {
    // Fades from 1 to 0 in half a second unless another meal resets it; the clamp stops the volume
    // from going negative.
    audioSource->volume = engine::Mathf::Clamp01(audioSource->volume - 2.0f * engine::Time::deltaTime());
}

}  // namespace Zelvo::Avatar
