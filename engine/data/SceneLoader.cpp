/*
 * Builds scenes, templates and copies of objects from JSON documents, and holds the table of layer
 * names. LoadDocument parses and checks a file once and caches it; BuildObject then creates
 * objects depth first, queuing references to other objects instead of resolving them. Finish
 * resolves the queue once the tree stands and calls OnDataLoaded, and only after that are objects
 * woken. If a step before waking throws, Abandon destroys what was made. The document cache,
 * resolved names, allowed files and layers are shared by the whole process, while the chain of
 * open templates is kept per thread.
 */
#include "engine/data/SceneLoader.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <optional>
#include <map>
#include <sstream>
#include <unordered_map>

#include "engine/core/Debug.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/Resources.h"
#include "engine/data/Validation.h"

namespace engine {

namespace {

// A reference to another object, held back because its target may come later in the file. Finish
// looks up objectPath and hands the object to apply; jsonPath says where the reference stands, for
// error messages.
struct Fixup {
    std::string objectPath;
    std::string jsonPath;
    std::function<void(GameObject&, const std::string&)> apply;
};

// What one build needs and has made so far. Each top-level scene object, template and copy gets
// its own, which sets how its reference paths are read and what Abandon destroys.
struct BuildState {
    Engine* engine = nullptr;
    // Shared ownership, because each built object's ObjectData keeps a raw pointer to a node
    // inside this document.
    std::shared_ptr<const Json> document;
    std::string file;
    // True for templates, whose paths start at their own root; false for scene data, whose paths
    // start at a top-level object's name.
    bool relative = true;
    GameObject* root = nullptr;  // the tree root relative paths start from
    std::string basePath;        // copies of scene data: paths under it map into the copy
    std::vector<Fixup> fixups;
    // In creation order, parents before their children, with the objects of nested templates
    // included.
    std::vector<GameObject*> built;
};

// The template files being built, outermost first: a template that (through others) names
// itself would otherwise recurse until the stack runs out.
std::vector<std::string>& TemplateChain() {
    thread_local std::vector<std::string> chain;
    return chain;
}
constexpr size_t kMaxTemplateDepth = 32;

// Scope guard that keeps a file on the chain while its objects are built. The constructor throws
// before it pushes, and a constructor that throws runs no destructor, so pushes and pops stay
// paired.
class TemplateEntry {
public:
    TemplateEntry(const std::string& file, const ReadContext* at) {
        auto& chain = TemplateChain();
        if (auto it = std::find(chain.begin(), chain.end(), file); it != chain.end()) {
            std::string cycle;
            // With a chain of a, b, c, entering b again reports "b -> c -> b"; a is left out
            // because it is not part of the loop.
            for (auto i = it; i != chain.end(); ++i) cycle += *i + " -> ";
            cycle += file;
            const std::string message = "template cycle: " + cycle;
            // With a context the error points at the "template" key that named the file.
            // BuildTemplate has no such key and passes null, so the error names the file itself.
            if (at) at->Fail(message);
            throw DataError(file, "/template", message);
        }
        if (chain.size() >= kMaxTemplateDepth) {
            const std::string message = "templates nest deeper than " + std::to_string(kMaxTemplateDepth) + " levels";
            if (at) at->Fail(message);
            throw DataError(file, "/template", message);
        }
        chain.push_back(file);
    }
    ~TemplateEntry() { TemplateChain().pop_back(); }
    TemplateEntry(const TemplateEntry&) = delete;
    TemplateEntry& operator=(const TemplateEntry&) = delete;
};

// Parsed documents by normalized path. Erasing an entry only drops the cache's share; objects
// built from the document keep it alive.
std::map<std::string, std::shared_ptr<const Json>>& Cache() {
    static std::map<std::string, std::shared_ptr<const Json>> cache;
    return cache;
}

// Resource names as the code and the data write them ("materials/Road", "templates/car") to the
// cache keys they resolve to: a name resolves the same way for as long as the data folder stays,
// and a scene asks for the same few hundred names thousands of times.
struct ResolvedNames {
    std::string root;
    std::unordered_map<std::string, std::string> files;       // LoadDocument: name -> cache key
    std::unordered_map<std::string, std::string> references;  // ResolveReference: accepted names
};
// Go through this function for each use: it empties both tables when the data folder has changed,
// since the stored paths contain the old root.
ResolvedNames& Resolved() {
    static ResolvedNames names;
    const std::string& root = Resources::Root().native();
    if (names.root != root) {
        names.files.clear();
        names.references.clear();
        names.root = root;
    }
    return names;
}

// Looks a scene path up from the top: "Car/Wheel/Hub" seeks a parentless object "Car", then
// "Wheel/Hub" below it. Where several roots are called "Car", one that lacks the rest is passed
// over and the next is tried.
GameObject* FindAbsolute(Engine& engine, std::string_view path, GameObject* exclude = nullptr) {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    GameObject* found = nullptr;
    engine.ForEachObject([&](GameObject& o) {
        if (found || &o == exclude || o.transform().parent() || o.name != first) return;
        if (Transform* t = o.transform().Find(rest)) found = &t->gameObject();
    });
    return found;
}

// A key that is absent leaves that part of the transform alone, which lets a template instance
// override just its position and keep the template's rotation and scale.
void ReadTransform(const Json& node, GameObject& o, const ReadContext& ctx) {
    Transform& t = o.transform();
    if (auto it = node.find("position"); it != node.end()) {
        Vector3 p;
        FieldIO<Vector3>::Read(*it, p, ctx.At("position"));
        t.SetLocalPosition(p);
    }
    if (auto it = node.find("rotation"); it != node.end()) {
        Quaternion q;
        FieldIO<Quaternion>::Read(*it, q, ctx.At("rotation"));
        t.SetLocalRotation(q);
    }
    if (auto it = node.find("scale"); it != node.end()) {
        Vector3 s;
        // A single number scales all axes alike: 2 becomes (2, 2, 2).
        if (it->is_number()) {
            float uniform = 0;
            FieldIO<float>::Read(*it, uniform, ctx.At("scale"));
            s = Vector3(uniform, uniform, uniform);
        } else {
            FieldIO<Vector3>::Read(*it, s, ctx.At("scale"));
        }
        // A zero scale flattens the object to nothing and leaves its matrix without an inverse.
        if (s.x == 0 || s.y == 0 || s.z == 0) ctx.At("scale").Fail("a scale of 0 makes the object vanish");
        t.SetLocalScale(s);
    }
}

// Runs once for a plain object. For a template instance it runs a second time on the finished
// template root, with the instance's node, so keys given there win over the template's.
void ReadHeader(const Json& node, GameObject& o, const ReadContext& ctx) {
    if (auto it = node.find("name"); it != node.end()) FieldIO<std::string>::Read(*it, o.name, ctx.At("name"));
    if (auto it = node.find("tag"); it != node.end()) FieldIO<std::string>::Read(*it, o.tag, ctx.At("tag"));
    if (auto it = node.find("layer"); it != node.end()) {
        if (it->is_string()) {
            int layer = LayerMask::NameToLayer(it->get<std::string>());
            if (layer < 0) ctx.At("layer").Fail("unknown layer '" + it->get<std::string>() + "'");
            o.layer = layer;
        } else {
            FieldIO<int>::Read(*it, o.layer, ctx.At("layer"));
            // The index becomes a bit position in a 32-bit mask, hence the range.
            if (o.layer < 0 || o.layer > 31) ctx.At("layer").Fail("layer must be 0..31");
        }
    }
    ReadTransform(node, o, ctx);
    if (auto it = node.find("active"); it != node.end()) {
        bool active = true;
        FieldIO<bool>::Read(*it, active, ctx.At("active"));
        o.SetActive(active);
    }
}

// Every key an object may carry. BuildObject rejects others, so a misspelt key is an error instead
// of being ignored; a new key must be added here as well as read.
const std::vector<std::string> kObjectKeys = {"name", "tag", "layer", "position", "rotation", "scale",
                                              "active", "components", "children", "template"};

GameObject* BuildObject(BuildState& st, const Json& node, const ReadContext& ctx, Transform* parent);
void Finish(BuildState& st);
void Abandon(Engine& engine, BuildState& st);

// Children are built in array order, each with its whole subtree before the next one starts.
void BuildChildren(BuildState& st, const Json& node, const ReadContext& ctx, GameObject& o) {
    auto it = node.find("children");
    if (it == node.end()) return;
    if (!it->is_array()) ctx.At("children").Fail("expected an array of objects");
    for (size_t i = 0; i < it->size(); ++i) BuildObject(st, (*it)[i], ctx.At("children").At(i), &o.transform());
}

// Adds the components in array order. Each is attached to its object before its fields are read,
// and the fields may queue references through the context.
void ReadComponents(BuildState& st, const Json& node, const ReadContext& ctx, GameObject& o) {
    auto it = node.find("components");
    if (it == node.end()) return;
    ReadContext list = ctx.At("components");
    if (!it->is_array()) list.Fail("expected an array of components");
    for (size_t i = 0; i < it->size(); ++i) {
        const Json& cj = (*it)[i];
        ReadContext cc = list.At(i);
        if (!cj.is_object()) cc.Fail(std::string("expected a component object, found ") + JsonTypeName(cj));
        auto typeIt = cj.find("type");
        if (typeIt == cj.end() || !typeIt->is_string()) cc.Fail("a component needs a \"type\" string");
        const std::string typeName = typeIt->get<std::string>();
        const ComponentType* type = ComponentRegistry::Get().Find(typeName);
        if (!type) cc.At("type").Fail("unknown component type '" + typeName + "'");
        Component* c = o.AddComponent(type->create(), typeName);
        // Set before the fields are read, so the type's read function already sees the final
        // enabled state.
        if (auto en = cj.find("enabled"); en != cj.end()) {
            bool enabled = true;
            FieldIO<bool>::Read(*en, enabled, cc.At("enabled"));
            c->SetEnabled(enabled);
        }
        type->read(*c, cj, cc);
    }
}

// Checks the keys, then takes one of two ways: a node with "template" builds that file and applies
// its own header and children on top, any other node makes a new object. Objects come back
// unwoken, with references of the enclosing document still queued.
GameObject* BuildObject(BuildState& st, const Json& node, const ReadContext& ctx, Transform* parent) {
    if (!node.is_object()) ctx.Fail(std::string("expected an object, found ") + JsonTypeName(node));
    for (auto it = node.begin(); it != node.end(); ++it) {
        if (std::find(kObjectKeys.begin(), kObjectKeys.end(), it.key()) == kObjectKeys.end())
            ctx.At(it.key()).Fail("unknown key '" + it.key() + "' of an object");
    }
    GameObject* o = nullptr;
    if (auto t = node.find("template"); t != node.end()) {
        if (!t->is_string()) ctx.At("template").Fail("expected a template path");
        if (node.contains("components")) ctx.At("components").Fail("a template instance cannot add components");
        std::string tfile;
        std::shared_ptr<const Json> doc;
        try {
            doc = DataLoader::LoadDocument(DataLoader::ResolveReference(t->get<std::string>()).string(), &tfile);
        } catch (const DataError& e) {
            // Reported again at the key that named the template, so the message leads to the
            // referring file and not just to the one that failed to load.
            ctx.At("template").Fail(e.what());
        }
        const ReadContext templateAt = ctx.At("template");
        // Entered with the resolved cache key, so two spellings of one file count as the same
        // template in the cycle test.
        TemplateEntry entry(tfile, &templateAt);
        // A state of its own, so paths written in the template are looked up inside this instance
        // and not in the enclosing scene.
        BuildState inner;
        inner.engine = st.engine;
        inner.document = doc;
        inner.file = tfile;
        inner.relative = true;
        ReadContext tctx{tfile, "", nullptr};
        try {
            o = BuildObject(inner, *doc, tctx, parent);
            // The overrides go on before Finish, so OnDataLoaded sees the instance's name, layer
            // and transform. Children that the instance adds are built only after it, and the
            // template's own references cannot reach them.
            ReadHeader(node, *o, ctx);
            // The template's own references resolve within the instance.
            Finish(inner);
        } catch (...) {
            Abandon(*st.engine, inner);
            throw;
        }
        // Hands the objects to the enclosing build, so a failure later in that build destroys them
        // as well.
        for (auto* b : inner.built) st.built.push_back(b);
        BuildChildren(st, node, ctx, *o);
        return o;
    }
    std::string name = "GameObject";
    if (auto n = node.find("name"); n != node.end()) FieldIO<std::string>::Read(*n, name, ctx.At("name"));
    o = st.engine->CreateUnbuilt(name, parent);
    if (!st.root) st.root = o;
    // Recorded before anything else is read, so a bad header or component still leaves the object
    // where Abandon finds it.
    st.built.push_back(o);

    // A copy of the context whose references go into this build's queue. The callback holds a
    // plain pointer to st, so st must stay at its address while the data is read.
    ReadContext local = ctx;
    BuildState* state = &st;
    local.deferReference = [state](const std::string& path, std::string jsonPath,
                                   std::function<void(GameObject&, const std::string&)> apply) {
        state->fixups.push_back({path, std::move(jsonPath), std::move(apply)});
    };
    ReadHeader(node, *o, local);
    ReadComponents(st, node, local, *o);
    // Remembers where the object came from, so BuildCopy can build it again. Scene objects also
    // store their scene path, such as "Cars/Red", as the base that a copy's references are mapped
    // from.
    o->SetOrigin(std::make_shared<ObjectData>(
        ObjectData{st.document, &node, st.file, ctx.path, st.relative, st.relative ? std::string() : o->Path()}));
    BuildChildren(st, node, local, *o);
    return o;
}

// Turns a reference path into an object, or null when there is none; Finish makes null an error.
GameObject* Resolve(BuildState& st, const std::string& path) {
    if (st.relative) {
        if (path.empty() || path == ".") return st.root;
        Transform* t = st.root->transform().Find(path);
        return t ? &t->gameObject() : nullptr;
    }
    // In a copy, paths into the original lead to the copy's own parts. With basePath "Cars/Red",
    // "Cars/Red/Door" is looked up as "Door" below the copy. "Cars/RedBig" has no slash after the
    // base, so it falls through to the scene search. A path under the base that the copy lacks
    // gives null; the original is not used instead.
    if (!st.basePath.empty()) {
        if (path == st.basePath) return st.root;
        if (path.size() > st.basePath.size() && path.compare(0, st.basePath.size(), st.basePath) == 0 &&
            path[st.basePath.size()] == '/') {
            Transform* t = st.root->transform().Find(std::string_view(path).substr(st.basePath.size() + 1));
            return t ? &t->gameObject() : nullptr;
        }
    }
    return FindAbsolute(*st.engine, path);
}

// Must run after every object that the references may name exists. All references are set before
// the first OnDataLoaded, so that call may follow them to other objects.
void Finish(BuildState& st) {
    for (auto& f : st.fixups) {
        GameObject* target = Resolve(st, f.objectPath);
        if (!target) throw DataError(st.file, f.jsonPath, "reference to missing object '" + f.objectPath + "'");
        f.apply(*target, f.jsonPath);
    }
    st.fixups.clear();
    for (GameObject* o : st.built) {
        if (!o->Life()->alive) continue;
        // Uses an index and reads the size again on each pass, so OnDataLoaded may add components
        // to its object.
        for (size_t i = 0; i < o->Components().size(); ++i) o->Components()[i]->OnDataLoaded();
    }
}

// Undoes a failed build and leaves the state empty, so a second call does nothing.
void Abandon(Engine& engine, BuildState& st) {
    // Destroying a root frees its subtree: hold life tokens so freed objects are never touched.
    std::vector<std::pair<std::shared_ptr<LifeToken>, GameObject*>> built;
    for (GameObject* o : st.built) built.emplace_back(o->Life(), o);
    for (auto it = built.rbegin(); it != built.rend(); ++it)
        if (it->first->alive && !it->second->transform().parent()) engine.DestroyImmediate(it->second);
    // What is left hangs under a parent from outside this build. Parents come first in the list,
    // so destroying one takes its subtree along and the life tokens skip those entries.
    for (auto& [life, o] : built)
        if (life->alive) engine.DestroyImmediate(o);
    st.built.clear();
    st.root = nullptr;
}

}  // namespace

namespace {
// Absolute, normalized paths that ResolveReference accepts although they lie outside the data
// folder.
std::vector<std::filesystem::path>& AllowedFiles() {
    static std::vector<std::filesystem::path> files;
    return files;
}

// Compares path components, not characters: "/data2/x" is not inside "/data", although the text
// starts alike. The folder itself counts as inside.
bool Inside(const std::filesystem::path& file, const std::filesystem::path& folder) {
    const std::filesystem::path f = file.lexically_normal(), d = folder.lexically_normal();
    auto fi = f.begin();
    for (auto di = d.begin(); di != d.end(); ++di, ++fi) {
        if (di->empty() && std::next(di) == d.end()) break;  // a trailing separator
        if (fi == f.end() || *fi != *di) return false;
    }
    return true;
}

// The whole text of a data file: a regular file (a device, a FIFO or a folder is refused, even
// behind a symbolic link) no larger than the limit.
std::string ReadDataFile(const std::filesystem::path& file, const std::string& key) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    // A missing file is let through here, so that the next test reports it.
    if (ec && ec != std::errc::no_such_file_or_directory)
        throw DataError(key, "", "cannot open the file: " + ec.message());
    if (!std::filesystem::exists(status)) throw DataError(key, "", "cannot open the file");
    if (!std::filesystem::is_regular_file(status)) throw DataError(key, "", "not a regular file");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw DataError(key, "", "cannot open the file");
    std::string text;
    char buffer[65536];
    // The last block is usually short: read then fails, but gcount still holds its bytes. A file
    // of 70000 bytes arrives as 65536 and 4464, after which gcount is 0 and the loop ends.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<size_t>(in.gcount()));
        // Tested while reading, so at most one buffer beyond the limit is ever held.
        if (text.size() > DataLoader::kMaxFileBytes)
            throw DataError(key, "", "larger than the " + std::to_string(DataLoader::kMaxFileBytes >> 20) +
                                         " MB a data file may hold");
    }
    if (in.bad()) throw DataError(key, "", "cannot read the file");
    return text;
}
}  // namespace

