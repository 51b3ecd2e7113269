#pragma once
// Base of every component of a slime (size, movement, control, effects, sounds, trigger...).
// The slime hands itself to each of them once, through Initialize, after it has set itself up;
// a component must not use `slime` before OnInitialized.
#include "engine/core/Component.h"

namespace Zelvo::Avatar {

class Slime;

class AvatarComponent : public engine::Component {
public:
    // The owning slime; none until Initialize.
    Slime* slime = nullptr;

    void Initialize(Slime& owner) {
        slime = &owner;
        OnInitialized();
    }

    virtual void OnInitialized() = 0;
};

}  // namespace Zelvo::Avatar
