/*
 * Computes a squash for standing and one for full speed from the same hop value, then blends them
 * by an eased speed and writes the result to the body material.
 */
#include "game/avatar/effects/FlatAnim.h"

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/render/Renderer.h"
#include "game/avatar/Move.h"
#include "game/avatar/Size.h"
#include "game/avatar/Slime.h"

GLOOPOLIS_COMPONENT(Zelvo::Avatar::FlatAnim, "FlatAnim");

namespace Zelvo::Avatar {

namespace {
const int kFlattenId = engine::Material::PropertyToID("_Flatten");
}

void FlatAnim::Describe(engine::FieldSet<FlatAnim>& f) { f.Field("amplitude", &FlatAnim::amplitude); }

void FlatAnim::OnInitialized() {
    bodyRenderer = GetComponent<engine::Renderer>();
    if (!bodyRenderer) {
        const engine::Transform* parent = transform().parent();
        engine::Debug::LogError("Put FlatAnim component with renderer.    " +
                                (parent ? parent->gameObject().name : std::string()));
    }
    // TileAnim dereferences Move unchecked, so it is subscribed only when there is one.
    if (slime->Move) slime->OnUpdate.Add(this, &FlatAnim::TileAnim);
}

void FlatAnim::TileAnim() {
    const Zelvo::Avatar::Move& move = *slime->Move;
    float r = 1;
    // A zero MaxValue would divide by zero, so r then stays 1. At full size r is 0.25: with Tile 1
    // and amplitude y 1, high falls from 1 to 0.625.
    if (const Zelvo::Avatar::Size* size = slime->Size; size && size->MaxValue != 0)
        r = 1.0f - 0.75f * size->Value / size->MaxValue;
    const float low = 0.5f + (move.Tile - 0.5f) * amplitude.x * r;
    const float high = 0.5f + (move.Tile - 0.5f) * amplitude.y * r;
    // Covers 8% of the gap in a 0.02 second frame; the clamp prevents overshoot in frames longer
    // than 0.25 seconds.
    flatten += (move.NormalizeSpeed - flatten) * engine::Mathf::Clamp01(4.0f * engine::Time::deltaTime());
    if (engine::Renderer* body = bodyRenderer.get())
        body->material()->SetFloat(kFlattenId, low + (high - low) * engine::Mathf::Clamp01(flatten));
}

}  // namespace Zelvo::Avatar
