#pragma once
// The way back from a battle: loads the menu scene by name, replacing the current scene (at the
// end of the frame).
#include "engine/core/Engine.h"

namespace Zelvo {

class MainMenuScene {
public:
    static constexpr const char* sceneName = "MainMenu";
    static void Load() { engine::SceneManager::LoadScene(sceneName); }
};

}  // namespace Zelvo