void DataLoader::AllowFile(const std::filesystem::path& file) {
    std::error_code ec;
    AllowedFiles().push_back(std::filesystem::absolute(file, ec).lexically_normal());
}

// For names from code or the command line; names found in data go through ResolveReference first.
// Absolute paths and those starting with "./" or "../" are used as given, while "materials/Road"
// becomes materials/Road.json under the root. A dot in the last part counts as an extension, so
// "car.v2" gets no ".json".
std::filesystem::path DataLoader::ResolveFile(const std::string& resource) {
    std::filesystem::path p(resource);
    if (p.is_absolute() || resource.rfind("./", 0) == 0 || resource.rfind("../", 0) == 0) {
        return p;
    }
    std::filesystem::path full = Resources::Root() / p;
    if (!full.has_extension()) full += ".json";
    return full;
}

// Applies the rules for file names written in data and returns a path that LoadDocument can take.
// A name that breaks them throws DataError.
std::filesystem::path DataLoader::ResolveReference(const std::string& resource) {
    // Files once allowed stay allowed, so an accepted name keeps resolving the same way.
    auto& accepted = Resolved().references;
    if (auto it = accepted.find(resource); it != accepted.end()) return it->second;
    const std::filesystem::path p(resource);
    if (resource.empty()) throw DataError(resource, "", "an empty file reference");
    std::filesystem::path full;
    if (p.is_absolute()) {
        // Absolute only for a file inside the data folder or one the command line named.
        const std::filesystem::path normal = p.lexically_normal();
        // Tested on the normalized path, so ".." parts are already folded away when the folders
        // are compared.
        bool allowed = Inside(normal, Resources::Root());
        for (const auto& file : AllowedFiles())
            if (file == normal) allowed = true;
        if (!allowed) throw DataError(resource, "", "refers to a file outside the data folder");
        full = normal;
    } else {
        for (const auto& part : p)
            if (part == "..") throw DataError(resource, "", "'..' leaves the data folder");
        full = Resources::Root() / p;
        if (!full.has_extension()) full += ".json";
    }
    // Only accepted names are remembered. A refused one is judged afresh next time, because
    // AllowFile may have admitted it by then.
    accepted.emplace(resource, full.native());
    return full;
}

