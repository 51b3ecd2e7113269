#pragma once
// Renderers: what is drawn (a mesh, or particles), with which materials, where (world bounds),
// and whether some camera drew it in the last frame (isVisible).
//
// Materials: sharedMaterial is the material as authored, usually shared with other objects.
// material() returns this renderer's own copy, made on first use after the shared one was set
// (changing it touches this object only); SetMaterial gives the renderer a material to keep as
// its own. Data: "material": NAME or {...}, or "materials": [...] (see Material.h).
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/data/FieldsFwd.h"
#include "engine/math/Bounds.h"
#include "engine/math/Matrix4x4.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class RenderWorld;

class Renderer : public Component {
public:
    ~Renderer() override;

    // ---- materials
    // The first material, or null.
    const std::shared_ptr<Material>& sharedMaterial() const;
    void SetSharedMaterial(std::shared_ptr<Material> m);
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return mats; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> list);
    // The same, copied into the renderer's own lists (no allocation once they are big enough:
    // for swapping materials back and forth every frame).
    void AssignSharedMaterials(const std::vector<std::shared_ptr<Material>>& list);
    // Every slot (at least one) shows `m`, keeping the number of slots.
    void FillSharedMaterials(const std::shared_ptr<Material>& m);
    // This renderer's own copy of the first material, made on first use. A renderer without
    // any material gets a fresh default one (and a warning naming the object).
    const std::shared_ptr<Material>& material();
    // Own copies of every material.
    const std::vector<std::shared_ptr<Material>>& materials();
    // Puts m in the first slot as this renderer's own (material() returns it without copying).
    void SetMaterial(std::shared_ptr<Material> m);

    // ---- placement and visibility
    // World-space box around what is drawn (refreshed when the transform or mesh changed).
    // Empty (zero size at the object's position) when there is nothing to draw.
    Bounds bounds() const;
    // True when there is something to draw (a mesh, or live particles).
    bool HasContent() const;
    // Drawn by some camera in the last frame's visibility pass.
    bool isVisible() const { return visible; }
    // The mesh a mesh renderer draws (null for particles, or when it has none).
    const Mesh* drawnMesh() const {
        const std::shared_ptr<const Mesh>* slot = MeshSlot();
        return slot ? slot->get() : nullptr;
    }
    bool IsParticleRenderer() const { return kind == Kind::Particles; }

    void OnEnable() override;
    void OnDisable() override;

    // Kept by the GL renderer between frames: how long this renderer has stood still (by its
    // transform's change count) and whether it is drawn merged with its still neighbours this
    // frame. Nothing else reads it; headless runs never touch it.
    struct DrawCache {
        uint64_t change = ~uint64_t(0);
        uint32_t stillFrames = 0;
        bool merged = false;
    };
    DrawCache drawCache;

    // Shared field descriptions of every renderer type.
    template <class T>
    static void DescribeRenderer(FieldSet<T>& f) {
        f.Custom("material", [](T& r, const Json& j, const ReadContext& c) {
            r.SetSharedMaterial(FieldReadMaterial(j, c));
        });
        f.Custom("materials", [](T& r, const Json& j, const ReadContext& c) {
            r.SetSharedMaterials(FieldReadMaterials(j, c));
        });
    }

protected:
    enum class Kind : uint8_t { Mesh, Particles };
    explicit Renderer(Kind k) : kind(k) {}
    // Where the drawn mesh is held (a MeshFilter's field, a renderer's own), or null.
    virtual const std::shared_ptr<const Mesh>* MeshSlot() const { return nullptr; }

private:
    friend class RenderWorld;
    friend class ParticleSystem;
    friend class MeshFilter;
    static std::shared_ptr<Material> FieldReadMaterial(const Json& j, const ReadContext& c);
    static std::vector<std::shared_ptr<Material>> FieldReadMaterials(const Json& j, const ReadContext& c);

    std::vector<std::shared_ptr<Material>> mats;
    std::vector<uint8_t> ownCopy;  // per slot: the material is this renderer's own

    // Particle renderers: kept up to date by their particle system.
    Bounds particleBounds;
    bool particleContent = false;

    bool visible = false;
    int worldIndex = -1;  // slot in RenderWorld's lists while enabled
    RenderWorld* world = nullptr;
    Kind kind;
};

// Draws the mesh of the MeshFilter on the same object.
class MeshRenderer : public Renderer {
public:
    MeshRenderer() : Renderer(Kind::Mesh) {}
    // The MeshFilter's mesh, or null.
    const Mesh* mesh() const;
    static void Describe(FieldSet<MeshRenderer>& f);

protected:
    const std::shared_ptr<const Mesh>* MeshSlot() const override;
};

// A renderer that carries its own mesh. Our characters move by their transforms, so it draws
// like a mesh renderer; game code tells a character's body renderer apart by this type.
class SkinnedMeshRenderer final : public Renderer {
public:
    SkinnedMeshRenderer() : Renderer(Kind::Mesh) {}
    std::shared_ptr<const Mesh> sharedMesh;
    const Mesh* mesh() const { return sharedMesh.get(); }
    static void Describe(FieldSet<SkinnedMeshRenderer>& f);

protected:
    const std::shared_ptr<const Mesh>* MeshSlot() const override { return &sharedMesh; }
};

// The box around `local` transformed by `m` (an affine matrix).
Bounds TransformBounds(const Bounds& local, const Matrix4x4& m);

}  // namespace engine
