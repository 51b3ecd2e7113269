#include "game/avatar/sound/MoveSound.h"

#include <stdexcept>

#include "engine/audio/AudioData.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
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
    // The source plays one squelch per hop as a one-shot; its own clip stays the same sound.
    audioSource->clip = sound;
    audioSource->loop = false;
    audioSource->Stop();
    audioSource->volume = 0;
    audioSource->maxDistance = (slime->Size ? slime->Size->Value : 0.0f) + addedSoundDistance;
    // Its samples are made now rather than at the first hop.
    if (auto* audio = engine::Engine::Current().FindService<engine::AudioSystem>()) audio->Prepare(sound);
}

void MoveSound::TurnOn() {
    if (active) return;
    active = true;
    lastDegree = slime->Move ? slime->Move->degree : 0.0f;
    slime->OnUpdate.Add(this, &MoveSound::UpdateVolume);
}

void MoveSound::TurnOff() {
    if (!active) return;
    active = false;
    audioSource->volume = 0;
    audioSource->Stop();
    slime->OnUpdate.Remove(this, &MoveSound::UpdateVolume);
}

void MoveSound::UpdateVolume() {
    const Zelvo::Avatar::Move* move = slime->Move;
    const float speed = move ? move->NormalizeSpeed : 0.0f;
    audioSource->volume = speed;
    if (!move) return;
    // The phase wraps from just under 360 to just over 0 at the bottom of the hop.
    const bool landed = move->degree < lastDegree;
    lastDegree = move->degree;
    if (!landed || speed < kQuietSpeed || !sound || !audioSource->enabled()) return;
    ++hops;
    const float size = slime->Size ? slime->Size->Value : 1.0f;
    // Lower for bigger slimes, and every other hop a little higher, so steps do not drone.
    const float pitch = engine::Mathf::Clamp(1.15f - 0.03f * size, 0.7f, 1.15f) * (hops % 2 ? 1.0f : 1.06f);
    audioSource->PlayOneShot(sound, kHopLevel, pitch);
}

void MoveSound::UpdateSourceDistance(float) {
    audioSource->maxDistance = (slime->Size ? slime->Size->TargetSize : 0.0f) + addedSoundDistance;
}

}  // namespace Zelvo::Avatar