// Returns the shared document for a name, reading the file only when it is not cached. fileOut
// receives the cache key, which also serves as the file name in errors.
std::shared_ptr<const Json> DataLoader::LoadDocument(const std::string& resource, std::string* fileOut) {
    auto& cache = Cache();
    auto& names = Resolved().files;
    // Both lookups must succeed: ClearCache drops documents but leaves the names, so a known name
    // can lead to a key that is no longer cached.
    if (auto name = names.find(resource); name != names.end())
        if (auto it = cache.find(name->second); it != cache.end()) {
            if (fileOut) *fileOut = name->second;
            return it->second;
        }
    std::filesystem::path file = ResolveFile(resource);
    std::string key = file.lexically_normal().string();
    if (fileOut) *fileOut = key;
    names.insert_or_assign(resource, key);
    // Another name may already have loaded the same file.
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    const std::string text = ReadDataFile(file, key);
    auto doc = std::make_shared<Json>();
    try {
        *doc = Json::parse(text);
    } catch (const Json::exception& e) {
        std::string msg = e.what();
        if (auto pos = msg.find("parse error"); pos != std::string::npos) msg = msg.substr(pos);
        throw DataError(key, "", "invalid JSON: " + msg);
    }
    // Cached before the checks, so a request for this file made while they run gets this document
    // instead of reading it again. A failed check takes it out.
    cache[key] = doc;
    // The checks the validator makes run here too, so the game never plays data it rejects.
    try {
        CheckDataFile(file, *doc);
    } catch (...) {
        cache.erase(key);
        throw;
    }
    return doc;
}

