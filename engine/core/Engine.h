#pragma once
// The running engine: owns the objects of the loaded scene and the persistent ones, runs the
// frame (input, time, physics steps, updates, routines, late updates, visibility, end of frame),
// schedules routines and loads scenes. One engine is current at a time; the static facades
// (Time, Input, Screen, SceneManager, Instantiate...) talk to it.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace engine {

class GameObject;
class Component;
class Transform;

// Engine services (physics, navigation, rendering, audio) hook into the frame through modules.
class EngineModule {
public:
    virtual ~EngineModule() = default;
    // After the FixedUpdate hooks of one physics step.
    virtual void OnFixedStep(float dt) {}
    // After Update and the routines, before LateUpdate: movers driven by what Update decided
    // (navigation agents), so late updates (cameras) see this frame's positions.
    virtual void OnAfterUpdate() {}
    // After LateUpdate: visibility, sound positions, drawing.
    virtual void OnLateFrame() {}
    // After the old scene's objects are gone, before the new scene is built.
    virtual void OnSceneUnloaded() {}
    // After the new scene's objects are built and awake.
    virtual void OnSceneLoaded() {}
    // Once, right after Engine::Service made this module and registered it.
    virtual void OnServiceStart() {}
};

struct Scene {
    std::string name;
    std::string path;
    int buildIndex = -1;
    bool isLoaded = false;
    // The scene file's "settings" block (navigation, physics...), null when there is none.
    std::shared_ptr<const nlohmann::json> settings;
};

