/*
 * Runs a two-phase timer that flips between open and closed eyes and swaps the shared material at
 * each flip. Start shows the initial state and draws the first duration from the open range, even
 * if the eyes begin closed.
 */
#include "game/avatar/effects/Eyes.h"

#include <stdexcept>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/render/Renderer.h"

GLOOPOLIS_COMPONENT(Zelvo::Avatar::Eyes, "Eyes");

namespace Zelvo::Avatar {

void Eyes::Describe(engine::FieldSet<Eyes>& f) {
    f.Field("eyasMesh", &Eyes::eyasMesh).Required();
    f.Field("open", &Eyes::open);
    f.Field("close", &Eyes::close);
    f.Field("openEaesMinMaxTime", &Eyes::openEaesMinMaxTime);
    f.Field("opened", &Eyes::opened);
}

void Eyes::Show() {
    eyasMesh->SetSharedMaterial(opened ? open : close);
}

void Eyes::Start() {
    Show();
    timer = engine::Random::Range(openEaesMinMaxTime.x, openEaesMinMaxTime.y);
}

void Eyes::Update() {
    timer -= engine::Time::deltaTime();
    if (timer > 0) return;
    opened = !opened;
    Show();
    // The timer is set afresh and overrun is dropped: at 0.02 left, a 0.05 second frame closes the
    // eyes for a full 0.1.
    timer = opened ? engine::Random::Range(openEaesMinMaxTime.x, openEaesMinMaxTime.y) : 0.1f;
}

}  // namespace Zelvo::Avatar