void DataLoader::ClearCache() { Cache().clear(); }

namespace {
// Larger than any real id, so the "id >= firstId" test in BuildScene picks no object when the
// scene made none.
constexpr uint64_t kNoObject = std::numeric_limits<uint64_t>::max();

// Builds the scene document's objects and wakes them; returns the instance id of the first object
// made (every later one has a larger id).
uint64_t BuildSceneObjects(Engine& engine, const std::shared_ptr<const Json>& doc, const std::string& fileName,
                           Scene& scene) {
    ReadContext ctx{fileName, "", nullptr};
    if (!doc->is_object()) ctx.Fail("a scene file holds an object");
    for (auto it = doc->begin(); it != doc->end(); ++it)
        if (it.key() != "name" && it.key() != "settings" && it.key() != "objects")
            ctx.At(it.key()).Fail("unknown key '" + it.key() + "' of a scene");
    if (auto n = doc->find("name"); n != doc->end()) FieldIO<std::string>::Read(*n, scene.name, ctx.At("name"));
    scene.path = fileName;
    if (auto s = doc->find("settings"); s != doc->end()) {
        if (!s->is_object()) ctx.At("settings").Fail("expected an object");
        // Points at the settings node but shares ownership of the whole document, so the settings
        // stay valid after the cache lets go of it.
        scene.settings = std::shared_ptr<const Json>(doc, &*s);
    }
    auto objs = doc->find("objects");
    if (objs == doc->end()) return kNoObject;
    if (!objs->is_array()) ctx.At("objects").Fail("expected an array of objects");
    std::vector<BuildState> states;
    // Reserved in full so that adding a state never moves the earlier ones, whose addresses were
    // given to their reference callbacks.
    states.reserve(objs->size());
    std::vector<GameObject*> roots;
    try {
        for (size_t i = 0; i < objs->size(); ++i) {
            states.emplace_back();
            BuildState& st = states.back();
            st.engine = &engine;
            st.document = doc;
            st.file = fileName;
            st.relative = false;
            roots.push_back(BuildObject(st, (*objs)[i], ctx.At("objects").At(i), nullptr));
        }
        // Only after all top-level objects are built, so the first may refer to the last.
        for (auto& st : states) Finish(st);
    } catch (...) {
        for (auto& st : states) Abandon(engine, st);
        throw;
    }
    // Read before the wake loop, whose alive test allows for roots that are destroyed along the
    // way.
    const uint64_t first = roots.empty() ? kNoObject : roots.front()->GetInstanceID();
    for (GameObject* r : roots)
        if (r->Life()->alive) engine.Wake(*r);
    return first;
}
}  // namespace

