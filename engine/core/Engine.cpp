/*
 * Runs the game world: it owns the objects, delivers component hooks, resumes routines, and
 * destroys objects and loads scenes. Step fixes the order within a frame, and EndOfFrame carries
 * out the destroys and the scene load that were put off during it. While a hook pass runs
 * (iterating above zero) the update lists are neither grown nor shrunk: destroyed components leave
 * null slots for Compact, and new ones wait in pendingHookAdds for FlushHookAdds. Routines work
 * alike: stopping one only marks it, and CleanRoutines frees it once no routine is executing.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <stdexcept>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"

namespace engine {

namespace {
// Waits are authored in float seconds: compare with a tolerance well below any frame time.
constexpr double kTimeEpsilon = 1e-5;
}  // namespace

// One started coroutine. The entry owns the coroutine frame, which CleanRoutines or the engine's
// destructor destroys. The life token outlives the owner, so it can be asked whether the owner
// pointer may still be followed, and the state is shared with the RoutineHandles given out.
struct Engine::RoutineEntry {
    Routine::Handle handle;
    Component* owner = nullptr;
    std::shared_ptr<LifeToken> ownerLife;
    std::shared_ptr<RoutineState> state;
    bool stopped = false;
    bool running = false;

    static void* operator new(std::size_t size) { return pool::Allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { pool::Free(p, size); }
};

// Engines nest: the newest becomes current and remembers the one before, which the destructor puts
// back.
Engine::Engine() : previous(current) {
    current = this;
    // Room for the activations of a busy frame (a slime's death and rebirth) without growing mid-play.
    activeChanges.reserve(256);
    // Room for every module type a game asks for, so a first lookup mid-play does not allocate.
    moduleLookups.reserve(64);
    // The size must stay a power of two, because the probing code wraps its index with size - 1 as
    // a mask.
    hookTypes.resize(1024);
}

// Each call hands out a new number. The atomic counter keeps the numbers distinct even when
// threads ask at the same time.
size_t Engine::NextModuleTypeSlot() {
    static std::atomic<size_t> next{0};
    return next++;
}

Engine::~Engine() {
    // Tear the world down with its hooks before the list is cleared.
    std::vector<GameObject*> roots;
    for (auto& o : objects)
        if (o && !o->transform().parent()) roots.push_back(o.get());
    DestroyObjectTrees(roots);
    CleanRoutines();
    // What is left here includes routines without an owner, which no object's destruction stopped;
    // their frames must be freed by hand.
    for (auto& r : routines)
        if (r->handle) r->handle.destroy();
    routines.clear();
    objects.clear();
    if (current == this) current = previous;
}

void Engine::ThrowNoEngine() { throw std::logic_error("no engine is running"); }

// ---------------------------------------------------------------- objects

GameObject* Engine::NewObject(std::string name, Transform* parent, bool building) {
    auto object = std::make_unique<GameObject>(GameObject::Key{}, this, std::move(name));
    GameObject* raw = object.get();
    raw->creationOrder = nextCreationOrder++;
    raw->building = building;
    objects.push_back(std::move(object));
    if (parent) raw->transform().SetParent(parent, false);
    raw->RefreshHierarchyActive();
    return raw;
}

GameObject* Engine::CreateGameObject(std::string name, Transform* parent) {
    return NewObject(std::move(name), parent, false);
}

// Components attached to such an object get neither Awake nor OnEnable until Wake clears the
// building flag and activates the tree.
GameObject* Engine::CreateUnbuilt(std::string name, Transform* parent) {
    return NewObject(std::move(name), parent, true);
}

void Engine::Wake(GameObject& root) {
    // Clear the building flags first so that hooks see a finished tree.
    std::vector<GameObject*> order;
    std::function<void(GameObject&)> collect = [&](GameObject& o) {
        o.building = false;
        order.push_back(&o);
        for (Transform* child : o.transform().children()) collect(child->gameObject());
    };
    collect(root);
    // The order is parents before children, so a parent's flag is up to date before its children
    // refresh theirs.
    for (GameObject* o : order) {
        o->RefreshHierarchyActive();
    }
    // Activity is asked again for each object, since a hook of an earlier one may have switched it
    // off.
    for (GameObject* o : order)
        if (o->activeInHierarchy()) Activate(*o, true);
}

void Engine::OnComponentAttached(Component* c) {
    c->order = nextComponentOrder++;
    startsPending = true;
    // Inserting during a pass would shift the slots that RunHook walks by index, so the component
    // waits. The start list is only appended to, and RunStarts reads its size anew each round, so
    // it can grow at any time.
    if (iterating > 0) {
        pendingHookAdds.push_back(c);
    } else {
        InsertInHookLists(c);
    }
    startList.push_back(c);
    GameObject& owner = c->gameObject();
    if (!owner.building && owner.activeInHierarchy()) {
        c->awoken = true;
        c->Awake();
        // Awake may have disabled the component or deactivated its object, or already led to
        // OnEnable through OnEnabledChanged; enabledCalled prevents a second delivery.
        if (c->enabled() && !c->enabledCalled && owner.activeInHierarchy()) {
            c->enabledCalled = true;
            c->OnEnable();
        }
    }
}

// Keeps a list ordered by the object's creation order, then by the component's add order. With
// (5,1) and (7,2) present, a third component added to object 5 has the key (5,3) and goes between
// them, so it is visited before object 7's.
void Engine::InsertSorted(std::vector<Component*>& list, Component* c) {
    auto key = [](const Component* x) {
        return std::pair<uint64_t, uint64_t>(x->gameObject().CreationOrder(), x->order);
    };
    auto k = key(c);
    // Most additions are to the newest object: check the end first.
    if (list.empty() || (list.back() && key(list.back()) < k)) {
        list.push_back(c);
        return;
    }
    auto it = std::lower_bound(list.begin(), list.end(), k, [&](const Component* x, const auto& kk) {
        return x == nullptr ? true : key(x) < kk;
    });
    list.insert(it, c);
}

void Engine::InsertInHookLists(Component* c) {
    const unsigned unused = KnownUnusedHooks(*c);
    if (!(unused & Component::kHookUpdate)) InsertSorted(updateList, c);
    if (!(unused & Component::kHookLateUpdate)) InsertSorted(lateList, c);
    if (!(unused & Component::kHookFixedUpdate)) InsertSorted(fixedList, c);
}

namespace {
// Drops the low bits, which alignment makes nearly constant, and takes the index from the upper
// half of the product, where the address bits are well mixed.
size_t HookTypeHash(const std::type_info* type, size_t mask) {
    const auto key = reinterpret_cast<std::uintptr_t>(type);
    return static_cast<size_t>((key >> 3) * 0x9E3779B97F4A7C15ull >> 32) & mask;
}
}  // namespace

// Looks the dynamic type up by linear probing. The search ends because the table is never more
// than half full, so an empty slot is always met. A result of 0 means that nothing is known yet,
// not that the type overrides the hooks.
unsigned Engine::KnownUnusedHooks(const Component& c) const {
    if (hookTypeCount == 0) return 0;
    const std::type_info* type = &typeid(c);
    const size_t mask = hookTypes.size() - 1;
    for (size_t i = HookTypeHash(type, mask);; i = (i + 1) & mask) {
        const HookTypeSlot& slot = hookTypes[i];
        if (slot.type == type) return slot.unused;
        if (!slot.type) return 0;
    }
}

void Engine::RememberUnusedHook(const Component& c, unsigned bit) {
    const std::type_info* type = &typeid(c);
    const size_t mask = hookTypes.size() - 1;
    for (size_t i = HookTypeHash(type, mask);; i = (i + 1) & mask) {
        HookTypeSlot& slot = hookTypes[i];
        if (slot.type == type) {
            // A newly learned bit asks the next RunHook of that kind to clear the type's other
            // components from its list in one sweep.
            if (!(slot.unused & bit)) sweepHooks |= bit;
            slot.unused |= bit;
            return;
        }
        if (!slot.type) {
            // Keep the table at most half full; past that, types are simply not remembered.
            if (2 * (hookTypeCount + 1) > hookTypes.size()) return;
            // With 1024 slots the 512th type still gets in and the 513th does not. Components of a
            // type left out are dropped one by one, each after its own first call.
            slot = {type, bit};
            ++hookTypeCount;
            sweepHooks |= bit;
            return;
        }
    }
}

void Engine::FlushHookAdds() {
    if (iterating > 0 || pendingHookAdds.empty()) return;
    std::vector<Component*> adds;
    // Takes the waiting list away first, so the loop walks a vector nobody else changes. Null
    // entries are components destroyed while they waited.
    adds.swap(pendingHookAdds);
    for (Component* c : adds) {
        if (!c) continue;
        InsertInHookLists(c);
    }
}

// Delivers the hooks for an object whose hierarchy flag has already changed. Awake comes once in a
// component's life, while OnEnable and OnDisable alternate, kept in pairs by enabledCalled.
void Engine::Activate(GameObject& object, bool nowActive) {
    // Components may be added by the hooks themselves: walk by index.
    auto& comps = object.components;
    if (nowActive) {
        startsPending = true;
        for (size_t i = 0; i < comps.size(); ++i) {
            Component* c = comps[i].get();
            // A hook of an earlier component may have deactivated the object; the remaining ones
            // then wait for the next activation.
            if (!object.activeInHierarchy()) return;
            if (!c->awoken) {
                c->awoken = true;
                c->Awake();
            }
            if (c->enabled() && !c->enabledCalled && object.activeInHierarchy()) {
                c->enabledCalled = true;
                c->OnEnable();
            }
        }
    } else {
        for (size_t i = 0; i < comps.size(); ++i) {
            Component* c = comps[i].get();
            if (c->enabledCalled) {
                c->enabledCalled = false;
                c->OnDisable();
            }
            // Routines stop with the object even if their component was disabled and so gets no
            // OnDisable.
            StopRoutinesOf(c);
        }
    }
}

void Engine::CollectActiveChanges(GameObject& o) {
    const bool was = o.hierarchyActive;
    o.RefreshHierarchyActive();
    // Objects still being built are left out because Wake delivers their hooks later; their flag
    // is refreshed all the same.
    if (was != o.hierarchyActive && !o.building) activeChanges.emplace_back(&o, o.hierarchyActive);
    for (Transform* child : o.transform().children()) CollectActiveChanges(child->gameObject());
}

void Engine::OnActiveChanged(GameObject& root) {
    // Recompute the subtree's hierarchy flags, then deliver hooks top-down. Hooks may activate
    // other objects (nested calls append after this call's stretch and drop theirs on return).
    const size_t first = activeChanges.size();
    CollectActiveChanges(root);
    const size_t end = activeChanges.size();
    for (size_t i = first; i < end; ++i) {
        // Copied rather than referenced, because a nested call may grow activeChanges and move its
        // elements.
        auto [o, active] = activeChanges[i];
        // An earlier hook may have switched the object back; the nested call has then dealt with
        // it and this entry is out of date.
        if (o->activeInHierarchy() == active) Activate(*o, active);
    }
    activeChanges.resize(first);
}

// For an object that is inactive or unbuilt, or a component not yet awake, only the flag matters
// for now: Activate reads it when the time comes. startsPending is set before that check, so that
// RunStarts looks again.
void Engine::OnEnabledChanged(Component& c) {
    if (c.enabled()) startsPending = true;
    GameObject& o = c.gameObject();
    if (o.building || !o.activeInHierarchy() || !c.awoken) return;
    if (c.enabled() && !c.enabledCalled) {
        c.enabledCalled = true;
        c.OnEnable();
    } else if (!c.enabled() && c.enabledCalled) {
        c.enabledCalled = false;
        c.OnDisable();
    }
}

void Engine::Destroy(Object* object, float delaySeconds) {
    if (!object || !object->Life()->alive) return;
    if (delaySeconds > 0) {
        // The delay counts in scaled game time: asked at time 10 with a delay of 2, the object
        // goes at the end of the first frame that reaches 12, and never while timeScale is 0.
        // destroyRequested stays unset, so a plain Destroy can still come first.
        delayedDestroys.push_back({time.time + delaySeconds, object->Life(), object});
        return;
    }
    if (object->destroyRequested) return;
    if (dynamic_cast<Transform*>(object)) throw std::logic_error("a Transform cannot be destroyed on its own");
    // Marks the object so that further requests in the same frame do not queue it twice. It stays
    // alive, hooks included, until EndOfFrame.
    object->destroyRequested = true;
    destroyQueue.push_back({object->Life(), object});
}

// Hooks run and memory is freed before this returns, so the caller must not use the object
// afterwards. Called from inside a hook pass, Compact does nothing and the null slots wait for a
// later call.
void Engine::DestroyImmediate(Object* object) {
    if (!object || !object->Life()->alive) return;
    if (dynamic_cast<Transform*>(object)) throw std::logic_error("a Transform cannot be destroyed on its own");
    DestroyNow(object);
    Compact();
}

void Engine::DestroyNow(Object* object) {
    if (!object->Life()->alive) return;
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        DestroyObjectTree(*go);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        DestroyComponentNow(*c);
    }
}

void Engine::DestroyComponentNow(Component& c) {
    if (!c.Life()->alive) return;
    if (c.enabledCalled) {
        c.enabledCalled = false;
        c.OnDisable();
    }
    // OnDestroy goes only to components that had their Awake.
    if (c.awoken) c.OnDestroy();
    StopRoutinesOf(&c);
    c.MarkDead();
    // Slots are cleared, not erased, because this may run inside a hook while RunHook or RunStarts
    // is walking one of these lists by index.
    for (auto* list : {&updateList, &lateList, &fixedList, &startList, &pendingHookAdds})
        std::replace(list->begin(), list->end(), &c, static_cast<Component*>(nullptr));
    listsDirty = true;
    auto& comps = c.gameObject().components;
    auto it = std::find_if(comps.begin(), comps.end(), [&](auto& p) { return p.get() == &c; });
    if (it != comps.end()) {
        // The component is moved out before the erase, so its destructor runs at the end of this
        // block, when the vector is consistent again.
        std::unique_ptr<Component> hold = std::move(*it);
        comps.erase(it);
    }
}

void Engine::DestroyObjectTree(GameObject& root) {
    GameObject* one = &root;
    DestroyObjectTrees(std::span<GameObject* const>(&one, 1));
}

void Engine::DestroyObjectTrees(std::span<GameObject* const> roots) {
    // One pass for any number of trees, so unloading a scene of thousands of roots stays linear.
    std::vector<GameObject*> order;
    std::function<void(GameObject&)> collect = [&](GameObject& o) {
        order.push_back(&o);
        for (Transform* child : o.transform().children()) collect(child->gameObject());
    };
    for (GameObject* r : roots)
        if (r && r->Life()->alive) collect(*r);
    if (order.empty()) return;
    // All OnDisable calls come before the first OnDestroy, across all the trees, and nothing in
    // them is marked dead or freed here until both rounds are over.
    for (GameObject* o : order) {
        for (size_t i = 0; i < o->components.size(); ++i) {
            Component* c = o->components[i].get();
            if (c->enabledCalled) {
                c->enabledCalled = false;
                c->OnDisable();
            }
        }
    }
    for (GameObject* o : order) {
        for (size_t i = 0; i < o->components.size(); ++i) {
            Component* c = o->components[i].get();
            if (c->awoken) c->OnDestroy();
        }
    }
    std::vector<const Component*> dead;
    for (GameObject* o : order) {
        o->MarkDead();
        for (auto& c : o->components) {
            c->MarkDead();
            dead.push_back(c.get());
        }
    }
    // With the addresses sorted, one walk over the routines and one over each hook list can test
    // every owner by binary search, instead of scanning them again for each dead component.
    std::sort(dead.begin(), dead.end());
    auto isDead = [&](const Component* c) { return c && std::binary_search(dead.begin(), dead.end(), c); };
    for (auto& r : routines)
        if (!r->stopped && isDead(r->owner)) {
            r->stopped = true;
            r->state->done = true;
        }
    for (auto* list : {&updateList, &lateList, &fixedList, &startList, &pendingHookAdds})
        for (auto& c : *list)
            if (isDead(c)) c = nullptr;
    listsDirty = true;
    // Detach from surviving parents, then free the subtrees.
    for (GameObject* r : roots) {
        if (!r) continue;
        // A parent that is dying too was marked dead above and goes with its children, so only a
        // surviving parent must forget the child.
        if (Transform* p = r->transform().parent(); p && p->gameObject().Life()->alive) {
            auto& siblings = p->childList;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), &r->transform()), siblings.end());
            r->transform().parentTransform = nullptr;
        }
    }
    std::vector<GameObject*> sorted(order.begin(), order.end());
    std::sort(sorted.begin(), sorted.end());
    // Freed objects leave null slots, so positions in the vector hold until Compact; AllObjects
    // and LiveObjectCount skip them.
    for (auto& o : objects)
        if (o && std::binary_search(sorted.begin(), sorted.end(), o.get())) o.reset();
    objectsDirty = true;
}

void Engine::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    GameObject& root = object->transform().root()->gameObject();
    // The mark goes on the root because UnloadSceneObjects looks only at roots: keeping one child
    // keeps its whole tree.
    root.persistent = true;
}

std::vector<GameObject*> Engine::AllObjects() const {
    std::vector<GameObject*> out;
    out.reserve(objects.size());
    for (auto& o : objects)
        if (o) out.push_back(o.get());
    return out;
}

size_t Engine::LiveObjectCount() const {
    return static_cast<size_t>(std::count_if(objects.begin(), objects.end(), [](auto& o) { return o != nullptr; }));
}

void Engine::Compact() {
    // A running pass holds indexes into these lists, so the dirty flags stay set and the work is
    // left to a later call.
    if (iterating > 0) return;
    if (objectsDirty) {
        std::erase(objects, nullptr);
        objectsDirty = false;
    }
    if (listsDirty) {
        for (auto* list : {&updateList, &lateList, &fixedList, &startList}) std::erase(*list, nullptr);
        listsDirty = false;
    }
}

// ---------------------------------------------------------------- frame

void Engine::RunStarts() {
    // A component waiting for Start can only become ready through an attach, an activation or an
    // enable, which set startsPending: without one since the last pass, the pass would find nothing.
    if (startList.empty() || !startsPending) return;
    // Cleared before the pass, so that an attach, activation or enable made by a Start hook sets
    // it again for the next one.
    startsPending = false;
    ++iterating;
    // Start runs once, before the first update, for components that are enabled and active.
    for (size_t i = 0; i < startList.size(); ++i) {
        Component* c = startList[i];
        if (!c || c->started) continue;
        // A component that is not ready keeps its place in the list and is looked at again in a
        // later pass.
        if (!c->awoken || !c->enabled() || !c->gameObject().activeInHierarchy()) continue;
        c->started = true;
        c->Start();
        // Only the slot is touched after Start, since the component may have destroyed itself in
        // it.
        startList[i] = nullptr;
    }
    --iterating;
    std::erase_if(startList, [](Component* c) { return c == nullptr || c->started; });
    FlushHookAdds();
}

// Calls one hook on each started, enabled and active component, in list order. It also learns
// which types lack the hook: the base version sets a bit when called, and the type then leaves the
// list.
void Engine::RunHook(std::vector<Component*>& list, Hook hook) {
    ++iterating;
    const unsigned bit = hook == Hook::Update ? Component::kHookUpdate
                         : hook == Hook::LateUpdate ? Component::kHookLateUpdate
                                                    : Component::kHookFixedUpdate;
    if (sweepHooks & bit) {
        sweepHooks &= ~bit;
        for (Component*& c : list)
            if (c && (KnownUnusedHooks(*c) & bit)) {
                c = nullptr;
                listsDirty = true;
            }
    }
    // The length holds for the whole pass, because components added meanwhile are parked and
    // destroyed ones only leave null slots.
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!c) continue;
        if (c->unusedHooks & bit) {
            RememberUnusedHook(*c, bit);
            list[i] = nullptr;
            listsDirty = true;
            continue;
        }
        if (!c->started || !c->enabled() || !c->gameObject().activeInHierarchy()) continue;
        switch (hook) {
            case Hook::Update: c->Update(); break;
            case Hook::LateUpdate: c->LateUpdate(); break;
            case Hook::FixedUpdate: c->FixedUpdate(); break;
        }
        // The list slot may have been cleared by a destroy inside the hook.
        if (list[i] && (c->unusedHooks & bit)) {
            RememberUnusedHook(*c, bit);
            list[i] = nullptr;
            listsDirty = true;
        }
    }
    --iterating;
    FlushHookAdds();
}

// Runs one frame. A negative delta counts as zero and a long one is cut to maximumDeltaTime, which
// also limits how many physics steps can follow a stall. Scaled time drives physics and delayed
// destroys, while unscaled time runs on even when timeScale is 0.
void Engine::Step(double wallDelta) {
    // 1. input
    if (inputFeeder) inputFeeder(input, time.frameCount + 1);
    input.BeginFrame();

    // 2. time
    double unscaled = std::clamp(wallDelta, 0.0, static_cast<double>(time.maximumDeltaTime));
    time.frameCount++;
    time.unscaledDeltaTime = static_cast<float>(unscaled);
    time.deltaTime = static_cast<float>(unscaled * time.timeScale);
    time.unscaledTime += unscaled;
    time.time += unscaled * time.timeScale;

    // Runs before the physics steps so that new components get FixedUpdate in their first frame;
    // the later call picks up those that the physics steps brought in.
    RunStarts();

    // 3. physics steps
    time.fixedAccumulator += unscaled * time.timeScale;
    const double fixed = time.fixedDeltaTime;
    // With a step of 0.02 and 0.05 accumulated, two steps run and 0.01 is carried to the next
    // frame. The test for a positive step keeps a zero from looping forever.
    while (time.fixedAccumulator + kTimeEpsilon >= fixed && fixed > 0) {
        time.fixedAccumulator -= fixed;
        time.fixedTime += fixed;
        time.inFixedStep = true;
        RunHook(fixedList, Hook::FixedUpdate);
        for (size_t i = 0; i < modules.size(); ++i) modules[i]->OnFixedStep(time.fixedDeltaTime);
        time.inFixedStep = false;
    }
    // The tolerance lets a step run up to 0.00001 early, which leaves a tiny negative rest; it is
    // dropped here.
    if (time.fixedAccumulator < 0) time.fixedAccumulator = 0;

    // 4. updates, routines, late updates
    RunStarts();
    RunHook(updateList, Hook::Update);
    // Routines resume after every Update and before any LateUpdate, so LateUpdate sees what they
    // changed.
    TickRoutines();
    for (size_t i = 0; i < modules.size(); ++i) modules[i]->OnAfterUpdate();
    RunHook(lateList, Hook::LateUpdate);

    // 5. visibility / drawing / sound
    for (size_t i = 0; i < modules.size(); ++i) modules[i]->OnLateFrame();

    // 6. end of frame
    EndOfFrame();
}

// Due delayed destroys first join the ordinary queue, then the queue is emptied, and a requested
// scene load comes last, when no hook or routine pass of this frame is running.
void Engine::EndOfFrame() {
    for (size_t i = 0; i < delayedDestroys.size();) {
        auto& d = delayedDestroys[i];
        if (!d.life->alive) {
            delayedDestroys.erase(delayedDestroys.begin() + static_cast<long>(i));
        } else if (d.at <= time.time + kTimeEpsilon) {
            // Taken before the erase, after which d no longer refers to this entry.
            Object* o = d.object;
            delayedDestroys.erase(delayedDestroys.begin() + static_cast<long>(i));
            Destroy(o);
        } else {
            ++i;
        }
    }
    // OnDestroy hooks may ask for more destroys: drain until empty.
    while (!destroyQueue.empty()) {
        std::vector<QueuedDestroy> batch;
        // Hooks push new requests into destroyQueue, so each round walks its own batch. An object
        // may also have died with an earlier one of the batch, hence the check of its life token.
        batch.swap(destroyQueue);
        for (auto& q : batch)
            if (q.life->alive) DestroyNow(q.object);
    }
    CleanRoutines();
    Compact();
    if (pendingLoad) {
        // Flag and name are taken before loading, so a LoadScene call made by the scene's builder
        // is kept for the end of the next frame.
        pendingLoad = false;
        std::string name = std::move(pendingSceneName);
        PerformLoad(name);
    }
}

// ---------------------------------------------------------------- routines

RoutineHandle Engine::StartRoutine(Component* owner, Routine routine) {
    if (!routine) return {};
    if (owner && !owner->gameObject().activeInHierarchy()) {
        Debug::LogError("Coroutine couldn't be started because the game object '" + owner->gameObject().name +
                        "' is inactive!");
        return {};
    }
    auto entry = std::make_unique<RoutineEntry>();
    entry->handle = routine.Release();
    entry->owner = owner;
    if (owner) entry->ownerLife = owner->Life();
    entry->state = std::allocate_shared<RoutineState>(pool::Allocator<RoutineState>());
    entry->state->id = ++nextRoutineId;
    RoutineHandle handle(entry->state);
    // The routine may start others and make the vector reallocate, but the entry itself lives on
    // the heap, so this pointer stays good.
    RoutineEntry* raw = entry.get();
    routines.push_back(std::move(entry));

    // The first segment runs now.
    raw->running = true;
    // While the depth is above zero CleanRoutines frees nothing, so no coroutine frame is
    // destroyed while it is executing.
    ++routineDepth;
    raw->handle.resume();
    --routineDepth;
    raw->running = false;
    auto& promise = raw->handle.promise();
    if (raw->handle.done() || raw->stopped) {
        raw->state->done = true;
        raw->stopped = true;
        if (promise.exception) {
            // An exception from the first segment goes to whoever called StartRoutine. The entry
            // is already marked stopped and is freed by a later CleanRoutines.
            std::exception_ptr e = promise.exception;
            promise.exception = nullptr;
            std::rethrow_exception(e);
        }
    }
    return handle;
}

// Only marks the routine, which lets a routine stop itself. Setting done also releases any other
// routine that waits for this one.
void Engine::StopRoutine(const RoutineHandle& handle) {
    if (!handle) return;
    for (auto& r : routines) {
        if (r->state == handle.State()) {
            r->stopped = true;
            r->state->done = true;
        }
    }
}

void Engine::StopRoutinesOf(const Component* owner) {
    for (auto& r : routines) {
        if (r->owner == owner && !r->stopped) {
            r->stopped = true;
            r->state->done = true;
        }
    }
}

size_t Engine::RunningRoutineCount() const {
    return static_cast<size_t>(std::count_if(routines.begin(), routines.end(), [](auto& r) { return !r->stopped; }));
}

void Engine::TickRoutines() {
    const uint64_t frame = time.frameCount;
    // Routines started during this pass have already run their first segment and are not visited
    // until the next frame.
    const size_t n = routines.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry* r = routines[i].get();
        if (r->stopped || r->running) continue;
        // The token must be asked first: once the owner is dead, the pointer to it must not be
        // followed.
        if (r->owner && (!r->ownerLife->alive || !r->owner->gameObject().activeInHierarchy())) {
            r->stopped = true;
            r->state->done = true;
            continue;
        }
        RoutineWait& w = r->handle.promise().wait;
        if (w.frame >= frame) continue;  // suspended this frame: earliest resume is the next one
        bool ready = false;
        switch (w.kind) {
            case WaitKind::None:
            case WaitKind::NextFrame: ready = true; break;
            case WaitKind::Seconds: ready = time.time + kTimeEpsilon >= w.until; break;
            case WaitKind::Realtime: ready = time.unscaledTime + kTimeEpsilon >= w.until; break;
            // An empty predicate is never ready, so such a routine waits until something stops it.
            case WaitKind::Until: ready = w.predicate && w.predicate(); break;
            case WaitKind::Routine: ready = !w.other || w.other->done; break;
        }
        if (!ready) continue;
        // The old wait is cleared before resuming because the routine's next wait is written to
        // the same place; clearing it afterwards would wipe the new one.
        w.predicate = nullptr;
        w.other.reset();
        w.kind = WaitKind::None;
        r->running = true;
        ++routineDepth;
        r->handle.resume();
        --routineDepth;
        r->running = false;
        if (r->handle.done()) {
            r->stopped = true;
            r->state->done = true;
            auto& promise = r->handle.promise();
            if (promise.exception) {
                std::exception_ptr e = promise.exception;
                promise.exception = nullptr;
                // The rethrow skips the cleanup at the end of the pass, so the finished entry is
                // freed here. The exception was copied out first, as its promise dies with the
                // frame.
                CleanRoutines();
                std::rethrow_exception(e);
            }
        }
    }
    CleanRoutines();
}

// Destroys the coroutine frames of stopped routines and drops their entries. Handles given out
// stay valid, since they share the state and not the frame.
void Engine::CleanRoutines() {
    if (routineDepth > 0) return;
    std::erase_if(routines, [](const std::unique_ptr<RoutineEntry>& r) {
        if (!r->stopped || r->running) return false;
        if (r->handle) r->handle.destroy();
        return true;
    });
}

// ---------------------------------------------------------------- scenes

void Engine::RegisterScene(const std::string& name, SceneBuilder builder) {
    for (auto& [n, b] : registeredScenes) {
        if (n == name) {
            // Registering a name again replaces its builder.
            b = std::move(builder);
            return;
        }
    }
    registeredScenes.emplace_back(name, std::move(builder));
}

// Only notes the request, and EndOfFrame carries it out. Of several requests in one frame the last
// one wins.
void Engine::LoadScene(const std::string& nameOrPath) {
    pendingLoad = true;
    pendingSceneName = nameOrPath;
}

void Engine::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList.size()))
        throw std::out_of_range("Scene with build index " + std::to_string(buildIndex) + " is not in the build list");
    LoadScene(buildList[static_cast<size_t>(buildIndex)]);
}

// Replaces the scene before returning, so objects of the old scene that the caller holds are gone
// afterwards unless they are persistent.
void Engine::LoadSceneNow(const std::string& nameOrPath) { PerformLoad(nameOrPath); }

void Engine::UnloadSceneObjects() {
    std::vector<GameObject*> roots;
    for (auto& o : objects)
        if (o && !o->transform().parent() && !o->persistent) roots.push_back(o.get());
    DestroyObjectTrees(roots);
    // Requests for objects that died with the scene are dropped; those for surviving persistent
    // objects stay queued.
    std::erase_if(destroyQueue, [](const QueuedDestroy& q) { return !q.life->alive; });
    CleanRoutines();
    Compact();
}

// Finds the builder before anything is unloaded, so an unknown name throws with the old scene
// still intact. Registered scenes take precedence over the resolver.
void Engine::PerformLoad(const std::string& nameOrPath) {
    Scene next;
    next.name = nameOrPath;
    // Holds a copy, so the running function survives even if the builder registers scenes and
    // changes the list.
    SceneBuilder builder;
    for (auto& [n, b] : registeredScenes)
        if (n == nameOrPath) builder = b;
    if (!builder && sceneResolver) builder = sceneResolver(nameOrPath, next);
    if (!builder) throw std::runtime_error("Scene '" + nameOrPath + "' couldn't be loaded: it is not registered");
    for (size_t i = 0; i < buildList.size(); ++i)
        if (buildList[i] == next.name) next.buildIndex = static_cast<int>(i);

    // Order matters: the old objects get their last hooks while the old scene is still active,
    // then modules hear of the unload, and only then does the builder fill the new scene.
    UnloadSceneObjects();
    for (size_t i = 0; i < modules.size(); ++i) modules[i]->OnSceneUnloaded();
    activeScene = next;
    activeScene.isLoaded = true;
    builder(*this, activeScene);
    for (size_t i = 0; i < modules.size(); ++i) modules[i]->OnSceneLoaded();
    sceneLoaded.Raise(activeScene);
}

// ---------------------------------------------------------------- modules

void Engine::AddModule(EngineModule* module) {
    if (std::find(modules.begin(), modules.end(), module) == modules.end()) modules.push_back(module);
    // Remembered lookups may no longer hold once the set of modules changes, so they are all
    // forgotten, here and in RemoveModule.
    for (auto& lookup : moduleLookups) lookup = {};
}

void Engine::RemoveModule(EngineModule* module) {
    std::erase(modules, module);
    for (auto& lookup : moduleLookups) lookup = {};
}

// ---------------------------------------------------------------- facades

void Destroy(Object* object, float delaySeconds) { Engine::Current().Destroy(object, delaySeconds); }
// The free functions act on the current engine, which with nested engines is the innermost one.
void DestroyImmediate(Object* object) { Engine::Current().DestroyImmediate(object); }
void DontDestroyOnLoad(GameObject* object) { Engine::Current().DontDestroyOnLoad(object); }

}  // namespace engine
