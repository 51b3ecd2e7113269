#pragma once
// Holds the mesh an object is drawn with (and, on the walkable layer, walked on).
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshFilter : public Component {
public:
    std::shared_ptr<const Mesh> mesh;
};

}  // namespace engine
