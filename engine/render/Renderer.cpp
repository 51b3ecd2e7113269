/*
 * Holds the materials of a renderer and answers for its bounds and content. Each slot in mats has
 * a flag in ownCopy, 0 for a shared material and 1 for the renderer's own, and the two vectors
 * must keep the same length. While enabled, a renderer takes its bounds from its RenderWorld
 * entry; otherwise it computes them on the spot.
 */
#include "engine/render/Renderer.h"
#include "engine/data/Fields.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/RenderWorld.h"

GLOOPOLIS_COMPONENT(engine::MeshRenderer, "MeshRenderer");
GLOOPOLIS_COMPONENT(engine::SkinnedMeshRenderer, "SkinnedMeshRenderer");

namespace engine {

namespace {
// Gives sharedMaterial() something lasting to refer to when there are no slots.
const std::shared_ptr<Material> kNoMaterial;
}  // namespace

// Summing absolute matrix terms gives the axis-aligned box round the turned one. A 90 degree turn
// about y takes extents (1, 2, 3) to (3, 2, 1).
Bounds TransformBounds(const Bounds& local, const Matrix4x4& m) {
    Bounds out;
    out.center = m.MultiplyPoint3x4(local.center);
    const Vector3& e = local.extents;
    for (int row = 0; row < 3; ++row)
        out.extents[row] = std::fabs(m(row, 0)) * e.x + std::fabs(m(row, 1)) * e.y + std::fabs(m(row, 2)) * e.z;
    return out;
}

Renderer::~Renderer() {
    if (world) world->Remove(this);
}

const std::shared_ptr<Material>& Renderer::sharedMaterial() const { return mats.empty() ? kNoMaterial : mats[0]; }

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    if (mats.empty()) {
        mats.push_back(std::move(m));
        ownCopy.push_back(0);
    } else {
        mats[0] = std::move(m);
        // Clearing the flag makes the next material() call clone the new material instead of
        // handing out the shared one.
        ownCopy[0] = 0;
    }
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> list) {
    mats = std::move(list);
    ownCopy.assign(mats.size(), 0);
}

void Renderer::AssignSharedMaterials(const std::vector<std::shared_ptr<Material>>& list) {
    mats.assign(list.begin(), list.end());
    ownCopy.assign(mats.size(), 0);
}

// An empty renderer gains one slot; otherwise the number of slots stays the same.
void Renderer::FillSharedMaterials(const std::shared_ptr<Material>& m) {
    if (mats.empty()) {
        SetSharedMaterial(m);
        return;
    }
    std::fill(mats.begin(), mats.end(), m);
    std::fill(ownCopy.begin(), ownCopy.end(), 0);
}

void Renderer::SetMaterial(std::shared_ptr<Material> m) {
    SetSharedMaterial(std::move(m));
    // SetSharedMaterial guarantees that slot 0 exists and marks it shared, so this has to come
    // after it.
    ownCopy[0] = 1;
}

const std::shared_ptr<Material>& Renderer::material() {
    if (mats.empty() || !mats[0]) {
        Debug::LogWarning("Renderer on '" + gameObject().Path() + "' has no material; it gets a default one");
        SetMaterial(std::make_shared<Material>());
        return mats[0];
    }
    // The first call swaps in a clone, so edits do not reach other renderers using the same
    // material; later calls return that clone.
    if (!ownCopy[0]) {
        mats[0] = mats[0]->Clone();
        ownCopy[0] = 1;
    }
    return mats[0];
}

// Fills null slots without a warning and, unlike material(), leaves an empty list empty.
const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
    for (size_t i = 0; i < mats.size(); ++i) {
        if (!mats[i]) {
            mats[i] = std::make_shared<Material>();
            ownCopy[i] = 1;
        } else if (!ownCopy[i]) {
            mats[i] = mats[i]->Clone();
            ownCopy[i] = 1;
        }
    }
    return mats;
}

Bounds Renderer::bounds() const {
    Bounds b;
    if (world) {
        // Uses the same cached box as the visibility pass and may refresh it.
        if (world->RefreshEntry(static_cast<size_t>(worldIndex), b)) return b;
    } else if (kind == Kind::Particles) {
        if (particleContent) return particleBounds;
    } else if (const std::shared_ptr<const Mesh>* slot = MeshSlot(); slot && *slot) {
        return TransformBounds((*slot)->bounds, transform().localToWorldMatrix());
    }
    // With nothing to draw, the result is a box of zero size at the object's position.
    return Bounds(transform().position(), Vector3::zero());
}

bool Renderer::HasContent() const {
    Bounds b;
    if (world) return world->RefreshEntry(static_cast<size_t>(worldIndex), b);
    if (kind == Kind::Particles) return particleContent;
    const std::shared_ptr<const Mesh>* slot = MeshSlot();
    return slot && *slot;
}

void Renderer::OnEnable() { Engine::Current().Service<RenderWorld>().Add(this); }

void Renderer::OnDisable() {
    if (world) world->Remove(this);
}

// Returns the address of the filter's pointer, not the mesh, so a mesh swapped later is noticed
// without another lookup. It is valid only while the filter lives.
const std::shared_ptr<const Mesh>* MeshRenderer::MeshSlot() const {
    MeshFilter* f = GetComponent<MeshFilter>();
    return f ? &f->mesh : nullptr;
}

const Mesh* MeshRenderer::mesh() const {
    const std::shared_ptr<const Mesh>* slot = MeshSlot();
    return slot ? slot->get() : nullptr;
}

void SkinnedMeshRenderer::Describe(FieldSet<SkinnedMeshRenderer>& f) {
    DescribeRenderer(f);
    f.Custom("mesh", [](SkinnedMeshRenderer& r, const Json& j, const ReadContext& c) { r.sharedMesh = ReadMesh(j, c); });
}

}  // namespace engine

// ---- field descriptions

void engine::MeshRenderer::Describe(engine::FieldSet<MeshRenderer>& f) { DescribeRenderer(f); }

namespace engine {

// Read fills an existing value, so this starts from a null pointer.
std::shared_ptr<Material> Renderer::FieldReadMaterial(const Json& j, const ReadContext& c) {
    std::shared_ptr<Material> m;
    FieldIO<std::shared_ptr<Material>>::Read(j, m, c);
    return m;
}

std::vector<std::shared_ptr<Material>> Renderer::FieldReadMaterials(const Json& j, const ReadContext& c) {
    std::vector<std::shared_ptr<Material>> list;
    FieldIO<std::vector<std::shared_ptr<Material>>>::Read(j, list, c);
    return list;
}

}  // namespace engine
