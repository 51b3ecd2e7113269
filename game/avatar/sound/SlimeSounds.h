#pragma once
// The game's synthesised sounds (no recorded audio): a squelchy movement loop, a gulp loop for
// eating, three different death splats, a level-up pop and a button click. They are registered
// by name in the engine's clip library, as recipes made on first use, so scene data and
// templates can name them. Registration also runs at start-up from a static initialiser of this
// file, so the data validator sees the names; calling it again is harmless.
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace Zelvo::Avatar {

inline constexpr const char* kMoveClip = "slime_move";
inline constexpr const char* kGulpClip = "slime_gulp";
inline constexpr const char* kSplatClips[] = {"slime_splat_1", "slime_splat_2", "slime_splat_3"};
inline constexpr const char* kLevelUpClip = "level_up";
inline constexpr const char* kClickClip = "button_click";

// Registers every clip below in engine::AudioClips (replacing clips of the same names).
void RegisterSlimeSounds();
// The names RegisterSlimeSounds registers.
std::vector<std::string> SlimeSoundNames();
// Makes one of those clips now; throws std::invalid_argument for another name.
engine::AudioClipPtr SynthesiseSlimeSound(const std::string& name);

}  // namespace Zelvo::Avatar
