/*
 * Builds materials from JSON and stores their properties under integer ids shared by the whole
 * program. Load caches by file and Read caches inline objects by where they were authored; both
 * build through FromJson, which reports errors with their place in the data. Cached materials are
 * handed out shared, so setting a property on one shows in every holder; Clone gives a separate
 * copy.
 */
#include "engine/render/Material.h"
#include "engine/data/Fields.h"

#include <filesystem>
#include <map>
#include <unordered_map>

#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"

namespace engine {

namespace {

// is_transparent, here and in std::equal_to<>, lets find take a string_view without building a
// std::string for each lookup.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// An id is the index of its name in `names`, so both containers must grow together and entries
// must not be removed or reordered.
struct PropertyNames {
    std::unordered_map<std::string, int, NameHash, std::equal_to<>> ids;
    std::vector<std::string> names;
};

PropertyNames& Names() {
    // Built on the first call, so it is ready even for static initialisers such as kColorId's.
    static PropertyNames n;
    return n;
}

// Keyed by the file that LoadDocument reports, not by the name asked for.
std::map<std::string, std::shared_ptr<Material>>& NamedCache() {
    static std::map<std::string, std::shared_ptr<Material>> cache;
    return cache;
}

std::map<std::string, std::shared_ptr<Material>>& InlineCache() {
    static std::map<std::string, std::shared_ptr<Material>> cache;
    return cache;
}

int ReadRenderQueue(const Json& j, const ReadContext& c) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if (s == "Geometry") return RenderQueue::Geometry;
        if (s == "AlphaTest") return RenderQueue::AlphaTest;
        if (s == "Transparent") return RenderQueue::Transparent;
        // Fail throws, so an unknown name never reaches the number check below.
        c.Fail("unknown render queue '" + s + "' (one of: Geometry, AlphaTest, Transparent, or a number 0 to 5000)");
    }
    int q = 0;
    FieldIO<int>::Read(j, q, c);
    if (q < 0 || q > 5000) c.Fail("a render queue is 0 to 5000, found " + std::to_string(q));
    return q;
}

// The JSON type alone picks the property kind; a boolean, null or object ends in the error.
void ReadProperty(Material& m, const std::string& name, const Json& j, const ReadContext& c) {
    if (name.empty()) c.Fail("a property needs a name");
    if (j.is_number()) {
        float f = 0;
        FieldIO<float>::Read(j, f, c);
        m.SetFloat(name, f);
    } else if (j.is_string()) {
        Color col;
        FieldIO<Color>::Read(j, col, c);
        m.SetColor(name, col);
    } else if (j.is_array()) {
        if (j.size() < 2 || j.size() > 4)
            c.Fail("a vector property has 2 to 4 numbers, found " + std::to_string(j.size()));
        Vector4 v;
        for (size_t i = 0; i < j.size(); ++i) v[static_cast<int>(i)] = ReadFloatAt(j, i, c);
        m.SetVector(name, v);
    } else {
        c.Fail(std::string("a property is a number, a vector [x, y, z, w] or a colour \"#rrggbb\", found ") +
               JsonTypeName(j));
    }
}

// Material names stay inside data/materials: no absolute paths, no "..", no empty parts.
bool SafeMaterialName(const std::string& name) {
    // A backslash is refused everywhere because only some platforms treat it as a separator.
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
    std::filesystem::path p(name);
    if (p.is_absolute() || p.has_root_name()) return false;
    // "slimes/food" passes and "a/../b" does not. The empty part catches a trailing slash, as in
    // "food/".
    for (const auto& part : p)
        if (part == ".." || part == "." || part.empty()) return false;
    return true;
}

// Registered during static initialisation. The parsed material is dropped, since only the error
// counts, and calling FromJson directly keeps it out of the caches.
const bool validatorRegistered = RegisterValidator("materials/", [](const std::string& file, const Json& doc) {
    Material::FromJson(doc, ReadContext{file, "", nullptr});
});

}  // namespace

const int Material::kColorId = Material::PropertyToID("_Color");

// Ids follow the order of first use, so they hold for one run only and must not be saved. Asking
// for an unknown name adds it, even from a getter or HasProperty.
int Material::PropertyToID(std::string_view propertyName) {
    PropertyNames& n = Names();
    auto it = n.ids.find(propertyName);
    if (it != n.ids.end()) return it->second;
    int id = static_cast<int>(n.names.size());
    n.names.emplace_back(propertyName);
    n.ids.emplace(std::string(propertyName), id);
    return id;
}

// An id out of range gives an empty string. The reference holds only until a new name is interned,
// as that can move the strings.
const std::string& Material::IDToName(int id) {
    static const std::string none;
    const PropertyNames& n = Names();
    return id >= 0 && static_cast<size_t>(id) < n.names.size() ? n.names[static_cast<size_t>(id)] : none;
}

