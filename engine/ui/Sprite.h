#pragma once
// A sprite is a named, procedurally drawn shape: all interface art is made from simple shapes
// (rounded rectangles, circles, triangles, rings and a few named icons), so a sprite is the
// description the renderer needs, not a bitmap.
//
// Data forms:
//   "sprite": "ButtonGreen"                                   // a sprite of the sprite library
//   "sprite": {"name": "Knob", "shape": "Circle", "size": [96, 96]}   // defined in place
// The library is data/ui/sprites.json: {"sprites": [ {sprite}, ... ]} (optional; code may
// register sprites too).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/FieldsFwd.h"
#include "engine/math/Vector2.h"

namespace engine {

enum class SpriteShape {
    Rect,         // plain rectangle (also what an image without a sprite draws)
    RoundedRect,  // rectangle with corners of `cornerRadius` reference pixels
    Circle,       // ellipse filling the rectangle
    Ring,         // ellipse outline `thickness` reference pixels wide
    Triangle,     // pointing up, filling the rectangle
    Icon,         // a named pictogram (`icon`), drawn from shapes by the renderer
};

template <>
struct EnumNames<SpriteShape> {
    static const std::vector<std::pair<const char*, SpriteShape>>* Get();
};

struct Sprite {
    std::string name;
    SpriteShape shape = SpriteShape::Rect;
    Vector2 size{100, 100};  // natural size in reference pixels
    float cornerRadius = 0;  // RoundedRect
    float thickness = 0;     // Ring
    std::string icon;        // Icon: "video", "star", "coin", ...

    // No sprite: an image draws its plain rectangle.
    bool empty() const { return name.empty() && shape == SpriteShape::Rect && icon.empty(); }

    static void Describe(FieldSet<Sprite>& f);

    friend bool operator==(const Sprite&, const Sprite&) = default;
};

// Named sprites shared by every layout.
class SpriteLibrary {
public:
    // Looks a sprite up by name; the first lookup loads data/ui/sprites.json when it exists.
    static std::optional<Sprite> Find(std::string_view name);
    // Adds or replaces a sprite by its name.
    static void Register(const Sprite& sprite);
    // Forgets everything (tests); the file is read again at the next lookup.
    static void Clear();
    // Reads a library document ({"sprites": [...]}); throws DataError naming `file` and the path.
    static void Load(const Json& document, const std::string& file);
};

template <>
struct FieldIO<Sprite> {
    static void Read(const Json& j, Sprite& v, const ReadContext& c);
};

}  // namespace engine
