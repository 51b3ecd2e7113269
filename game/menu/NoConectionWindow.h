#pragma once
// Told when a battle cannot start for want of a network connection; both buttons close it.
#include "engine/core/Event.h"
#include "engine/data/FieldsFwd.h"
#include "game/menu/halvane/TransitionalWindow.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace Zelvo::MainUI {

class NoConectionWindow : public Halvane::UI::TransitionalWindow {
public:
    engine::Button* ok = nullptr;
    engine::Button* close = nullptr;
    engine::Text* title = nullptr;
    engine::Text* content = nullptr;

    engine::Event<> CloseClicked;

    void Init();
    // Raises CloseClicked, then closes the window.
    void OnCloseClick();

    static void Describe(engine::FieldSet<NoConectionWindow>& f);

private:
    bool wired = false;
};

}  // namespace Zelvo::MainUI
