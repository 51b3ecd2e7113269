// Checks of the city scenes (engine/data/Validation.h):
//
// - battle cities ("scenes/NewYork", "scenes/Village"): a battle entry whose people graph
//   (humenRoad) and road users are set; every road graph connected, and every node of it on the
//   walkable mesh and inside the field (units walk and drive from node to node; cars start on
//   nodes); the car graph (the battle entry's carRoad, else the road on "CarRoad") with an
//   outgoing link at every node and every node reachable along the lanes from every other; at
//   least 8 slime starts (the slime keeper's spawn points) and every slime start and pedestrian
//   start on the walkable mesh; a Field, and every food object (an active object on the food
//   layer with a mesh, as the food court sees them, and any object that already carries a food
//   component) inside its border, and the first kind on the walkable floor too (the food court
//   skips food more than 0.2 off it);
// - the menu city ("scenes/MainMenu"): its people graph connected with every node on the walkable
//   mesh, and every pedestrian start on the walkable mesh.
//
// The checks look at the scene as the game's load has just built it (objects, templates,
// references, Awake), with the walkable mesh made from its Ground meshes; nothing has started and
// no frame has run. The game's own load runs them on the scene it plays (a bad city is refused
// before the battle starts); the data validator, which only reads the file, has the scene loaded
// for them into an engine of their own. The first problem found is reported as one line naming
// the file and the JSON path of the object at fault, with the number of further problems.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <queue>
#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "engine/data/Fields.h"
#include "engine/core/Debug.h"
#include "engine/data/DataError.h"
#include "engine/data/SceneLoader.h"
#include "engine/data/Validation.h"
#include "engine/navigation/NavMesh.h"
#include "engine/render/MeshFilter.h"
#include "game/battle/EntryPointGame.h"
#include "game/battle/SlimeKeeper.h"
#include "game/city/Field.h"
#include "game/city/Food.h"
#include "game/city/road/Road.h"
#include "game/city/traffic/SpawnPoint.h"

namespace {

constexpr int kFoodLayer = 8;
constexpr int kMinSlimeStarts = 8;
// How far a start may lie from the walkable surface (the surface sits up to a cell above the floor).
constexpr float kOnMesh = 0.5f;
// The food court's own rule: (x, 0, z) within 0.2 of the walkable surface.
constexpr float kFoodOnMesh = 0.2f;

struct Problem {
    std::string jsonPath;
    std::string message;
};

// Scene object paths ("City/Roads/CarRoad") to the JSON paths of their nodes in the scene file.
// Only a problem needs a path: the maps are made at the first question.
class JsonPaths {
public:
    explicit JsonPaths(const engine::Json& document) : document(document) {}
    // The JSON path of the object, or of its nearest ancestor written in the scene file (objects
    // inside a template instance live in the template's file).
    std::string Of(const engine::GameObject& o) const {
        Index();
        for (const engine::Transform* t = &o.transform(); t; t = t->parent()) {
            auto it = paths.find(t->gameObject().Path());
            if (it != paths.end()) return it->second;
        }
        return "/objects";
    }
    std::string OfComponent(const engine::GameObject& o, const std::string& type) const {
        Index();
        auto it = componentPaths.find(o.Path() + "#" + type);
        return it != componentPaths.end() ? it->second : Of(o);
    }

private:
    void Index() const {
        if (indexed) return;
        indexed = true;
        auto objects = document.find("objects");
        if (objects == document.end() || !objects->is_array()) return;
        for (size_t i = 0; i < objects->size(); ++i) Walk((*objects)[i], "", "/objects/" + std::to_string(i));
    }
    void Walk(const engine::Json& node, const std::string& parent, const std::string& jsonPath) const {
        if (!node.is_object()) return;
        std::string name = "GameObject";
        if (auto n = node.find("name"); n != node.end() && n->is_string())
            name = n->get<std::string>();
        else if (auto t = node.find("template"); t != node.end() && t->is_string())
            name.clear();  // named by its template
        const std::string path = parent.empty() ? name : parent + "/" + name;
        if (!name.empty()) paths.emplace(path, jsonPath);
        if (auto c = node.find("components"); c != node.end() && c->is_array())
            for (size_t i = 0; i < c->size(); ++i)
                if (auto type = (*c)[i].find("type"); type != (*c)[i].end() && type->is_string())
                    componentPaths.emplace(path + "#" + type->get<std::string>(),
                                           jsonPath + "/components/" + std::to_string(i));
        if (auto ch = node.find("children"); ch != node.end() && ch->is_array())
            for (size_t i = 0; i < ch->size(); ++i) Walk((*ch)[i], path, jsonPath + "/children/" + std::to_string(i));
    }

