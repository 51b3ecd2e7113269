#pragma once
// Components: behaviour attached to a game object. The engine calls the hooks below only while
// the component is enabled and its object is active in the hierarchy.
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
class Engine;

class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *owner; }
    Transform& transform() const;
    const std::string& name() const;

    bool enabled() const { return isEnabled; }
    void SetEnabled(bool value);
    // Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    // Routines run on this component and stop when its object is deactivated or destroyed.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();

    // The type name this component was registered under (empty for unregistered types).
    const std::string& TypeName() const { return typeName; }

    // Lifecycle hooks. The defaults of Update, LateUpdate and FixedUpdate tell the engine that the
    // type has no such hook, and it stops visiting that hook for every component of the type: an
    // override must never call them (Component::Update() and the like).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() { unusedHooks |= kHookUpdate; }
    virtual void LateUpdate() { unusedHooks |= kHookLateUpdate; }
    virtual void FixedUpdate() { unusedHooks |= kHookFixedUpdate; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnTriggerExit(Collider& other) {}

    // Called after a copy has been built from data, once its references are resolved and before
    // Awake; lets a component set up what depends on its fields.
    virtual void OnDataLoaded() {}

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class Engine;
    static constexpr unsigned kHookUpdate = 1, kHookLateUpdate = 2, kHookFixedUpdate = 4;

    GameObject* owner = nullptr;
    std::string typeName;
    uint64_t order = 0;        // engine-wide add order, for deterministic visiting
    unsigned unusedHooks = 0;  // hooks found to be the empty defaults
    bool isEnabled = true;
    bool awoken = false;
    bool started = false;
    bool enabledCalled = false;  // OnEnable delivered and not yet matched by OnDisable
};

namespace detail {
// dynamic_cast walks the class hierarchy and compares type names on every call; components are
// looked up by type many times a frame. How a component of a given dynamic type converts to T is
// the same for every object of that type, so each thread remembers it per target type in a small
// direct-mapped table keyed by the dynamic type. Answers are exactly dynamic_cast's.
template <class T, class Base = Component>
struct ComponentCast {
    static constexpr std::ptrdiff_t kNotT = PTRDIFF_MIN;
    struct Slot {
        const std::type_info* type = nullptr;
        std::ptrdiff_t offset = kNotT;
    };
    static constexpr int kSlotBits = 6;
    static constexpr size_t kSlots = size_t{1} << kSlotBits;
    static constexpr bool kExact = std::is_final_v<T> && std::is_base_of_v<Base, T>;
    static inline thread_local Slot slots[kSlots];

    static T* From(Base* c) {
        const std::type_info* type = &typeid(*c);
        if constexpr (kExact)
            if (type == &typeid(T)) return static_cast<T*>(c);
        const auto key = reinterpret_cast<std::uintptr_t>(type);
        Slot& slot = slots[static_cast<size_t>((key >> 3) * 0x9E3779B97F4A7C15ull >> (64 - kSlotBits))];
        if (slot.type != type) {
            T* cast = nullptr;
            // Nothing derives from a final T: the exact type decides, without a hierarchy walk.
            if constexpr (kExact) cast = *type == typeid(T) ? static_cast<T*>(c) : nullptr;
            else cast = dynamic_cast<T*>(c);
            slot.type = type;
            slot.offset = cast ? reinterpret_cast<char*>(cast) - reinterpret_cast<char*>(c) : kNotT;
            return cast;
        }
        if (slot.offset == kNotT) return nullptr;
        return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + slot.offset);
    }
};
}  // namespace detail

}  // namespace engine
