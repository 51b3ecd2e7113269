/*
 * Fills in the no-connection message and sends both buttons to one close handler. Init may be
 * repeated: the texts are set again, the buttons are wired once.
 */
#include "game/menu/NoConectionWindow.h"

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/common/Loc.h"

GLOOPOLIS_COMPONENT(Zelvo::MainUI::NoConectionWindow, "NoConectionWindow");

namespace Zelvo::MainUI {

void NoConectionWindow::Describe(engine::FieldSet<NoConectionWindow>& f) {
    DescribeTransitional(f);
    f.Field("ok", &NoConectionWindow::ok).Required();
    f.Field("close", &NoConectionWindow::close).Required();
    f.Field("title", &NoConectionWindow::title).Required();
    f.Field("content", &NoConectionWindow::content).Required();
}

void NoConectionWindow::Init() {
    title->text = Loc::Text("OH");
    content->text = Loc::Text("NO_CONECT");
    if (wired) return;
    wired = true;
    ok->onClick.Add(this, &NoConectionWindow::OnCloseClick);
    close->onClick.Add(this, &NoConectionWindow::OnCloseClick);
}

void NoConectionWindow::OnCloseClick() {
    // The event goes out while this window is still open; MainUI's subscriber shows the main
    // screen in response, so that screen is already coming up when this one closes.
    CloseClicked.Raise();
    Close();
}

}  // namespace Zelvo::MainUI
