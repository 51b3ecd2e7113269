#pragma once
// Components: behaviour attached to a game object. The engine calls the hooks below only while
// the component is enabled and its object is active in the hierarchy.
#include <string>
#include <type_traits>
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

    // Lifecycle hooks.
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

}  // namespace engine
