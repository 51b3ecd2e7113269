/*
 * Computes a percentage bonus by turning the rate into an integer once and doing the rest in 64
 * bits, and describes the component's one field.
 */
#include "game/avatar/CurrencyCoefficient.h"

#include <cmath>
#include <limits>

#include "engine/data/ComponentRegistry.h"

GLOOPOLIS_COMPONENT(Zelvo::Avatar::CurrencyCoefficient, "CurrencyCoefficient");

namespace Zelvo::Avatar {

int32_t CurrencyCoefficient::WithBonus(int32_t base, int32_t steps, float step) {
    // The bonus in whole hundredths of a percent, so 0.05f (5.0000001 %) counts as 5 %.
    const int64_t bonus = steps > 0 ? std::llround(static_cast<double>(steps) * static_cast<double>(step) * 10000.0) : 0;
    const int64_t scaled = static_cast<int64_t>(base) * (10000 + bonus);
    // Division truncates toward zero, so the half takes the sign of the amount: 10 plus 5 % is
    // 105000, then 110000, giving 11.
    const int64_t half = scaled >= 0 ? 5000 : -5000;
    const int64_t paid = (scaled + half) / 10000;
    // Clamp before the cast, which would otherwise change an out-of-range value.
    if (paid > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (paid < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(paid);
}

}  // namespace Zelvo::Avatar

// ---- field descriptions

void Zelvo::Avatar::CurrencyCoefficient::Describe(engine::FieldSet<CurrencyCoefficient>& f) {
    f.Field("Coefficient", &CurrencyCoefficient::Coefficient);
}
