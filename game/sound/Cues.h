#pragma once
// The game's interface and battle cues and its two music loops, all synthesised here (no
// recorded audio). Registered by name in the engine's clip library as recipes made on first use,
// from a static initialiser of this file, like the slime sounds.
//
// Every cue carries most of its energy between 1 and 4 kHz, where a phone's speaker is loud;
// the low parts (body, bass) are there for headphones and never carry a cue alone.
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace Zelvo::Sound {

// Interface
inline constexpr const char* kClick = "ui_click";
inline constexpr const char* kClickDisabled = "ui_click_disabled";
inline constexpr const char* kWindowOpen = "ui_window_open";
inline constexpr const char* kCoin = "ui_coin";
inline constexpr const char* kPurchase = "ui_purchase";
// Battle
inline constexpr const char* kCountdownTick = "battle_tick";
inline constexpr const char* kGo = "battle_go";
inline constexpr const char* kBite = "battle_bite";
inline constexpr const char* kEatSlime = "battle_eat_slime";
inline constexpr const char* kEatCar = "battle_eat_car";
inline constexpr const char* kEatBuilding = "battle_eat_building";
inline constexpr const char* kHalfTime = "battle_half_time";
inline constexpr const char* kTimeUp = "battle_time_up";
inline constexpr const char* kWin = "battle_win";
inline constexpr const char* kLoss = "battle_loss";
// Music (loops)
inline constexpr const char* kMenuMusic = "music_menu";
inline constexpr const char* kBattleMusic = "music_battle";

std::vector<std::string> CueNames();
// Makes one of those clips now; throws std::invalid_argument for another name.
engine::AudioClipPtr SynthesiseCue(const std::string& name);
// Registers every clip above in engine::AudioClips (again is harmless).
void RegisterCues();

}  // namespace Zelvo::Sound
