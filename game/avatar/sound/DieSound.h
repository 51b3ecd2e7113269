#pragma once
// The death splat: each death of the slime plays its next clip once, in rotation, from the
// speaker (which stays where the slime died).
#include <cstdint>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/data/FieldsFwd.h"
#include "game/avatar/AvatarComponent.h"

namespace Zelvo::Avatar {

class Speaker;

class DieSound : public AvatarComponent {
public:
    std::vector<engine::AudioClipPtr> sounds;
    Speaker* speaker = nullptr;
    int32_t currentIndex = 0;

    // Throws std::logic_error when the slime has no Speaker.
    void OnInitialized() override;
    // Plays sounds[currentIndex] and moves on to the next clip (a list without clips is silent).
    void OnDie(Slime& dead);

    static void Describe(engine::FieldSet<DieSound>& f);
};

}  // namespace Zelvo::Avatar