    const engine::Json& document;
    mutable bool indexed = false;
    mutable std::map<std::string, std::string> paths;
    mutable std::map<std::string, std::string> componentPaths;
};

std::string Where(const engine::Vector3& p) {
    char text[80];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", static_cast<double>(p.x), static_cast<double>(p.y),
                  static_cast<double>(p.z));
    return text;
}

// Nodes reachable from `start` along `next`.
std::vector<char> Reach(const std::vector<std::vector<int>>& next, int start) {
    std::vector<char> seen(next.size(), 0);
    std::queue<int> open;
    seen[static_cast<size_t>(start)] = 1;
    open.push(start);
    while (!open.empty()) {
        int n = open.front();
        open.pop();
        for (int m : next[static_cast<size_t>(n)])
            if (!seen[static_cast<size_t>(m)]) seen[static_cast<size_t>(m)] = 1, open.push(m);
    }
    return seen;
}

// Where a road's problems point, and how they name it (made for the first problem only).
class RoadWords {
public:
    RoadWords(const Road& road, const JsonPaths& paths) : road(road), paths(paths) {}
    const std::string& Where() const {
        if (where.empty()) where = paths.OfComponent(road.gameObject(), "Road");
        return where;
    }
    const std::string& Name() const {
        if (name.empty()) name = "road '" + road.gameObject().Path() + "'";
        return name;
    }

private:
    const Road& road;
    const JsonPaths& paths;
    mutable std::string where, name;
};

void CheckRoad(const Road& road, bool cars, const JsonPaths& paths, std::vector<Problem>& out) {
    const RoadWords words(road, paths);
    const size_t n = road.nodes.size();
    if (n == 0) {
        out.push_back({words.Where() + "/nodes", words.Name() + " has no nodes"});
        return;
    }
    std::vector<std::vector<int>> both(n), forward(n), backward(n);
    for (const Edge& e : road.edges) {
        if (e.node1 < 0 || e.node2 < 0 || static_cast<size_t>(e.node1) >= n || static_cast<size_t>(e.node2) >= n)
            continue;
        both[static_cast<size_t>(e.node1)].push_back(e.node2);
        both[static_cast<size_t>(e.node2)].push_back(e.node1);
        forward[static_cast<size_t>(e.node1)].push_back(e.node2);
        backward[static_cast<size_t>(e.node2)].push_back(e.node1);
    }
    const std::vector<char> linked = Reach(both, 0);
    for (size_t i = 0; i < n; ++i)
        if (!linked[i])
            out.push_back(
                {words.Where() + "/nodes/" + std::to_string(i),
                 "node " + std::to_string(i) + " of " + words.Name() + " is not connected to node 0 (the graph falls apart)"});
    if (!cars) return;
    for (size_t i = 0; i < n; ++i)
        if (forward[i].empty())
            out.push_back({words.Where() + "/nodes/" + std::to_string(i),
                           "node " + std::to_string(i) + " of car " + words.Name() +
                               " has no outgoing link: a car arriving there has nowhere to go"});
    const std::vector<char> from0 = Reach(forward, 0), to0 = Reach(backward, 0);
    for (size_t i = 0; i < n; ++i) {
        if (!linked[i] || forward[i].empty()) continue;  // reported above
        if (!from0[i])
            out.push_back(
                {words.Where() + "/nodes/" + std::to_string(i),
                 "node " + std::to_string(i) + " of car " + words.Name() + " cannot be reached along the lanes from node 0"});
        else if (!to0[i])
            out.push_back({words.Where() + "/nodes/" + std::to_string(i),
                           "from node " + std::to_string(i) + " of car " + words.Name() + " no lane leads back to node 0"});
    }
}

