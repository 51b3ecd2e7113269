/*
 * Turns the JSON forms of a sprite (null, a name or an object) into Sprite values and keeps the
 * named ones in one shared Library. That library holds two tables: sprites added by code or by
 * Load, and sprites read from the library file when a lookup first needs them. Find tries the code
 * table first, so a code sprite hides a file sprite of the same name. The lazy load, Load and the
 * validator share LoadInto, so they accept and refuse the same documents.
 */
#include "engine/ui/Sprite.h"
#include "engine/data/Fields.h"

#include <filesystem>
#include <map>

#include "engine/data/Resources.h"
#include "engine/data/Validation.h"

namespace engine {

const std::vector<std::pair<const char*, SpriteShape>>* EnumNames<SpriteShape>::Get() {
    static const std::vector<std::pair<const char*, SpriteShape>> names = {
        {"Rect", SpriteShape::Rect},         {"RoundedRect", SpriteShape::RoundedRect},
        {"Circle", SpriteShape::Circle},     {"Ring", SpriteShape::Ring},
        {"Triangle", SpriteShape::Triangle}, {"Icon", SpriteShape::Icon},
    };
    return &names;
}

void Sprite::Describe(FieldSet<Sprite>& f) {
    f.Field("name", &Sprite::name);
    f.Field("shape", &Sprite::shape);
    f.Field("size", &Sprite::size);
    f.Field("cornerRadius", &Sprite::cornerRadius);
    f.Field("thickness", &Sprite::thickness);
    f.Field("icon", &Sprite::icon);
}

namespace {

constexpr const char* kLibraryResource = "ui/sprites";

struct Library {
    std::map<std::string, Sprite, std::less<>> fromCode;
    std::map<std::string, Sprite, std::less<>> fromFile;
    bool fileLoaded = false;
    std::filesystem::path loadedRoot;
};

// A function-local static is built on first use, so sprites can be registered during static
// initialisation of other source files, whatever the order.
Library& Lib() {
    static Library lib;
    return lib;
}

// Zero passes every check, and the radius and thickness are checked for all shapes, not just the
// one that draws with them.
void CheckSprite(const Sprite& s, const ReadContext& c) {
    if (s.size.x < 0 || s.size.y < 0) c.At("size").Fail("a sprite's size cannot be negative");
    if (s.cornerRadius < 0) c.At("cornerRadius").Fail("cannot be negative");
    if (s.thickness < 0) c.At("thickness").Fail("cannot be negative");
    if (s.shape == SpriteShape::Icon && s.icon.empty()) c.Fail("an Icon sprite needs an \"icon\" name");
}

void LoadInto(std::map<std::string, Sprite, std::less<>>& out, const Json& document, const std::string& file) {
    ReadContext ctx{file, "", nullptr};
    if (!document.is_object()) ctx.Fail(std::string("expected an object {\"sprites\": [...]}, found ") + JsonTypeName(document));
    auto it = document.find("sprites");
    if (it == document.end()) ctx.Fail("missing \"sprites\"");
    ReadContext at = ctx.At("sprites");
    if (!it->is_array()) at.Fail(std::string("expected an array, found ") + JsonTypeName(*it));
    // Entries gather here and reach `out` only after the last one passes, so a failing document
    // leaves the caller's table as it was.
    std::map<std::string, Sprite, std::less<>> read;
    for (size_t i = 0; i < it->size(); ++i) {
        Sprite s;
        ReadStruct((*it)[i], s, at.At(i));
        if (s.name.empty()) at.At(i).Fail("a library sprite needs a \"name\"");
        CheckSprite(s, at.At(i));
        if (!read.emplace(s.name, s).second) at.At(i).At("name").Fail("sprite '" + s.name + "' is defined twice");
    }
    out = std::move(read);
}

void EnsureFile() {
    Library& lib = Lib();
    const std::filesystem::path& root = Resources::Root();
    if (lib.fileLoaded && lib.loadedRoot == root) return;
    // Set before reading, so a missing file is not looked for again on each lookup, only after
    // Clear or a change of root.
    lib.fileLoaded = true;
    lib.loadedRoot = root;
    lib.fromFile.clear();
    auto text = Resources::LoadText(kLibraryResource);
    if (!text) return;
    std::string file = (root / kLibraryResource).string() + ".json";
    // With exceptions off, the parser returns a discarded value for bad text, which becomes a
    // DataError naming the file.
    Json doc = Json::parse(*text, nullptr, false);
    if (doc.is_discarded()) throw DataError(file, "", "not valid JSON");
    LoadInto(lib.fromFile, doc, file);
}

// The build checks the library file like every other data file.
const bool libraryValidator = RegisterValidator(kLibraryResource, [](const std::string& file, const Json& doc) {
    // Thrown away afterwards: validating never changes the sprites in use.
    std::map<std::string, Sprite, std::less<>> scratch;
    LoadInto(scratch, doc, file);
});

}  // namespace

std::optional<Sprite> SpriteLibrary::Find(std::string_view name) {
    Library& lib = Lib();
    if (auto it = lib.fromCode.find(name); it != lib.fromCode.end()) return it->second;
    EnsureFile();
    if (auto it = lib.fromFile.find(name); it != lib.fromFile.end()) return it->second;
    return std::nullopt;
}

void SpriteLibrary::Register(const Sprite& sprite) { Lib().fromCode[sprite.name] = sprite; }

void SpriteLibrary::Clear() {
    Library& lib = Lib();
    lib.fromCode.clear();
    lib.fromFile.clear();
    lib.fileLoaded = false;
}

void SpriteLibrary::Load(const Json& document, const std::string& file) {
    Library& lib = Lib();
    std::map<std::string, Sprite, std::less<>> read;
    // Read aside first, so a bad document registers nothing. A name repeated inside the document
    // fails, while one already registered is replaced.
    LoadInto(read, document, file);
    for (auto& [name, s] : read) lib.fromCode[name] = s;
}

void FieldIO<Sprite>::Read(const Json& j, Sprite& v, const ReadContext& c) {
    if (j.is_null()) {
        v = Sprite{};
        return;
    }
    if (j.is_string()) {
        const std::string name = j.get<std::string>();
        auto found = SpriteLibrary::Find(name);
        if (!found) c.Fail("unknown sprite '" + name + "' (library sprites are listed in data/" + kLibraryResource + ".json)");
        v = *found;
        return;
    }
    if (!j.is_object()) c.Fail(std::string("expected a sprite name or a sprite object, found ") + JsonTypeName(j));
    // Starting from a fresh Sprite gives fields absent from the object their defaults instead of
    // what `v` held before.
    Sprite s;
    ReadStruct(j, s, c);
    CheckSprite(s, c);
    v = std::move(s);
}

}  // namespace engine
