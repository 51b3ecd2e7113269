#pragma once
// The currency balance display of the main screen and the avatars screen. Each update after the
// first floats the change of the balance up from the number as a small text ("+500", "-200",
// "0"), when the display is visible and set to do so.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/data/FieldsFwd.h"

namespace engine {
class Text;
}

namespace Zelvo::MainUI {

class Currency : public engine::Component {
public:
    // Rise of a floating text, in the parent's units, over one second.
    static constexpr float flyRise = 100.0f;

    // ---- scene data
    bool WithFlyingText = true;
    engine::Text* value = nullptr;

    // ---- state
    bool IsFirstUpadate = true;
    int32_t currentValue = -1;
    std::vector<engine::Text*> flyings;

    // Shows the profile's balance; floats the change since the last update (not on the first).
    void UpdateValue();
    void Active(bool active);

    void OnEnable() override;
    static void Describe(engine::FieldSet<Currency>& f);

private:
    engine::Routine FlyValue(int count);
};

}  // namespace Zelvo::MainUI
