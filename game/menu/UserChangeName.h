#pragma once
// The player's name on the main screen; a tap opens the on-screen keyboard. Only ASCII letters
// and digits are kept while typing (at most 12); a finished name of two or more characters is
// stored in the profile, anything shorter keeps the old one.
//
// While the keyboard is open the box shows a blinking caret, and the old name starts selected:
// the first letter typed replaces it, a Backspace clears it, Done keeps it.
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Color.h"

namespace engine {
class Button;
class Text;
class TouchScreenKeyboard;
}  // namespace engine

namespace Zelvo::MainUI {

class UserChangeName : public engine::Component {
public:
    static constexpr int maxLength = 12;
    static constexpr const char* placeholder = "Allow only A-z, 0-9";

    // ---- scene data
    engine::Button* nameButton = nullptr;
    engine::Text* nameText = nullptr;
    engine::Color selectionColor{0.49f, 0.77f, 1.0f, 1.0f};  // the selected old name
    float caretBlink = 0.5f;                                 // seconds on, then off

    static constexpr const char* caret = "|";

    // ---- state
    std::shared_ptr<engine::TouchScreenKeyboard> keyboard;
    bool oldNameSelected = false;  // the keyboard holds the old name, to be replaced

    void Init();
    void EnterName();
    void OnNameChanged(const std::string& nickname);
    // The ASCII letters and digits of `text`, in order.
    static std::string ValidateName(std::string_view text);

    void Update() override;
    static void Describe(engine::FieldSet<UserChangeName>& f);

private:
    // The box while typing: the text (the selection colour while it is the old name) and the
    // caret in its on phase.
    void ShowTyping();
    bool wired = false;
    std::string oldName;
    float caretClock = 0;
};

}  // namespace Zelvo::MainUI
