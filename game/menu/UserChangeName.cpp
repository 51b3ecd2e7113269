#include "game/menu/UserChangeName.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/device/TouchScreenKeyboard.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/profile/Persistent.h"

GLOOPOLIS_COMPONENT(Zelvo::MainUI::UserChangeName, "UserChangeName");

namespace Zelvo::MainUI {

using engine::TouchScreenKeyboard;

void UserChangeName::Describe(engine::FieldSet<UserChangeName>& f) {
    f.Field("nameButton", &UserChangeName::nameButton).Required();
    f.Field("nameText", &UserChangeName::nameText).Required();
    f.Field("selectionColor", &UserChangeName::selectionColor);
    f.Field("caretBlink", &UserChangeName::caretBlink);
}

void UserChangeName::Init() {
    nameText->text = Persistent::PlayerData().nickname.value_or("");
    if (wired) return;
    wired = true;
    nameButton->onClick.Add(this, &UserChangeName::EnterName);
}

void UserChangeName::EnterName() {
    oldName = Persistent::PlayerData().nickname.value_or("");
    keyboard = TouchScreenKeyboard::Open(oldName, engine::TouchScreenKeyboardType::ASCIICapable, false, false, false,
                                         false, placeholder, maxLength);
    oldNameSelected = !oldName.empty();
    // A name at the limit would leave no room for the key that replaces it: one more until then.
    if (oldNameSelected && static_cast<int>(oldName.size()) >= maxLength) keyboard->SetCharacterLimit(maxLength + 1);
    caretClock = 0;
    ShowTyping();
}

void UserChangeName::ShowTyping() {
    if (!keyboard) return;
    const bool caretOn = caretBlink <= 0 || std::fmod(caretClock, 2 * caretBlink) < caretBlink;
    std::string shown = keyboard->text();
    if (oldNameSelected && !shown.empty())
        shown = "<color=" + selectionColor.ToHex() + ">" + shown + "</color>";
    // The caret keeps its place when off, so the name does not jump sideways as it blinks.
    shown += caretOn ? std::string(caret) : "<color=#00000000>" + std::string(caret) + "</color>";
    nameText->text = shown;
}

std::string UserChangeName::ValidateName(std::string_view text) {
    std::string out;
    for (char c : text)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += c;
    return out;
}

void UserChangeName::Update() {
    if (!keyboard) return;
    if (oldNameSelected && keyboard->text() != oldName) {
        // The first key replaces the selected name: what was typed after it stays, a Backspace
        // (the name cut short) leaves the box empty; a text put in whole is kept.
        const std::string& now = keyboard->text();
        if (now.size() > oldName.size() && now.starts_with(oldName)) keyboard->SetText(now.substr(oldName.size()));
        else if (now.size() < oldName.size() && oldName.starts_with(now)) keyboard->SetText("");
        oldNameSelected = false;
        keyboard->SetCharacterLimit(maxLength);
    }
    const std::string valid = ValidateName(keyboard->text());
    if (valid != keyboard->text()) keyboard->SetText(valid);
    switch (keyboard->status()) {
        case TouchScreenKeyboard::Status::Visible:
            caretClock += engine::Time::unscaledDeltaTime();
            ShowTyping();
            break;
        case TouchScreenKeyboard::Status::LostFocus:
            nameText->text = Persistent::PlayerData().nickname.value_or("");
            keyboard.reset();
            break;
        case TouchScreenKeyboard::Status::Done: {
            const std::string typed = keyboard->text();
            keyboard.reset();
            nameText->text = Persistent::PlayerData().nickname.value_or("");  // a name too short keeps this
            OnNameChanged(typed);
            break;
        }
        case TouchScreenKeyboard::Status::Canceled:
            nameText->text = keyboard->text();  // what was typed stays shown (not stored), without the caret
            keyboard.reset();
            break;
    }
}

void UserChangeName::OnNameChanged(const std::string& nickname) {
    if (nickname.size() <= 1) return;
    nameText->text = nickname;
    Persistent::PlayerData().nickname = nickname;
    Persistent::Save();
}

}  // namespace Zelvo::MainUI
