#pragma once
// Which layers collide, from the "collisions" block of data/layers.json:
//
//     "collisions": { "ignore": [["Slime", "Ground"], ["Traffic", "Traffic"]] }
//
// Every pair of layers collides unless it is listed. Names are the layer names of the same
// document's "layers" block. Layers that do not collide produce neither contacts nor triggers.
#include <array>
#include <cstdint>
#include <string>

#include "engine/data/FieldsFwd.h"

namespace engine::physics {

class LayerMatrix {
public:
    LayerMatrix() { rows.fill(~0u); }

    bool Collides(int a, int b) const { return (rows[Index(a)] >> Index(b)) & 1u; }
    // Bit l is set when layer `layer` collides with layer l.
    uint32_t Row(int layer) const { return rows[Index(layer)]; }
    void Set(int a, int b, bool collide);

    // Reads the document's "collisions" block (none: everything collides). Throws DataError.
    static LayerMatrix Parse(const Json& document, const std::string& file);
    // data/layers.json under the resource root; an unreadable or wrong file is logged and
    // everything collides.
    static LayerMatrix LoadDefault();

private:
    static unsigned Index(int layer) { return static_cast<unsigned>(layer) & 31u; }
    std::array<uint32_t, 32> rows;
};

}  // namespace engine::physics
