#pragma once
// Multiplies the currency the player earns in a round (only some avatars carry it).
#include <cstdint>

#include "engine/data/Fields.h"
#include "game/avatar/AvatarComponent.h"

namespace Zelvo::Avatar {

class CurrencyCoefficient : public AvatarComponent {
public:
    int32_t Coefficient = 3;

    void OnInitialized() override {}

    static void Describe(engine::FieldSet<CurrencyCoefficient>& f) {
        f.Field("Coefficient", &CurrencyCoefficient::Coefficient);
    }
};

}  // namespace Zelvo::Avatar
