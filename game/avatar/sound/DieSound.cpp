/*
 * Plays one clip from a list through the slime's Speaker at each death, stepping through the list
 * in order and wrapping at its end. Set-up finds the Speaker, subscribes to the death event and
 * has the clips prepared if there is an audio service.
 */
#include "game/avatar/sound/DieSound.h"

#include <stdexcept>

#include "engine/audio/AudioData.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "game/avatar/Slime.h"
#include "game/avatar/sound/Speaker.h"

GLOOPOLIS_COMPONENT(Zelvo::Avatar::DieSound, "DieSound");

namespace Zelvo::Avatar {

void DieSound::Describe(engine::FieldSet<DieSound>& f) { f.Field("sounds", &DieSound::sounds); }

void DieSound::OnInitialized() {
    speaker = slime->GetAvatarComponent<Speaker>();
    if (!speaker) throw std::logic_error("DieSound on '" + gameObject().Path() + "': the slime has no Speaker");
    slime->Died.Add(this, &DieSound::OnDie);
    // The splats' samples are made now rather than at the first death.
    if (auto* audio = engine::Engine::Current().FindService<engine::AudioSystem>())
        for (const engine::AudioClipPtr& clip : sounds) audio->Prepare(clip);
}

void DieSound::OnDie(Slime&) {
    if (sounds.empty()) return;
    // The index and the list are both public, so the index is brought into range before it is
    // used.
    if (currentIndex < 0 || currentIndex >= static_cast<int32_t>(sounds.size())) currentIndex = 0;
    speaker->PlayOneShot(sounds[static_cast<size_t>(currentIndex)]);
    currentIndex += 1;
    // With three clips the deaths play 0, 1, 2, then 0 again.
    if (currentIndex >= static_cast<int32_t>(sounds.size())) currentIndex = 0;
}

}  // namespace Zelvo::Avatar
