#pragma once
// Multiplies the currency the player earns in a round (only some avatars carry it), and the
// exact arithmetic of a currency bonus given in percent.
#include <cstdint>

#include "engine/data/FieldsFwd.h"
#include "game/avatar/AvatarComponent.h"

namespace Zelvo::Avatar {

class CurrencyCoefficient : public AvatarComponent {
public:
    int32_t Coefficient = 3;

    void OnInitialized() override {}

    // `base` raised by `steps` bonus steps of `step` each (0.05 = 5 %), to the nearest whole coin
    // (halves up), in exact integer arithmetic: 5 % of 400 pays 420, not 419. Negative steps
    // count as none; the result saturates at the int32 limits.
    static int32_t WithBonus(int32_t base, int32_t steps, float step);

    static void Describe(engine::FieldSet<CurrencyCoefficient>& f);
};

}  // namespace Zelvo::Avatar