// Loads the file and builds its objects into the engine, then runs the built-scene checks if
// reading the file called for them. A failure is passed on after the objects are removed.
void DataLoader::BuildScene(Engine& engine, const std::filesystem::path& file, Scene& scene) {
    // Loaded as the current engine's active scene: the checks of the built scene that reading
    // the file asks for run on this build, not on one of their own.
    std::optional<SceneLoadChecks> checks;
    // Must exist before LoadDocument, because reading the file is what makes the checks due. For
    // another scene or engine no such checks are set up here.
    if (&scene == &engine.ActiveScene() && Engine::CurrentOrNull() == &engine)
        checks.emplace(ResolveFile(file.string()).string());
    std::string fileName;
    auto doc = LoadDocument(file.string(), &fileName);
    const bool checkBuilt = checks && checks->Due();
    uint64_t firstId = kNoObject;
    try {
        firstId = BuildSceneObjects(engine, doc, fileName, scene);
    } catch (...) {
        if (checkBuilt) Cache().erase(fileName);  // read again and checked again next time
        throw;
    }
    if (!checkBuilt) return;
    try {
        checks->Run(BuiltScene{engine, fileName, *doc, firstId});
    } catch (...) {
        // Refused: the engine is left without the scene, as when the file fails to read.
        Cache().erase(fileName);
        // Collected first and destroyed afterwards, so the engine's objects do not change while
        // they are being walked. Roots are enough, since each takes its subtree along.
        std::vector<GameObject*> made;
        engine.ForEachObject([&](GameObject& o) {
            if (o.GetInstanceID() >= firstId && !o.transform().parent()) made.push_back(&o);
        });
        for (GameObject* o : made) engine.DestroyImmediate(o);
        throw;
    }
}

