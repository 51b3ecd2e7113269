#pragma once
// The menu's side of a headless run with --autopilot: it presses the menu's buttons through the
// pointer as a player would (a press in one frame, the release in the next), one at a time:
// accepts the consent screen, answers the rating window (later), closes the no-connection window,
// leaves the avatars screen (taking a progress-event avatar when it is offered), and presses
// play once the main screen takes presses and the curtain is open.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"

class EntryPointMain;
namespace engine {
class Selectable;
}

namespace harness::menu {

class MenuAutopilot {
public:
    struct Press {
        std::string window;  // "consent", "rating", "noConnection", "avatars", "main"
        std::string button;
        double atSeconds;    // unscaled time of the run
    };

    explicit MenuAutopilot(engine::Engine& engine) : engine(engine) {}

    // This frame's pointer (the engine's input feeder while the menu is loaded).
    void Feed(engine::InputState& state, uint64_t frame);

    const std::vector<Press>& Presses() const { return presses; }
    // Forgets what it found (a new menu scene was loaded).
    void Reset();

private:
    bool TryPress(engine::InputState& state, const engine::Selectable* target, const char* window, const char* button);
    engine::Engine& engine;
    engine::Ref<EntryPointMain> entry;
    uint64_t nextLookup = 0;
    bool pressing = false;
    engine::Vector2 at;
    // A window that was answered is given time to close before anything else is pressed.
    uint64_t quietUntilFrame = 0;
    std::vector<Press> presses;
};

}  // namespace harness::menu
