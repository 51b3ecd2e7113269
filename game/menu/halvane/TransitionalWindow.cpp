/*
 * Runs a window's opening and closing: input is switched off, the Transition plays, and its
 * completion callback switches input on again, deactivates the object or does nothing.
 */
#include "game/menu/halvane/TransitionalWindow.h"

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/ui/CanvasGroup.h"
#include "game/menu/halvane/Transition.h"
#include "game/sound/SoundBoard.h"

GLOOPOLIS_COMPONENT(Halvane::UI::TransitionalWindow, "TransitionalWindow");

namespace Halvane::UI {

void TransitionalWindow::Describe(engine::FieldSet<TransitionalWindow>& f) { DescribeTransitional(f); }

void TransitionalWindow::Awake() {
    if (!canvasGroup) canvasGroup = GetComponent<engine::CanvasGroup>();
    if (!transition) transition = GetComponent<Halvane::Transition>();
}

void TransitionalWindow::Require() const {
    if (!canvasGroup)
        throw std::logic_error("TransitionalWindow '" + gameObject().Path() + "': canvasGroup is not set");
    if (!transition)
        throw std::logic_error("TransitionalWindow '" + gameObject().Path() + "': transition is not set");
}

bool TransitionalWindow::Interactable() const { return canvasGroup && canvasGroup->interactable; }

// Throws std::logic_error when either reference is missing, so Open and Close can use the
// transition right after this call.
void TransitionalWindow::SetInteractable(bool value) {
    Require();
    canvasGroup->interactable = value;
}

void TransitionalWindow::Open() {
    // Repeated here so that Open also works before Awake has run; references already set are kept.
    Awake();
    SetInteractable(false);
    Zelvo::Sound::SoundBoard::Cue(Zelvo::Sound::kWindowOpen);
    transition->Play([this] { OnOpened(); });
    // Activation directly follows the start of the play; only input waits for OnOpened.
    gameObject().SetActive(true);
}

void TransitionalWindow::Close() { Close(false); }

void TransitionalWindow::Close(bool ActiveOnDone) {
    Awake();
    SetInteractable(false);
    // With true the window stays active but not interactable, since neither callback that changes
    // its state is called.
    if (ActiveOnDone)
        transition->PlayReverse([] {});
    else
        transition->PlayReverse([this] { OnClosed(); });
}

void TransitionalWindow::OnOpened() { SetInteractable(true); }

void TransitionalWindow::OnClosed() { gameObject().SetActive(false); }

}  // namespace Halvane::UI