void CheckOnMesh(const engine::GameObject& o, const std::string& what, const JsonPaths& paths,
                 std::vector<Problem>& out) {
    const engine::Vector3 p = o.transform().position();
    engine::NavMeshHit hit;
    if (engine::NavMesh::SamplePosition(p, hit, kOnMesh)) return;
    std::string detail = "there is no walkable floor near it";
    if (engine::NavMesh::SamplePosition(p, hit, 1000.0f)) {
        char text[64];
        std::snprintf(text, sizeof text, "the walkable floor is %.2f away", static_cast<double>(hit.distance));
        detail = text;
    }
    out.push_back(
        {paths.Of(o), what + " '" + o.Path() + "' at " + Where(p) + " is not on the walkable mesh: " + detail});
}

// The battlefield square of the scene's Field: points outside it are in no chunk.
struct FieldSquare {
    float half = 0;
    bool Contains(const engine::Vector3& p) const { return p.x >= -half && p.x <= half && p.z >= -half && p.z <= half; }
    std::string Text() const {
        char text[64];
        std::snprintf(text, sizeof text, "%.1f .. %.1f", static_cast<double>(-half), static_cast<double>(half));
        return text;
    }
};

// Every node of the graph on the walkable mesh and, for a battle city, inside the field.
void CheckRoadNodes(const Road& road, const FieldSquare* field, const JsonPaths& paths, std::vector<Problem>& out) {
    const RoadWords words(road, paths);
    for (size_t i = 0; i < road.nodes.size(); ++i) {
        const engine::Vector3 p = road.nodes[i].position;
        auto node = [&] { return "node " + std::to_string(i) + " of " + words.Name() + " at " + Where(p); };
        if (field && !field->Contains(p)) {
            out.push_back({words.Where() + "/nodes/" + std::to_string(i),
                           node() + " lies outside the field (" + field->Text() + " on x and z)"});
            continue;
        }
        engine::NavMeshHit hit;
        if (!engine::NavMesh::SamplePosition(p, hit, kOnMesh))
            out.push_back({words.Where() + "/nodes/" + std::to_string(i),
                           node() + " is not on the walkable mesh: units would leave the floor there"});
    }
}

// The scene's own objects of type T (not those an engine keeps across scenes), active ones only.
template <class T>
std::vector<T*> SceneObjectsOfType(const engine::BuiltScene& scene) {
    std::vector<T*> out;
    for (T* t : engine::FindObjectsOfType<T>())
        if (scene.Holds(t->gameObject())) out.push_back(t);
    return out;
}
template <class T>
T* SceneObjectOfType(const engine::BuiltScene& scene) {
    const std::vector<T*> all = SceneObjectsOfType<T>(scene);
    return all.empty() ? nullptr : all.front();
}

// The walkable mesh the checks sample: the one the load keeps.
void BuildWalkableMesh(const engine::BuiltScene& scene) {
    scene.engine.Service<engine::NavMeshModule>().BuildAheadOfLoad();
}

// A separate engine for a scene checked without the game's load: it needs the walkable mesh.
void PrepareEngine(engine::Engine& engine) { engine.Service<engine::NavMeshModule>(); }

void Report(const std::string& file, const std::vector<Problem>& problems) {
    if (problems.empty()) return;
    std::string message = problems.front().message;
    if (problems.size() > 1) message += " (and " + std::to_string(problems.size() - 1) + " more problems)";
    throw engine::DataError(file, problems.front().jsonPath, message);
}

void CheckPedestrianStarts(const engine::BuiltScene& scene, const JsonPaths& paths, std::vector<Problem>& out) {
    for (auto* s : SceneObjectsOfType<Zelvo::Traffic::SpawnPoint>(scene))
        if (s->type == Zelvo::Traffic::SpawnPoint::SpawnType::Human)
            CheckOnMesh(s->gameObject(), "pedestrian start", paths, out);
}