// Builds one instance under parent, which may be null. The resource is resolved by ResolveFile's
// looser rules, so names that come from data need ResolveReference first. With wake false the
// caller has to wake the object.
GameObject* DataLoader::BuildTemplate(Engine& engine, const std::string& resource, Transform* parent, bool wake) {
    BuildState st;
    st.engine = &engine;
    st.document = LoadDocument(resource, &st.file);
    st.relative = true;
    TemplateEntry entry(st.file, nullptr);
    GameObject* o = nullptr;
    try {
        o = BuildObject(st, *st.document, ReadContext{st.file, "", nullptr}, parent);
        Finish(st);
    } catch (...) {
        Abandon(engine, st);
        throw;
    }
    if (wake) engine.Wake(*o);
    return o;
}

// Builds the object again from the JSON node it came from, not from its live state, so changes
// made since then are not in the result; Instantiate carries some of them over.
GameObject* DataLoader::BuildCopy(Engine& engine, const ObjectData& data, Transform* parent, bool wake) {
    BuildState st;
    st.engine = &engine;
    st.document = data.document;
    st.file = data.file;
    st.relative = data.relativeRefs;
    st.basePath = data.basePath;
    GameObject* o = nullptr;
    try {
        o = BuildObject(st, *data.node, ReadContext{data.file, data.jsonPath, nullptr}, parent);
        // The copy keeps the data's view of paths, so copies of copies still map correctly.
        if (!data.relativeRefs) {
            for (GameObject* b : st.built) {
                auto origin = std::make_shared<ObjectData>(*b->Origin());
                // BuildObject stored the copy's own paths; this puts the source's back. With base
                // "Cars/Red" and a copy at "Lot/Red", the part "Lot/Red/Door" keeps the suffix
                // "/Door" and gets "Cars/Red/Door". A new ObjectData is made for it, so the old
                // one is not altered.
                origin->basePath = data.basePath + b->Path().substr(o->Path().size());
                b->SetOrigin(origin);
            }
        }
        Finish(st);
    } catch (...) {
        Abandon(engine, st);
        throw;
    }
    if (wake) engine.Wake(*o);
    return o;
}

