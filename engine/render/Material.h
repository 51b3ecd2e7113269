#pragma once
// Materials: a shader name and named float / vector / colour properties the shader reads.
//
// Materials are shared values held by std::shared_ptr. A renderer's sharedMaterial is usually
// shared by many objects (that is what lets the renderer batch them); Renderer::material()
// gives an object its own copy to change.
//
// Data form (a material file data/materials/NAME.json, or inline where a material is expected):
//   { "shader": "Slime", "color": "#ff8800", "renderQueue": "Transparent",
//     "props": { "_Flatten": 0, "_Shift": [0, 0, 0, 0], "_RimColor": "#ffffff" } }
// A property given as a number is a float, as an array of 2 to 4 numbers a vector (missing
// components 0), as "#rrggbb(aa)" a colour. Where a material is expected, a string names a
// material file: "food" is data/materials/food.json, loaded once and shared.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/FieldsFwd.h"
#include "engine/math/Color.h"
#include "engine/math/Vector4.h"

namespace engine {

// Draw order buckets; a queue at or above kTransparentFrom is blended and drawn back to front
// after the opaque ones.
struct RenderQueue {
    static constexpr int Geometry = 2000;
    static constexpr int AlphaTest = 2450;
    static constexpr int Transparent = 3000;
    static constexpr int kTransparentFrom = 2500;
};

enum class MaterialPropertyKind : uint8_t { Float, Vector, Color };

class Material {
public:
    struct Property {
        int id;
        MaterialPropertyKind kind;
        Vector4 value;  // a float in x; a colour as (r, g, b, a)
    };

    Material() = default;
    explicit Material(std::string shaderName) : shader(std::move(shaderName)) {}
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;

    std::string name;
    std::string shader = "Standard";
    int renderQueue = RenderQueue::Geometry;
    bool IsTransparent() const { return renderQueue >= RenderQueue::kTransparentFrom; }

    // Property names are interned once; the id overloads skip the lookup.
    static int PropertyToID(std::string_view propertyName);
    static const std::string& IDToName(int id);
    static const int kColorId;  // "_Color"

    void SetFloat(std::string_view property, float value) { SetFloat(PropertyToID(property), value); }
    void SetFloat(int id, float value) { Set(id, MaterialPropertyKind::Float, Vector4(value, 0, 0, 0)); }
    void SetVector(std::string_view property, const Vector4& value) { SetVector(PropertyToID(property), value); }
    void SetVector(int id, const Vector4& value) { Set(id, MaterialPropertyKind::Vector, value); }
    void SetColor(std::string_view property, const Color& value) { SetColor(PropertyToID(property), value); }
    void SetColor(int id, const Color& value) { Set(id, MaterialPropertyKind::Color, static_cast<Vector4>(value)); }

    // A property that was never set reads as 0 (black, transparent for colours).
    float GetFloat(std::string_view property) const { return GetFloat(PropertyToID(property)); }
    float GetFloat(int id) const;
    Vector4 GetVector(std::string_view property) const { return GetVector(PropertyToID(property)); }
    Vector4 GetVector(int id) const;
    Color GetColor(std::string_view property) const { return GetColor(PropertyToID(property)); }
    Color GetColor(int id) const { return Color(GetVector(id)); }
    bool HasProperty(std::string_view property) const { return HasProperty(PropertyToID(property)); }
    bool HasProperty(int id) const { return Find(id) != nullptr; }

    // The main colour, "_Color" (white until set).
    Color color() const { return HasProperty(kColorId) ? GetColor(kColorId) : Color::white(); }
    void SetColor(const Color& value) { SetColor(kColorId, value); }

    const std::vector<Property>& Properties() const { return properties; }
    // Bumped on every change, so a renderer can upload only what changed.
    uint64_t Version() const { return version; }

    // A copy named "<name> (Instance)".
    std::shared_ptr<Material> Clone() const;

    // Reads the data form above. Throws DataError naming ctx's file and path.
    static std::shared_ptr<Material> FromJson(const Json& j, const ReadContext& ctx);
    // data/materials/<name>.json, read once and shared. Throws DataError when the file is
    // missing or wrong, or the name leaves the materials folder.
    static std::shared_ptr<Material> Load(const std::string& materialName);
    // A material field of a component: a name (Load) or an inline object (shared by every
    // object built from the same authored node). Throws DataError.
    static std::shared_ptr<Material> Read(const Json& j, const ReadContext& ctx);
    // Forgets loaded materials (tests that switch data folders).
    static void ClearCache();

private:
    const Property* Find(int id) const;
    void Set(int id, MaterialPropertyKind kind, const Vector4& value);

    std::vector<Property> properties;
    uint64_t version = 0;
};

// Components can hold materials as fields: f.Field("trailMaterial", &Effects::trailMaterial).
template <>
struct FieldIO<std::shared_ptr<Material>> {
    static void Read(const Json& j, std::shared_ptr<Material>& v, const ReadContext& c);
};

}  // namespace engine
