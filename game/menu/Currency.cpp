/*
 * Shows the profile's balance and lets each change rise from it as a short-lived text. UpdateValue
 * compares the balance with the last one shown and starts a FlyValue routine, which animates a
 * copy of the value label and then destroys it. The copies in the air are listed in flyings, so
 * that OnEnable can clear them.
 */
#include "game/menu/Currency.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/profile/Persistent.h"
#include "game/sound/SoundBoard.h"

GLOOPOLIS_COMPONENT(Zelvo::MainUI::Currency, "Currency");

namespace Zelvo::MainUI {

void Currency::Describe(engine::FieldSet<Currency>& f) {
    f.Field("WithFlyingText", &Currency::WithFlyingText);
    f.Field("value", &Currency::value).Required();
}


void Currency::UpdateValue() {
    const int32_t balance = Persistent::PlayerData().currency;
    // The first call only records the balance; otherwise the initial -1 would make a balance of
    // 500 fly as "+501".
    if (IsFirstUpadate) {
        IsFirstUpadate = false;
        currentValue = balance;
    } else if (gameObject().activeInHierarchy() && WithFlyingText) {
        if (balance > currentValue) Zelvo::Sound::SoundBoard::Cue(Zelvo::Sound::kCoin);
        // The difference is taken before currentValue is overwritten below: going from 500 to 300
        // passes -200. Only a gain plays the coin sound.
        StartRoutine(FlyValue(balance - currentValue));
    }
    currentValue = balance;
    value->text = std::to_string(balance);
}

void Currency::Active(bool active) { gameObject().SetActive(active); }

// A display that becomes visible again starts without the texts that were still in the air.
void Currency::OnEnable() {
    // A stopped routine no longer reaches its own cleanup, so its text is destroyed and the list
    // emptied here.
    StopAllRoutines();
    for (engine::Text* t : flyings)
        if (t) engine::Destroy(&t->gameObject());
    flyings.clear();
}

engine::Routine Currency::FlyValue(int count) {
    // The copy gets the same parent as the label, so its anchored position starts out in the same
    // units and place.
    engine::GameObject* copy = engine::Instantiate(value->gameObject(), value->transform().parent());
    auto* text = copy->GetComponent<engine::Text>();
    auto* rect = copy->GetComponent<engine::RectTransform>();
    if (!text || !rect) {
        engine::Destroy(copy);
        throw std::logic_error("Currency '" + gameObject().Path() + "': the value text has no Text or RectTransform");
    }
    flyings.push_back(text);
    text->text = count > 0 ? "+" + std::to_string(count) : std::to_string(count);
    const engine::Vector2 from = rect->anchoredPosition();
    const engine::Vector2 to = from + engine::Vector2(0, flyRise);
    engine::Ref<engine::RectTransform> moving(rect);
    float t = 0;
    while (true) {
        // If the copy was destroyed during the wait, the routine ends without touching text or
        // copy again.
        if (!moving) co_return;
        if (t > 1) break;
        // t is in seconds and doubles as the fraction of the way: at 0.25 the text has risen 25 of
        // the 100 units.
        moving->SetAnchoredPosition(from + (to - from) * std::min(std::max(t, 0.0f), 1.0f));
        t += engine::Time::deltaTime();
        co_await engine::NextFrame{};
    }
    flyings.erase(std::remove(flyings.begin(), flyings.end(), text), flyings.end());
    engine::Destroy(copy);
}

}  // namespace Zelvo::MainUI
