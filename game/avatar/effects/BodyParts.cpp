/*
 * Moves the objects beside a slime's body so that they stay attached while the body squashes and
 * leans. At initialisation each suitable sibling's rest pose and anchor are stored in the root's
 * space. Each late update then reads the deformation from the body's mesh and material, carries
 * the anchors through it and writes new poses. Poses are computed from the stored rest values,
 * never from the previous frame, so errors can't build up.
 */
#include "game/avatar/effects/BodyParts.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Core.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "game/avatar/Slime.h"
#include "game/avatar/effects/Crown.h"

GLOOPOLIS_COMPONENT(Zelvo::Avatar::BodyParts, "BodyParts");

namespace Zelvo::Avatar {

using engine::Quaternion;
using engine::Vector3;

namespace {
const int kShiftId = engine::Material::PropertyToID("_Shift");
const int kFlattenId = engine::Material::PropertyToID("_Flatten");

// The lower limit keeps a flat or empty mesh from causing a division by zero where heights are
// normalised.
float Height(const JellyDeform& d) { return std::max(d.yMax - d.yMin, 1e-4f); }
// Gives 1 at flatten 0.5, 0.75 at 1 and 1.25 at 0. Values outside 0..1 are clamped, so the factor
// is never zero or negative.
float SquashY(const JellyDeform& d) { return 1.0f - 0.5f * std::clamp(d.flatten - 0.5f, -0.5f, 0.5f); }
// Shortens a long lean but keeps its direction: at height 1, a lean of length 0.9 becomes 0.6.
Vector3 ClampedLean(const JellyDeform& d) {
    const float most = 0.6f * Height(d), length = d.lean.magnitude();
    return length > most ? d.lean * (most / length) : d.lean;
}
}  // namespace

Vector3 JellyDeform::Squash() const {
    // The width grows by the inverse root of the height factor, so the product of the three scales
    // stays 1. At flatten 1, that is 1.155 × 0.75 × 1.155.
    const float sy = SquashY(*this), sxz = 1.0f / std::sqrt(sy);
    return Vector3(sxz, sy, sxz);
}

Vector3 JellyDeform::Point(const Vector3& p) const {
    const float t = std::clamp((p.y - yMin) / Height(*this), 0.0f, 1.0f);
    const Vector3 s = Squash();
    const Vector3 squashed(p.x * s.x, yMin + (p.y - yMin) * s.y, p.z * s.z);
    // Squaring t bends the body instead of shearing it: a point at half height takes a quarter of
    // the lean.
    return squashed + ClampedLean(*this) * (t * t);
}

Quaternion JellyDeform::Tilt(const Vector3& p) const {
    const float h = Height(*this);
    const float t = std::clamp((p.y - yMin) / h, 0.0f, 1.0f);
    // The derivative of the lean with height (2t / h) against the squashed height.
    const Vector3 up = Vector3(0, SquashY(*this), 0) + ClampedLean(*this) * (2.0f * t / h);
    return Quaternion::FromToRotation(Vector3::up(), up.normalized());
}

void BodyParts::OnInitialized() {
    bodyRenderer = GetComponent<engine::Renderer>();
    // Clearing first keeps a second initialisation from listing every part twice.
    parts.clear();
    engine::Transform* root = transform().parent();
    if (!root) return;
    for (int i = 0; i < root->childCount(); ++i) {
        engine::Transform* child = root->GetChild(i);
        if (child == &transform()) continue;
        engine::GameObject& o = child->gameObject();
        if (o.GetComponent<Crown>()) continue;  // rides on the wobble point itself
        // Physics (a magnet's reach) never follows the picture.
        if (!o.GetComponentsInChildren<engine::Collider>(true).empty()) continue;
        const auto drawn = o.GetComponentsInChildren<engine::MeshRenderer>(true);
        if (drawn.empty()) continue;
        Vector3 anchor = Vector3::zero();
        // Averages the renderers' origins, not their mesh bounds, in the root's space.
        for (const engine::MeshRenderer* r : drawn) anchor += root->InverseTransformPoint(r->transform().position());
        anchor = anchor / static_cast<float>(drawn.size());
        parts.push_back({child, child->localPosition(), child->localRotation(), child->localScale(), anchor});
    }
}

JellyDeform BodyParts::Current() const {
    JellyDeform d;
    // Without a mesh or the material properties, the struct's defaults stay in place, so the body
    // counts as unsquashed and spans -0.5 to 0.5.
    if (auto* filter = GetComponent<engine::MeshFilter>(); filter && filter->mesh) {
        d.yMin = filter->mesh->bounds.min().y;
        d.yMax = filter->mesh->bounds.max().y;
    }
    if (engine::Renderer* r = bodyRenderer.get()) {
        const engine::Material* m = r->material().get();
        if (m && m->HasProperty(kFlattenId)) d.flatten = m->GetFloat(kFlattenId);
        if (m && m->HasProperty(kShiftId)) {
            const engine::Vector4 v = m->GetVector(kShiftId);
            d.lean = Vector3(v.x, v.y, v.z);
        }
    }
    return d;
}

Vector3 BodyParts::TopShift() const {
    const JellyDeform d = Current();
    const Vector3 top(0, d.yMax, 0);
    // The difference of two points needs only the body's scale to reach the root's space; its
    // position cancels out.
    return Vector3::Scale(d.Point(top) - top, transform().localScale());
}

void BodyParts::LateUpdate() {
    if (slime) Follow();
}

void BodyParts::Follow() {
    const JellyDeform d = Current();
    const Vector3 bodyAt = transform().localPosition();
    const Vector3 bodyScale = transform().localScale();
    const Vector3 squash = d.Squash();
    for (const Part& part : parts) {
        engine::Transform* t = part.transform.get();
        // The reference reads null once a part has been destroyed, so its entry is passed over.
        if (!t) continue;
        // The part's anchor in the body mesh's space, and where the jelly takes it; the part is
        // squashed and tilted about its anchor.
        const Vector3 rest(
            (part.anchor.x - bodyAt.x) / bodyScale.x, (part.anchor.y - bodyAt.y) / bodyScale.y,
            (part.anchor.z - bodyAt.z) / bodyScale.z);
        // With the body at y 0.5, scale 2 and default bounds, an anchor at y 1.5 rests at 0.5 in
        // the mesh, its top. At flatten 1 without lean that point drops to 0.25, so the anchor
        // lands at y 1.0.
        const Vector3 anchor = bodyAt + Vector3::Scale(d.Point(rest), bodyScale);
        const Quaternion tilt = d.Tilt(rest);
        // The part's offset from its anchor is squashed before it is tilted, because the squash
        // acts along the upright axes.
        t->SetLocalPosition(anchor + tilt * Vector3::Scale(squash, part.position - part.anchor));
        t->SetLocalRotation(tilt * part.rotation);
        t->SetLocalScale(Vector3::Scale(part.scale, squash));
    }
}

}  // namespace Zelvo::Avatar

// ---- field descriptions

void Zelvo::Avatar::BodyParts::Describe(engine::FieldSet<BodyParts>&) {}
