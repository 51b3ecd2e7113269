#pragma once
// Short device pulses while the player's avatar eats. The battle keeper adds it to the player's
// avatar when the vibration setting is on, then calls Init().
//
// Init() is a template over the avatar type so this utility needs no avatar header; the default
// is the game's slime (the caller includes game/avatar/Slime.h), tests may follow a stand-in
// with the same three events.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace Zelvo::Avatar {
class Slime;  // the avatar entity
}

class Vibration : public engine::Component {
public:
    static constexpr int pulseMilliseconds = 10;

    // Finds the avatar on the same object and follows its Ate (Play), Died (Cansel) and
    // Activated events. Does nothing without an avatar.
    template <class SlimeT = Zelvo::Avatar::Slime>
    void Init() {
        SlimeT* found = this->GetComponent<SlimeT>();
        slime = found;
        if (!found) return;
        found->Ate.Add(this, [this](float power) { Play(power); });
        found->Died.Add(this, [this](auto&&...) { Cansel(); });
        found->Activated.Add(this, [this](bool active) { Activated(active); });
    }

    // One pulse while vibrating is on; the power is not used.
    void Play(float power);
    // true turns pulses on; false turns them off and stops a running pulse.
    void Activated(bool active);
    // Stops a running pulse (the avatar died).
    void Cansel();
    template <class SlimeT>
    void Cansel(const SlimeT&) {
        Cansel();
    }

    bool vibrate() const { return vibrating; }
    engine::Component* Avatar() const { return slime.get(); }

private:
    engine::Ref<engine::Component> slime;
    bool vibrating = false;
};
