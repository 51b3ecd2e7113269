#pragma once
// The player's name on the main screen; a tap opens the on-screen keyboard. Only ASCII letters
// and digits are kept while typing (at most 12); a finished name of two or more characters is
// stored in the profile, anything shorter keeps the old one.
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/data/Fields.h"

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

    // ---- state
    std::shared_ptr<engine::TouchScreenKeyboard> keyboard;

    void Init();
    void EnterName();
    void OnNameChanged(const std::string& nickname);
    // The ASCII letters and digits of `text`, in order.
    static std::string ValidateName(std::string_view text);

    void Update() override;
    static void Describe(engine::FieldSet<UserChangeName>& f);

private:
    bool wired = false;
};

}  // namespace Zelvo::MainUI
