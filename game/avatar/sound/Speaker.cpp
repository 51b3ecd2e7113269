/*
 * Keeps a slime's sound emitter going apart from the slime's own object tree: the slime's OnUpdate
 * moves it and Ate widens its one-shot range. Update polls the slime's state, removes the emitter
 * once the slime is destroyed, and mutes or unmutes the looping sources when audibility changes.
 * OnInitialized has to run before the first Update.
 */
#include "game/avatar/sound/Speaker.h"

#include <algorithm>
#include <stdexcept>

#include "engine/audio/AudioSource.h"
#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "game/avatar/Size.h"
#include "game/avatar/Slime.h"

GLOOPOLIS_COMPONENT(Zelvo::Avatar::Speaker, "Speaker");

namespace Zelvo::Avatar {

void Speaker::Describe(engine::FieldSet<Speaker>& f) {
    f.Field("oneShotSource", &Speaker::oneShotSource).Required();
    f.Field("addedSoundDistance", &Speaker::addedSoundDistance);
}

void Speaker::OnInitialized() {
    // Update takes a set slime with an empty owner as destroyed, so this reference must be filled
    // before it runs.
    owner = slime;
    slime->Ate.Add(this, &Speaker::UpdateSourceDistance);
    slime->OnUpdate.Add(this, &Speaker::Follow);
    transform().SetParent(nullptr, true);
    // A slime of size 3 with the default 5 added is heard up to 8; without a Size the range is 5.
    oneShotSource->maxDistance = (slime->Size ? slime->Size->Value : 0.0f) + addedSoundDistance;
}

engine::AudioSource* Speaker::GetSeparateSource() {
    engine::AudioSource* source = gameObject().AddComponent<engine::AudioSource>();
    separateSource.push_back(source);
    return source;
}

void Speaker::DiscardSeparateSource(engine::AudioSource* audioSource) {
    auto it = std::find(separateSource.begin(), separateSource.end(), audioSource);
    if (it == separateSource.end()) return;
    // Leaves the list before it is destroyed, so Update never mutes a dead source.
    separateSource.erase(it);
    engine::Destroy(audioSource);
}

void Speaker::PlayOneShot(const engine::AudioClipPtr& clip, float volumeScale, float pitch) {
    oneShotSource->PlayOneShot(clip, volumeScale, pitch);
}

void Speaker::Follow() { transform().SetPosition(slime->position()); }

void Speaker::UpdateSourceDistance(float) {
    oneShotSource->maxDistance = (slime->Size ? slime->Size->TargetSize : 0.0f) + addedSoundDistance;
}

void Speaker::Update() {
    // Detached from the slime's tree, the speaker would outlive a destroyed slime.
    if (slime && !owner) {
        engine::Destroy(&gameObject());
        return;
    }
    const Slime* s = owner.get();
    const bool audible = s && s->active && !s->IsDead() && !ended && engine::Time::timeScale() > 0;
    if (audible == loopsAudible) return;
    loopsAudible = audible;
    for (engine::AudioSource* source : separateSource) source->mute = !audible;
}

}  // namespace Zelvo::Avatar
