#pragma once
// A slime's sound emitter. At initialisation it leaves the slime's tree (it becomes a top-level
// object) so it stays active when the slime dies and the death sound plays where the slime was;
// while the slime is active it follows the body. It holds one source for one-shots and hands out
// extra sources for looping sounds. Every range is the slime's size plus addedSoundDistance.
// The speaker goes away with its slime. The looping sources fall silent (muted, playheads
// running) whenever the slime stops playing: paused by an offer window (disabled, time scale
// 0), dead, or at the end of the round; they sound again when it is enabled.
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Ref.h"
#include "engine/data/FieldsFwd.h"
#include "game/avatar/AvatarComponent.h"

namespace engine {
class AudioSource;
}

namespace Zelvo::Avatar {

class Speaker : public AvatarComponent {
public:
    // Scene data: a source on the speaker's object.
    engine::AudioSource* oneShotSource = nullptr;
    // Sources added at run time for the looping sounds.
    std::vector<engine::AudioSource*> separateSource;
    float addedSoundDistance = 5;

    void OnInitialized() override;
    // A new source on the speaker's object, recorded.
    engine::AudioSource* GetSeparateSource();
    // Removes and destroys a recorded source; others are ignored.
    void DiscardSeparateSource(engine::AudioSource* audioSource);
    void PlayOneShot(const engine::AudioClipPtr& clip, float volumeScale = 1, float pitch = 1);
    // The round is over for this slime: its loops stay silent from now on.
    void EndGame() { ended = true; }
    // Whether the looping sources are heard now.
    bool LoopsAudible() const { return loopsAudible; }
    // Every frame while the slime is active: stand where the body is.
    void Follow();
    // After every feeding: the one-shot range grows to the new size.
    void UpdateSourceDistance(float value);

    void Update() override;

    static void Describe(engine::FieldSet<Speaker>& f);

private:
    engine::Ref<Slime> owner;
    bool ended = false;
    bool loopsAudible = true;
};

}  // namespace Zelvo::Avatar
