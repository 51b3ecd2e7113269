#pragma once
// Holds the mesh an object is drawn with (and, on the walkable layer, walked on).
//
// Data form of "mesh" (MeshFilter, SkinnedMeshRenderer):
//   "box" | "sphere" | "cylinder" | "capsule" | "plane"         a shared primitive, default size
//   {"primitive": "box", "size": [x, y, z]}                       shared primitives with parameters:
//   {"primitive": "sphere", "radius": 0.5, "segments": 16, "rings": 12}
//   {"primitive": "cylinder" | "capsule", "radius": 0.5, "height": 2, "segments": 16, "rings": 12}
//   {"primitive": "plane", "size": [x, z], "subdivisions": 1}
//   {"vertices": [x, y, z, ...] or [[x, y, z], ...], "indices": [i, ...],
//    "normals": (like vertices, optional: computed when absent), "uv": [u, v, ...] (optional)}
// Primitives are shared by every object that asks for the same one; prefer the unit box and
// the object's scale over a box per size.
#include <memory>

#include "engine/core/Component.h"
#include "engine/data/FieldsFwd.h"
#include "engine/render/Mesh.h"

namespace engine {

// Reads the data form above. Throws DataError naming ctx's file and path.
std::shared_ptr<const Mesh> ReadMesh(const Json& j, const ReadContext& ctx);

class MeshFilter : public Component {
public:
    // Treated as immutable while assigned: give it a new mesh rather than editing this one.
    std::shared_ptr<const Mesh> mesh;

    void OnDestroy() override;

    static void Describe(FieldSet<MeshFilter>& f);
};

}  // namespace engine
