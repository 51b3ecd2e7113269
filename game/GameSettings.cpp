/*
 * Alternates battles between the two cities by the profile's last level and requests scene loads.
 */
#include "game/GameSettings.h"

#include "engine/core/Engine.h"
#include "game/profile/Persistent.h"

int32_t GameLevel::Select() { return Persistent::PlayerData().lastLoadedLevel == 1 ? 2 : 1; }

void GameLevel::LoadLevel(int32_t sceneID) { engine::SceneManager::LoadScene(static_cast<int>(sceneID)); }