// Gives the engine its way from a scene name to a builder. Finding the file happens at once, so a
// missing scene throws here, while reading and building wait until the builder is called.
void DataLoader::InstallSceneResolver(Engine& engine) {
    engine.sceneResolver = [](const std::string& nameOrPath, Scene& scene) -> SceneBuilder {
        std::filesystem::path file;
        if (nameOrPath.size() > 5 && nameOrPath.ends_with(".json")) {
            // A scene file named on the command line is relative to the working folder.
            file = std::filesystem::absolute(nameOrPath).lexically_normal();
            if (!std::filesystem::exists(file)) throw DataError(file.string(), "", "no such scene file");
            // Lets data refer to this file by its absolute path even when it lies outside the data
            // folder.
            DataLoader::AllowFile(file);
        } else {
            for (const auto& part : std::filesystem::path(nameOrPath))
                if (part == ".." || nameOrPath.empty() || nameOrPath.front() == '/')
                    throw DataError(nameOrPath, "", "not a scene name");
            // A plain name such as "town" means scenes/town.json under the root.
            file = Resources::Root() / "scenes" / (nameOrPath + ".json");
            if (!std::filesystem::exists(file))
                throw DataError(file.lexically_normal().string(), "", "no scene '" + nameOrPath + "' in the data folder");
        }
        scene.path = file.string();
        // Captures the path by value, because the builder runs after this function has returned.
        return [file](Engine& e, Scene& s) { DataLoader::BuildScene(e, file, s); };
    };
}

