#pragma once
// A bot's personality: three weights from which it rolls a wish whenever it has to decide what
// to do next. The wish ranges are laid end to end in the order anger, hunger, curiosity (a zero
// weight adds no range); a roll outside every range (the exact total, or all weights zero) is
// Hunger.
#include <cstdint>
#include <vector>

#include "engine/data/FieldsFwd.h"

namespace Zelvo::Avatar::AI {

class AIBehavior {
public:
    enum class Type : int32_t { Angree = 0, Hunger = 1, Curiosity = 2 };

    struct BehaviorRange {
        float Min = 0;
        float Max = 0;
        AIBehavior::Type Type = AIBehavior::Type::Hunger;

        bool InRange(float value) const { return Min <= value && value < Max; }
    };

    // ---- authored weights
    float angree = 1;        // wish to hunt slimes
    float hunger = 2;        // wish to eat food
    float curiosity = 0.5f;  // wish to visit the player

    float Angree() const { return angree; }
    float Hunger() const { return hunger; }
    float Curiosity() const { return curiosity; }
    float MaxValue() const { return angree + hunger + curiosity; }

    // Rolls a uniform value in [0, MaxValue] (both ends) and returns its wish.
    Type GetWishBehavior();
    // The wish for a given roll.
    Type GetWishBehavior(float value);

    // Built on first use from the weights as they are then.
    const std::vector<BehaviorRange>& behaviorRanges();

    static void Describe(engine::FieldSet<AIBehavior>& f);

private:
    std::vector<BehaviorRange> ranges;
    bool rangesBuilt = false;
};

const char* TypeName(AIBehavior::Type type);

}  // namespace Zelvo::Avatar::AI