// The pointer is good only until the next property is added, which may move the vector's storage.
const Material::Property* Material::Find(int id) const {
    for (const Property& p : properties)
        if (p.id == id) return &p;
    return nullptr;
}

void Material::Set(int id, MaterialPropertyKind kind, const Vector4& value) {
    // Counts writes, not differences: setting an equal value also raises it.
    ++version;
    for (Property& p : properties)
        if (p.id == id) {
            // The kind is replaced too, so a float set again as a colour becomes a colour.
            p.kind = kind;
            p.value = value;
            return;
        }
    properties.push_back(Property{id, kind, value});
}

float Material::GetFloat(int id) const {
    const Property* p = Find(id);
    // The kind is not checked: on a colour this reads the red component.
    return p ? p->value.x : 0.0f;
}

Vector4 Material::GetVector(int id) const {
    const Property* p = Find(id);
    return p ? p->value : Vector4::zero();
}

std::shared_ptr<Material> Material::Clone() const {
    auto copy = std::make_shared<Material>(*this);
    copy->name = name + " (Instance)";
    // The count restarts, so equal versions mean equal contents only when compared for the same
    // material.
    copy->version = 0;
    return copy;
}

std::shared_ptr<Material> Material::FromJson(const Json& j, const ReadContext& ctx) {
    if (!j.is_object()) ctx.Fail(std::string("a material is an object {\"shader\": ..., \"color\": ..., \"props\": {...}}, found ") +
                                 JsonTypeName(j));
    auto m = std::make_shared<Material>();
    // "color" and a "_Color" inside "props" write the same property; whichever is iterated later
    // wins.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        ReadContext at = ctx.At(key);
        if (key == "name") {
            FieldIO<std::string>::Read(*it, m->name, at);
        } else if (key == "shader") {
            FieldIO<std::string>::Read(*it, m->shader, at);
            if (m->shader.empty()) at.Fail("a shader name must not be empty");
        } else if (key == "color") {
            Color c;
            FieldIO<Color>::Read(*it, c, at);
            m->SetColor(c);
        } else if (key == "renderQueue") {
            m->renderQueue = ReadRenderQueue(*it, at);
        } else if (key == "props") {
            if (!it->is_object()) at.Fail(std::string("expected an object of properties, found ") + JsonTypeName(*it));
            for (auto p = it->begin(); p != it->end(); ++p) ReadProperty(*m, p.key(), *p, at.At(p.key()));
        } else {
            at.Fail("unknown key '" + key + "' of a material (keys: name, shader, color, renderQueue, props)");
        }
    }
    return m;
}

std::shared_ptr<Material> Material::Load(const std::string& materialName) {
    if (!SafeMaterialName(materialName))
        throw DataError("materials/" + materialName, "",
                        "a material name is a path inside data/materials without '..' or a leading '/'");
    std::string file;
    // Comes before the cache lookup because it supplies the key, so names that lead to the same
    // file share one material.
    auto doc = DataLoader::LoadDocument("materials/" + materialName, &file);
    auto& cache = NamedCache();
    if (auto it = cache.find(file); it != cache.end()) return it->second;
    auto m = FromJson(*doc, ReadContext{file, "", nullptr});
    if (m->name.empty()) m->name = materialName;
    // Stored only after parsing succeeded, so a failed load leaves no entry behind.
    cache[file] = m;
    return m;
}

std::shared_ptr<Material> Material::Read(const Json& j, const ReadContext& ctx) {
    if (j.is_string()) {
        const std::string name = j.get<std::string>();
        try {
            return Load(name);
        } catch (const DataError& e) {
            // Raised again through ctx so that the message names the place that asked for the
            // material as well as the cause.
            ctx.Fail("cannot load material '" + name + "': " + e.what());
        }
    }
    if (!j.is_object())
        ctx.Fail(std::string("expected a material name or a material object, found ") + JsonTypeName(j));
    // One material per authored node, so every copy of a template shares it.
    std::string key = ctx.file + "#" + ctx.path + "#" + j.dump();
    auto& cache = InlineCache();
    // The content is part of the key, so the same file and path with different JSON gives a
    // different material, while equal JSON at two paths stays separate.
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    auto m = FromJson(j, ctx);
    cache[key] = m;
    return m;
}

// Materials still held elsewhere live on, but a later Load builds a new object beside them.
// Property ids are kept.
void Material::ClearCache() {
    NamedCache().clear();
    InlineCache().clear();
}

}  // namespace engine

namespace engine {

void FieldIO<std::shared_ptr<Material>>::Read(const Json& j, std::shared_ptr<Material>& v, const ReadContext& c) {
    // An explicit null empties the field instead of failing.
    v = j.is_null() ? nullptr : Material::Read(j, c);
}

}  // namespace engine
