#pragma once
// Builds scenes and templates from JSON data (data/scenes/NAME.json, data/templates/NAME.json).
//
// Object form:
//   { "name": "Car", "active": true, "layer": 8 or "Ground", "tag": "",
//     "position": [x, y, z], "rotation": [ex, ey, ez], "scale": [x, y, z] or s,
//     "components": [ { "type": "TypeName", "enabled": true, ...fields } ],
//     "children": [ objects ],
//     "template": "templates/car" }     // an instance of a template; the keys above override it
// Scene form: { "name": "NewYork", "settings": { ... }, "objects": [ objects ] }
//
// References are object paths: in a scene, from the scene's roots ("City/Roads/Node3"); in a
// template, from the template's root ("Body/Eyes", "." for the root itself).
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/data/DataError.h"
#include "engine/data/FieldsFwd.h"

namespace engine {

// The authored data an object was built from; kept so the object can be copied.
struct ObjectData {
    std::shared_ptr<const Json> document;  // keeps `node` alive
    const Json* node = nullptr;
    std::string file;
    std::string jsonPath;
    bool relativeRefs = true;  // template data: paths from the root; scene data: absolute
    std::string basePath;      // scene data: the original object's path (copied refs inside it)
};

class DataLoader {
public:
    // Reads and caches a JSON document by data-relative path ("templates/car" or "scenes/Demo.json").
    static std::shared_ptr<const Json> LoadDocument(const std::string& resource, std::string* fileOut = nullptr);
    // A path the code names: data-relative, or absolute / "./" / "../" as it stands.
    static std::filesystem::path ResolveFile(const std::string& resource);
    // A path the data names (a template reference): it resolves inside the data folder only, a
    // relative path with no "..", or an absolute one under the folder or named by AllowFile.
    // Anything else is a DataError naming the reference.
    static std::filesystem::path ResolveReference(const std::string& resource);
    // Lets an absolute path outside the data folder be read (a scene file the command line named).
    static void AllowFile(const std::filesystem::path& file);
    // Data files are regular files no larger than this.
    static constexpr size_t kMaxFileBytes = size_t{16} << 20;
    static void ClearCache();

    // Builds a whole scene file into the engine (objects first, then references, then Awake).
    static void BuildScene(Engine& engine, const std::filesystem::path& file, Scene& scene);
    // Builds a template instance (not yet awake when `wake` is false).
    static GameObject* BuildTemplate(Engine& engine, const std::string& resource, Transform* parent, bool wake = true);
    // Builds a copy of `data` under `parent`; references into the copied tree point at the copy.
    static GameObject* BuildCopy(Engine& engine, const ObjectData& data, Transform* parent, bool wake = true);

    // Sets the engine's scene resolver so LoadScene("Name") finds data/scenes/Name.json (or a path).
    static void InstallSceneResolver(Engine& engine);
};

// A loaded template, to instantiate many times.
class Template {
public:
    Template() = default;
    explicit Template(std::string resource);
    GameObject* Instantiate(Transform* parent = nullptr) const;
    const std::string& Resource() const { return resource; }
    explicit operator bool() const { return !resource.empty(); }

private:
    std::string resource;
};

// Named physics layers, read from data/layers.json ({"layers": {"Default": 0, "Ground": 6, ...}}).
class LayerMask {
public:
    static int NameToLayer(const std::string& name);  // -1 when unknown
    static std::string LayerToName(int layer);
    static int GetMask(std::initializer_list<const char*> names);
    static void SetLayers(const std::vector<std::pair<std::string, int>>& layers);
    static void LoadFrom(const Json& document, const std::string& file);
};

}  // namespace engine
