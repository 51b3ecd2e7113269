/*
 * Drives the menu as a small state machine that is run once a frame. Feed first finishes a click
 * under way, then waits out the pause after it, then finds the menu's entry object, and finally
 * looks at the windows in order of precedence and presses at most one button. TryPress does the
 * pressing for all of them and logs each press with its time. Nothing remembers which window comes
 * next: that is read from the scene every time, so windows may show up in any order.
 */
#include "harness/menu/MenuAutopilot.h"

#include "engine/core/Core.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "game/battle/LoadScreen.h"
#include "game/menu/EntryPointMain.h"
#include "game/menu/GDPRScreen.h"
#include "game/menu/MainScreen.h"
#include "game/menu/MainUI.h"
#include "game/menu/NoConectionWindow.h"
#include "game/menu/PlayButtons.h"
#include "game/menu/RateUs.h"
#include "game/menu/avatars/AvatarScreenButtons.h"
#include "game/menu/avatars/AvatarsScreen.h"

namespace harness::menu {

namespace {
// Frames left after a press for the window it answered to start closing.
constexpr uint64_t kSettleFrames = 6;

bool Shown(const engine::Component* c) { return c && c->gameObject().activeInHierarchy(); }
bool Ready(const engine::Selectable* s) { return s && s->gameObject().activeInHierarchy() && s->IsInteractable(); }
}  // namespace

// The log of presses is kept on purpose: RunMenuLoop remembers an index into it across scene
// loads.
void MenuAutopilot::Reset() {
    entry.reset();
    nextLookup = 0;
    pressing = false;
    quietUntilFrame = 0;
}

// Returns true when it has used this frame's pointer, for a press or for letting go of an older
// one, and false with the input untouched when the button cannot be pressed, so the caller may try
// another.
bool MenuAutopilot::TryPress(engine::InputState& state, const engine::Selectable* target, const char* window,
                             const char* button) {
    if (!Ready(target)) return false;
    // A pointer still down from before is only released now; the press, and its log entry, follow
    // in a later call.
    if (state.pointerHeld) {
        state.SetPointer(false, state.pointerPosition);
        return true;
    }
    engine.Service<engine::EventSystem>().UpdateLayout();
    at = target->ClickPoint();
    state.SetPointer(true, at);
    pressing = true;
    quietUntilFrame = engine.time.frameCount + kSettleFrames;
    presses.push_back({window, button, engine.time.unscaledTime});
    return true;
}

void MenuAutopilot::Feed(engine::InputState& state, uint64_t) {
    // Has to come before the pause check: after a press at frame 100 the release is due at 101,
    // while new presses wait until 106.
    if (pressing) {
        state.SetPointer(false, at);
        pressing = false;
        return;
    }
    if (engine.time.frameCount < quietUntilFrame) return;
    if (!entry && engine.time.frameCount >= nextLookup) {
        entry = engine::FindObjectOfType<EntryPointMain>();
        // A failed search of the scene is not repeated for 30 frames.
        nextLookup = engine.time.frameCount + 30;
    }
    EntryPointMain* menu = entry.get();
    if (!menu) return;

    if (GDPRScreen* consent = menu->ConsentScreen()) {
        TryPress(state, consent->acceptButton, "consent", "accept");
        // Returns whether or not the button could be pressed: while the consent screen exists,
        // nothing else is tried. The windows below follow the same rule, so play is reached only
        // when none of them is shown.
        return;
    }
    if (!menu->InitCompleted() || !menu->mainUI) return;
    if (menu->loadScreen && Shown(menu->loadScreen) && menu->loadScreen->Fading()) return;
    MainUI& ui = *menu->mainUI;
    Zelvo::MainUI::MainScreen* screen = ui.mainScreen;
    if (screen && Shown(screen->rateUs)) {
        TryPress(state, screen->rateUs->close, "rating", "close");
        return;
    }
    if (Shown(ui.noConectionWindow)) {
        TryPress(state, ui.noConectionWindow->ok, "noConnection", "ok");
        return;
    }
    if (Shown(ui.avatarScreen)) {
        Zelvo::MainUI::AvatarsScreen& avatars = *ui.avatarScreen;
        // Exit is pressed only if the ad button is absent or not ready; a true result means the
        // frame is spent.
        if (avatars.progressWatchAdButton && TryPress(state, avatars.progressWatchAdButton->button, "avatars", "watchAd"))
            return;
        TryPress(state, avatars.exitButton, "avatars", "exit");
        return;
    }
    if (screen && Shown(screen) && screen->playButtons) TryPress(state, screen->playButtons->play, "main", "play");
}

}  // namespace harness::menu