void CheckBattleCity(const engine::BuiltScene& scene) {
    BuildWalkableMesh(scene);
    const JsonPaths paths(scene.document);
    std::vector<Problem> problems;

    auto* field = SceneObjectOfType<Field>(scene);
    FieldSquare square;
    if (field) square.half = field->chunkSize * static_cast<float>(field->sideChunks) * 0.5f;

    // ---- the battle entry and the road graphs
    Road* carRoad = nullptr;
    auto* entry = SceneObjectOfType<EntryPointGame>(scene);
    if (!entry) {
        problems.push_back({"/objects", "no EntryPointGame: nothing would build the battle"});
    } else {
        carRoad = entry->carRoad;  // humenRoad and roadUsers are required: the loader checked them
    }
    std::vector<Road*> roads = SceneObjectsOfType<Road>(scene);
    if (!carRoad)
        for (Road* r : roads)
            if (r->gameObject().name == "CarRoad") carRoad = r;
    if (!carRoad)
        problems.push_back(
            {"/objects", "no car road: the battle entry's carRoad is not set and no object 'CarRoad' has a Road"});
    for (Road* r : roads) {
        CheckRoad(*r, r == carRoad, paths, problems);
        CheckRoadNodes(*r, field ? &square : nullptr, paths, problems);
    }

    // ---- starts
    auto* keeper = SceneObjectOfType<SlimeKeeper>(scene);
    if (!keeper) {
        problems.push_back({"/objects", "no SlimeKeeper: the battle has no slime starts"});
    } else {
        auto at = [&] { return paths.OfComponent(keeper->gameObject(), "SlimeKeeper") + "/spawnPoint"; };
        if (keeper->spawnPoint.size() < static_cast<size_t>(kMinSlimeStarts))
            problems.push_back({at(), "the slime keeper has " + std::to_string(keeper->spawnPoint.size()) +
                                        " slime starts; a battle city needs at least " +
                                        std::to_string(kMinSlimeStarts)});
        for (size_t i = 0; i < keeper->spawnPoint.size(); ++i) {
            if (!keeper->spawnPoint[i]) {
                problems.push_back({at() + "/" + std::to_string(i), "slime start " + std::to_string(i) + " is not set"});
                continue;
            }
            CheckOnMesh(keeper->spawnPoint[i]->gameObject(), "slime start", paths, problems);
        }
    }
    CheckPedestrianStarts(scene, paths, problems);

    // ---- food inside the field
    if (!field) {
        problems.push_back({"/objects", "no Field: the battle has no battlefield grid"});
    } else {
        for (engine::GameObject* o : scene.engine.AllObjects()) {
            if (!o->activeInHierarchy() || !scene.Holds(*o)) continue;
            const auto* filter = o->layer == kFoodLayer ? o->GetComponent<engine::MeshFilter>() : nullptr;
            const bool cityFood = filter && filter->mesh;
            if (!cityFood && !o->GetComponent<Food>()) continue;
            const engine::Vector3 p = o->transform().position();
            if (!square.Contains(p)) {
                problems.push_back({paths.Of(*o), "food '" + o->Path() + "' at " + Where(p) +
                                                      " lies outside the field (" + square.Text() +
                                                      " on x and z): it would be in no chunk"});
                continue;
            }
            engine::NavMeshHit hit;
            if (cityFood && !engine::NavMesh::SamplePosition(engine::Vector3(p.x, 0, p.z), hit, kFoodOnMesh))
                problems.push_back(
                    {paths.Of(*o), "food '" + o->Path() + "' at " + Where(p) +
                                       " is not on the walkable floor: the food court would not make it food"});
        }
    }
    Report(scene.file, problems);
}

void CheckMenuCity(const engine::BuiltScene& scene) {
    BuildWalkableMesh(scene);
    const JsonPaths paths(scene.document);
    std::vector<Problem> problems;
    for (Road* r : SceneObjectsOfType<Road>(scene)) {
        CheckRoad(*r, false, paths, problems);
        CheckRoadNodes(*r, nullptr, paths, problems);
    }
    CheckPedestrianStarts(scene, paths, problems);
    Report(scene.file, problems);
}

const bool registered = engine::RegisterSceneCheck("scenes/NewYork", CheckBattleCity, PrepareEngine) &&
                        engine::RegisterSceneCheck("scenes/Village", CheckBattleCity, PrepareEngine) &&
                        engine::RegisterSceneCheck("scenes/MainMenu", CheckMenuCity, PrepareEngine);

}  // namespace