// Only stores the name; a wrong one shows up at Instantiate.
Template::Template(std::string r) : resource(std::move(r)) {}

GameObject* Template::Instantiate(Transform* parent) const {
    return DataLoader::BuildTemplate(Engine::Current(), DataLoader::ResolveReference(resource).string(), parent, true);
}

// Copies a data-built object together with its children. The copy is built unwoken, then takes the
// original's present local transform and active flag, and is woken last so that it starts with
// those values. Other runtime changes, and those on children, are not carried over.
GameObject* Instantiate(const GameObject& original, Transform* parent) {
    if (!original.Origin())
        throw std::logic_error("Instantiate: '" + original.name + "' was not built from data and cannot be copied");
    Engine& engine = Engine::Current();
    GameObject* copy = DataLoader::BuildCopy(engine, *original.Origin(), parent, false);
    copy->name = original.name + "(Clone)";
    const Transform& src = original.transform();
    copy->transform().SetLocalPosition(src.localPosition());
    copy->transform().SetLocalRotation(src.localRotation());
    copy->transform().SetLocalScale(src.localScale());
    if (copy->activeSelf() != original.activeSelf()) copy->SetActive(original.activeSelf());
    engine.Wake(*copy);
    return copy;
}

// ---------------------------------------------------------------- layers

namespace {
// Name and index pairs; until a table is set, only "Default" at 0 is known.
std::vector<std::pair<std::string, int>>& Layers() {
    static std::vector<std::pair<std::string, int>> layers = {{"Default", 0}};
    return layers;
}
}  // namespace

// Returns -1 for an unknown name, which callers must test before shifting by it.
int LayerMask::NameToLayer(const std::string& name) {
    for (auto& [n, l] : Layers())
        if (n == name) return l;
    return -1;
}

// Gives the first match when several names share an index, and an empty string when none has it.
std::string LayerMask::LayerToName(int layer) {
    for (auto& [n, l] : Layers())
        if (l == layer) return n;
    return "";
}

// Sets one bit per known name: layers 0 and 3 give 1 | 8 = 9. Unknown names are skipped without an
// error.
int LayerMask::GetMask(std::initializer_list<const char*> names) {
    int mask = 0;
    for (const char* n : names) {
        int l = NameToLayer(n);
        if (l >= 0) mask |= 1 << l;
    }
    return mask;
}

// Replaces the whole table, so "Default" is gone unless the new one lists it.
void LayerMask::SetLayers(const std::vector<std::pair<std::string, int>>& layers) { Layers() = layers; }

void LayerMask::LoadFrom(const Json& document, const std::string& file) {
    ReadContext ctx{file, "", nullptr};
    auto it = document.find("layers");
    if (it == document.end() || !it->is_object()) ctx.At("layers").Fail("expected an object of layer names");
    // Gathered aside and installed at the end, so a bad entry leaves the current layers as they
    // were.
    std::vector<std::pair<std::string, int>> layers;
    for (auto l = it->begin(); l != it->end(); ++l) {
        int index = 0;
        FieldIO<int>::Read(l.value(), index, ctx.At("layers").At(l.key()));
        if (index < 0 || index > 31) ctx.At("layers").At(l.key()).Fail("layer must be 0..31");
        layers.emplace_back(l.key(), index);
    }
    SetLayers(layers);
}

}  // namespace engine
