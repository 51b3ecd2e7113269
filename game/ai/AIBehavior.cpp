/*
 * Turns a personality's three weights into a weighted random choice of wish. The first lookup lays
 * the weights end to end as ranges and caches them; later rolls only draw a number up to the total
 * and find its range. Weights changed after that move the total but not the ranges.
 */
#include "game/ai/AIBehavior.h"
#include "engine/data/Fields.h"

#include "engine/core/Random.h"

namespace Zelvo::Avatar::AI {

void AIBehavior::Describe(engine::FieldSet<AIBehavior>& f) {
    f.Field("angree", &AIBehavior::angree);
    f.Field("hunger", &AIBehavior::hunger);
    f.Field("curiosity", &AIBehavior::curiosity);
}

const std::vector<AIBehavior::BehaviorRange>& AIBehavior::behaviorRanges() {
    if (!rangesBuilt) {
        ranges.clear();
        float start = 0;
        const std::pair<float, Type> weights[] = {
            {angree, Type::Angree}, {hunger, Type::Hunger}, {curiosity, Type::Curiosity}};
        for (const auto& [w, type] : weights) {
            if (w == 0.0f) continue;
            // The default weights 1, 2 and 0.5 give [0, 1) Angree, [1, 3) Hunger and [3, 3.5)
            // Curiosity, so a roll of exactly 1 is Hunger.
            ranges.push_back(BehaviorRange{start, start + w, type});
            start += w;
        }
        rangesBuilt = true;
    }
    return ranges;
}

AIBehavior::Type AIBehavior::GetWishBehavior() { return GetWishBehavior(engine::Random::Range(0.0f, MaxValue())); }

AIBehavior::Type AIBehavior::GetWishBehavior(float value) {
    for (const BehaviorRange& r : behaviorRanges())
        if (r.InRange(value)) return r.Type;
    return Type::Hunger;
}

const char* TypeName(AIBehavior::Type type) {
    switch (type) {
        case AIBehavior::Type::Angree: return "Angree";
        case AIBehavior::Type::Hunger: return "Hunger";
        case AIBehavior::Type::Curiosity: return "Curiosity";
    }
    return "?";
}

}  // namespace Zelvo::Avatar::AI
