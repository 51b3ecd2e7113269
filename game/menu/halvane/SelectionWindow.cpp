/*
 * Runs a window with two answers, each button carrying an action supplied by the caller. Init
 * connects the buttons once, and Prepare sets the texts and actions before each use. A click takes
 * its action out, clears both, runs it and then calls Close. Either button can also be dimmed and
 * disabled.
 */
#include "game/menu/halvane/SelectionWindow.h"

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

GLOOPOLIS_COMPONENT(Halvane::UI::SelectionWindow, "SelectionWindow");

namespace Halvane::UI {

namespace {
constexpr float kInactiveAlpha = 0.3f;
}

void SelectionWindow::Describe(engine::FieldSet<SelectionWindow>& f) { DescribeSelection(f); }

void SelectionWindow::Init() {
    // A second Init would otherwise add the handlers again and make one press call them twice.
    if (initialized) return;
    initialized = true;
    okButton->onClick.Add(this, &SelectionWindow::OnOkClicked);
    refuseButton->onClick.Add(this, &SelectionWindow::OnRefuseClicked);
}

void SelectionWindow::Prepare(std::function<void()> okClicked, std::function<void()> refuseClicked,
                              const std::string& contentText, const std::string& topicText,
                              const std::string& okText, const std::string& refuseTExt) {
    // The shorter overload sets everything but the topic, so calling it directly leaves the topic
    // text of the previous use in place.
    Prepare(std::move(okClicked), std::move(refuseClicked), contentText, okText, refuseTExt);
    topic->text = topicText;
}

void SelectionWindow::Prepare(std::function<void()> okClicked, std::function<void()> refuseClicked,
                              const std::string& contentText, const std::string& okText,
                              const std::string& refuseText) {
    OkClicked = std::move(okClicked);
    RefuseClicked = std::move(refuseClicked);
    content->text = contentText;
    ok->text = okText;
    refuse->text = refuseText;
}

// One answer per opening: both actions are dropped before the chosen one runs, so a second
// press (or the other button) during the closing transition cannot answer again.
void SelectionWindow::OnOkClicked() {
    // The action runs from a local variable, so it can call Prepare itself without destroying the
    // function being executed.
    std::function<void()> action = std::move(OkClicked);
    // A moved-from std::function is in an unspecified state, so it is emptied explicitly.
    OkClicked = nullptr;
    RefuseClicked = nullptr;
    // An empty action is allowed: the button then just closes the window.
    if (action) action();
    Close();
}

void SelectionWindow::OnRefuseClicked() {
    std::function<void()> action = std::move(RefuseClicked);
    OkClicked = nullptr;
    RefuseClicked = nullptr;
    if (action) action();
    Close();
}

void SelectionWindow::ButtonActive(engine::Button* button, bool active) {
    if (!button) throw std::logic_error("SelectionWindow: button is not set");
    auto* group = button->GetComponent<engine::CanvasGroup>();
    // Added on first use and found again by later calls, so a button gets a single group.
    if (!group) group = button->gameObject().AddComponent<engine::CanvasGroup>();
    // An inactive button stays visible at 0.3 alpha; the group fades its children, such as the
    // caption, along with it.
    group->SetAlpha(active ? 1.0f : kInactiveAlpha);
    button->interactable = active;
}

void SelectionWindow::OkButtonActive(bool active) { ButtonActive(okButton, active); }
void SelectionWindow::RefuseButtonActive(bool active) { ButtonActive(refuseButton, active); }

}  // namespace Halvane::UI
