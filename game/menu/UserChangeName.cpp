/*
 * Shows the stored nickname and lets the player edit it on the on-screen keyboard. Init fills the
 * label and hooks the button, and a tap makes EnterName open the keyboard. From then on Update
 * polls that keyboard until its status ends the edit, and a finished text goes to OnNameChanged,
 * which writes it to the label and the profile.
 */
#include "game/menu/UserChangeName.h"

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/device/TouchScreenKeyboard.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/profile/Persistent.h"

GLOOPOLIS_COMPONENT(Zelvo::MainUI::UserChangeName, "UserChangeName");

namespace Zelvo::MainUI {

using engine::TouchScreenKeyboard;

void UserChangeName::Describe(engine::FieldSet<UserChangeName>& f) {
    f.Field("nameButton", &UserChangeName::nameButton);
    f.Field("nameText", &UserChangeName::nameText);
}

void UserChangeName::Init() {
    if (!nameButton || !nameText)
        throw std::logic_error("UserChangeName '" + gameObject().Path() + "': nameButton and nameText must be set");
    nameText->text = Persistent::PlayerData().nickname.value_or("");
    // Init can run again to refresh the label; the flag keeps the click handler from being added
    // twice.
    if (wired) return;
    wired = true;
    nameButton->onClick.Add(this, &UserChangeName::EnterName);
}

void UserChangeName::EnterName() {
    keyboard = TouchScreenKeyboard::Open(Persistent::PlayerData().nickname.value_or(""),
                                         engine::TouchScreenKeyboardType::ASCIICapable, false, false, false, false,
                                         placeholder, maxLength);
}

std::string UserChangeName::ValidateName(std::string_view text) {
    std::string out;
    for (char c : text)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += c;
    return out;
}

void UserChangeName::Update() {
    if (!keyboard) return;
    const std::string valid = ValidateName(keyboard->text());
    // Written back only when a character was dropped: "Jo-e 7" turns into "Joe7" in the keyboard
    // itself, which the cases below read again.
    if (valid != keyboard->text()) keyboard->SetText(valid);
    switch (keyboard->status()) {
        case TouchScreenKeyboard::Status::Visible: nameText->text = keyboard->text(); break;
        case TouchScreenKeyboard::Status::LostFocus:
            // While visible the label followed the typing, so the stored name has to be put back.
            nameText->text = Persistent::PlayerData().nickname.value_or("");
            keyboard.reset();
            break;
        case TouchScreenKeyboard::Status::Done: {
            // The text is copied first because the reset gives up the keyboard it is read from.
            const std::string typed = keyboard->text();
            keyboard.reset();
            OnNameChanged(typed);
            break;
        }
        case TouchScreenKeyboard::Status::Canceled: keyboard.reset(); break;
    }
}

void UserChangeName::OnNameChanged(const std::string& nickname) {
    if (nickname.size() <= 1) return;
    nameText->text = nickname;
    Persistent::PlayerData().nickname = nickname;
    Persistent::Save();
}

}  // namespace Zelvo::MainUI
