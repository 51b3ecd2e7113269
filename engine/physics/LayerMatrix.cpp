/*
 * Keeps a 32 by 32 table of bits saying which layers collide and fills it from layers.json. The
 * table starts with all bits set, and Parse clears the bits of the pairs on the ignore list. Parse
 * throws on malformed input; LoadDefault catches that, logs it and falls back to a full table,
 * while the registered validator lets the error through.
 */
#include "engine/physics/LayerMatrix.h"
#include "engine/data/Fields.h"

#include <map>

#include "engine/core/Debug.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"

namespace engine::physics {

// Both rows are written to keep the table symmetric, so callers can read the row of either layer.
// Set(3, 5, false) clears bit 5 of row 3 and bit 3 of row 5; with a == b both writes hit the same
// bit.
void LayerMatrix::Set(int a, int b, bool collide) {
    uint32_t bitA = 1u << Index(a), bitB = 1u << Index(b);
    if (collide) {
        rows[Index(a)] |= bitB;
        rows[Index(b)] |= bitA;
    } else {
        rows[Index(a)] &= ~bitB;
        rows[Index(b)] &= ~bitA;
    }
}

LayerMatrix LayerMatrix::Parse(const Json& document, const std::string& file) {
    LayerMatrix m;
    ReadContext ctx{file, "", nullptr};
    auto block = document.find("collisions");
    if (block == document.end()) return m;
    if (!block->is_object()) ctx.At("collisions").Fail("expected an object with an \"ignore\" list");
    for (auto it = block->begin(); it != block->end(); ++it)
        if (it.key() != "ignore")
            ctx.At("collisions").At(it.key()).Fail("unknown key (only \"ignore\" is allowed)");
    auto ignore = block->find("ignore");
    if (ignore == block->end()) return m;
    ReadContext list = ctx.At("collisions").At("ignore");
    if (!ignore->is_array()) list.Fail("expected an array of [layer, layer] pairs");

    // The names are those of this document's own "layers" block.
    std::map<std::string, int> names;
    // Entries that are not integers are skipped here, so naming one in the ignore list fails below
    // as an unknown layer.
    if (auto layers = document.find("layers"); layers != document.end() && layers->is_object())
        for (auto l = layers->begin(); l != layers->end(); ++l)
            if (l->is_number_integer()) names[l.key()] = l->get<int>();

    for (size_t i = 0; i < ignore->size(); ++i) {
        const Json& pair = (*ignore)[i];
        ReadContext at = list.At(i);
        if (!pair.is_array() || pair.size() != 2) at.Fail("expected a pair of layer names [\"A\", \"B\"]");
        int layer[2];
        for (size_t k = 0; k < 2; ++k) {
            if (!pair[k].is_string()) at.At(k).Fail(std::string("expected a layer name, found ") + JsonTypeName(pair[k]));
            auto found = names.find(pair[k].get<std::string>());
            // Fail has to throw here, since `found` is dereferenced right after.
            if (found == names.end())
                at.At(k).Fail("unknown layer \"" + pair[k].get<std::string>() + "\" (not in \"layers\")");
            layer[k] = found->second;
        }
        // A pair listed twice or in reverse clears the same bits again and does no harm.
        m.Set(layer[0], layer[1], false);
    }
    return m;
}

LayerMatrix LayerMatrix::LoadDefault() {
    std::string file = (Resources::Root() / "layers.json").string();
    try {
        auto doc = DataLoader::LoadDocument("layers.json", &file);
        return Parse(*doc, file);
    } catch (const DataError& e) {
        Debug::LogError(std::string(e.what()) + " (physics: every layer collides)");
    }
    // Nothing of a partly read file is kept: an error in the third pair also drops the first two.
    return LayerMatrix{};
}

namespace {
// The data check of the build reads the matrix like the game does.
const bool registered = RegisterValidator("layers", [](const std::string& file, const Json& document) {
    LayerMatrix::Parse(document, file);
});
}  // namespace

}  // namespace engine::physics