// Builds a scene's objects into the engine (from a data file, or by code in tests).
using SceneBuilder = std::function<void(class Engine&, Scene&)>;

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Asked for by every static facade, many times a frame: kept inline.
    static Engine& Current() {
        if (!current) ThrowNoEngine();
        return *current;
    }
    static Engine* CurrentOrNull() { return current; }

    // ---- objects
    GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
    // Like CreateGameObject, but hooks wait until Wake(): used by loaders that fill fields first.
    GameObject* CreateUnbuilt(std::string name, Transform* parent = nullptr);
    // Delivers Awake/OnEnable to a subtree built with CreateUnbuilt, in creation order.
    void Wake(GameObject& root);
    void Destroy(Object* object, float delaySeconds = 0);
    void DestroyImmediate(Object* object);
    void DontDestroyOnLoad(GameObject* object);
    // Live objects in creation order (destroyed ones are skipped).
    std::vector<GameObject*> AllObjects() const;
    size_t LiveObjectCount() const;
    template <class F>
    void ForEachObject(F&& f) const {
        for (auto& o : objects)
            if (o) f(*o);
    }

    // ---- frame
    // Runs one frame with the given wall-clock delta (seconds).
    void Step(double wallDelta);
    // Called at the start of each frame to feed input (window, script, autopilot).
    std::function<void(InputState&, uint64_t frame)> inputFeeder;

    TimeState time;
    InputState input;
    ScreenState screen;

    // ---- routines
    RoutineHandle StartRoutine(Component* owner, Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopRoutinesOf(const Component* owner);
    size_t RunningRoutineCount() const;

    // ---- scenes
    // Build list: index -> scene name. A name is resolved to a builder through sceneResolver.
    std::vector<std::string> buildList;
    std::function<SceneBuilder(const std::string& nameOrPath, Scene& scene)> sceneResolver;
    void RegisterScene(const std::string& name, SceneBuilder builder);
    // Loads at the end of the current frame (the last request wins).
    void LoadScene(const std::string& nameOrPath);
    void LoadScene(int buildIndex);
    // Loads now (outside a frame: start-up and tests).
    void LoadSceneNow(const std::string& nameOrPath);
    const Scene& ActiveScene() const { return activeScene; }
    bool IsSceneLoadPending() const { return pendingLoad; }
    Event<const Scene&> sceneLoaded;

    // ---- modules
    void AddModule(EngineModule* module);
    void RemoveModule(EngineModule* module);
    // The first module that is a T, or none. Services are asked for many times a frame, so the
    // answer is remembered per type until the module list changes.
    template <class T>
    T* GetModule() const {
        const size_t slot = ModuleTypeSlot<T>();
        if (slot < moduleLookups.size() && moduleLookups[slot].known) return static_cast<T*>(moduleLookups[slot].found);
        T* found = nullptr;
        for (auto* m : modules)
            if ((found = dynamic_cast<T*>(m))) break;
        if (slot >= moduleLookups.size()) moduleLookups.resize(slot + 1);
        moduleLookups[slot] = {found, true};
        return found;
    }
    // Owned objects that live as long as the engine (services, input feeders...).
    void Own(std::shared_ptr<void> service) { owned.push_back(std::move(service)); }

    // ---- services: modules the engine makes, owns and keeps one of per type (the physics
    // world, audio, rendering, navigation, the event system, the game's sound board...).
    // Service makes T(Engine&) on first use, registers it as a module and calls its
    // OnServiceStart; FindService never makes one.
    template <class T>
    T& Service() {
        if (T* existing = FindService<T>()) return *existing;
        auto made = std::make_shared<T>(*this);
        AddModule(made.get());
        Own(made);
        made->OnServiceStart();
        return *made;
    }
    template <class T>
    T* FindService() const {
        return GetModule<T>();
    }

    // ---- hooks bookkeeping (called by GameObject/Component)
    void OnComponentAttached(Component* c);
    void OnActiveChanged(GameObject& root);
    void OnEnabledChanged(Component& c);

private:
    friend class GameObject;
    struct RoutineEntry;
    static inline Engine* current = nullptr;
    [[noreturn]] static void ThrowNoEngine();
    struct ModuleLookup {
        void* found = nullptr;  // a T*, for the type of this slot
        bool known = false;
    };
    static size_t NextModuleTypeSlot();
    template <class T>
    static size_t ModuleTypeSlot() {
        static const size_t slot = NextModuleTypeSlot();
        return slot;
    }
    mutable std::vector<ModuleLookup> moduleLookups;
    enum class Hook { Update, LateUpdate, FixedUpdate };

    GameObject* NewObject(std::string name, Transform* parent, bool building);
    void CollectActiveChanges(GameObject& o);
    // Objects whose hierarchy state changed, per (possibly nested) activation: each call uses the
    // stretch it appended, so the list keeps its capacity across frames.
    std::vector<std::pair<GameObject*, bool>> activeChanges;
    void RunHook(std::vector<Component*>& list, Hook hook);
    // Whether a hook is the empty default is a property of the component's type: once one
    // component of a type has shown it, the others of that type are left out of that hook's list
    // (they would only be visited to find the same). A fixed-size table: nothing allocates in play.
    struct HookTypeSlot {
        const std::type_info* type = nullptr;
        unsigned unused = 0;  // Component::kHook* bits
    };
    std::vector<HookTypeSlot> hookTypes;
    size_t hookTypeCount = 0;
    unsigned sweepHooks = 0;  // hooks whose lists may still hold components of types found unused
    unsigned KnownUnusedHooks(const Component& c) const;
    void RememberUnusedHook(const Component& c, unsigned bit);
    void InsertInHookLists(Component* c);
    void RunStarts();
    void FlushHookAdds();
    void InsertSorted(std::vector<Component*>& list, Component* c);
    void TickRoutines();
    void CleanRoutines();
    void EndOfFrame();
    void DestroyNow(Object* object);
    void DestroyObjectTree(GameObject& object);
    void DestroyObjectTrees(std::span<GameObject* const> roots);
    void DestroyComponentNow(Component& c);
    void Activate(GameObject& object, bool nowActive);
    void PerformLoad(const std::string& nameOrPath);
    void UnloadSceneObjects();
    void Compact();

    std::vector<std::unique_ptr<GameObject>> objects;
    std::vector<Component*> updateList, lateList, fixedList, startList, pendingHookAdds;
    int iterating = 0;
    bool listsDirty = false;
    bool objectsDirty = false;  // destroyed objects left empty slots in `objects`
    bool startsPending = false;  // something may have become ready to Start since the last pass

    std::vector<std::unique_ptr<RoutineEntry>> routines;
    uint64_t nextRoutineId = 0;
    int routineDepth = 0;

    struct DelayedDestroy {
        double at;
        std::shared_ptr<LifeToken> life;
        Object* object;
    };
    struct QueuedDestroy {
        std::shared_ptr<LifeToken> life;  // the object may be freed before the queue is drained
        Object* object;
    };
    std::vector<QueuedDestroy> destroyQueue;
    std::vector<DelayedDestroy> delayedDestroys;

    Scene activeScene;
    bool pendingLoad = false;
    std::string pendingSceneName;
    std::vector<std::pair<std::string, SceneBuilder>> registeredScenes;

    std::vector<EngineModule*> modules;
    std::vector<std::shared_ptr<void>> owned;
    Engine* previous = nullptr;
    uint64_t nextCreationOrder = 1;
    uint64_t nextComponentOrder = 1;
};

// ---- static facades, named as game code expects them
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
void Destroy(Object* object, float delaySeconds = 0);
void DestroyImmediate(Object* object);
void DontDestroyOnLoad(GameObject* object);

class SceneManager {
public:
    static void LoadScene(const std::string& name) { Engine::Current().LoadScene(name); }
    static void LoadScene(int buildIndex) { Engine::Current().LoadScene(buildIndex); }
    static const Scene& GetActiveScene() { return Engine::Current().ActiveScene(); }
};

}  // namespace engine
