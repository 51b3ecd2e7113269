#pragma once
// A game object: a name, a layer, an active flag, one Transform and an ordered list of components.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

struct ObjectData;  // the authored data an object was built from (engine/data)

class GameObject final : public Object {
public:
    // Creates an object in the current engine's scene, active, at the origin (or under `parent`).
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
    ~GameObject() override;

    struct Key {
    private:
        friend class Engine;
        Key() = default;
    };
    GameObject(Key, Engine* engine, std::string name);

    std::string name;
    int layer = 0;
    std::string tag;

    Transform& transform() { return *transformComponent; }
    const Transform& transform() const { return *transformComponent; }

    bool activeSelf() const { return selfActive; }
    bool activeInHierarchy() const { return hierarchyActive; }
    void SetActive(bool value);

    template <class T, class... A>
    T* AddComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        Attach(std::move(c), {});
        return raw;
    }
    // Adds an already built component (used by the data loader); `typeName` is its registered name.
    Component* AddComponent(std::unique_ptr<Component> component, std::string typeName);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components)
            if (auto* t = detail::ComponentCast<T>::From(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components)
            if (auto* t = detail::ComponentCast<T>::From(c.get())) out.push_back(t);
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !hierarchyActive) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* child : transformComponent->children())
            if (auto* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = transformComponent; t; t = t->parent())
            if (auto* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }

    bool IsPersistent() const { return persistent; }
    // Full path of names from the scene root, '/'-separated.
    std::string Path() const;

    // Authored data this object was built from, if any (used by Instantiate).
    const std::shared_ptr<const ObjectData>& Origin() const { return origin; }
    void SetOrigin(std::shared_ptr<const ObjectData> data) { origin = std::move(data); }

    uint64_t CreationOrder() const { return creationOrder; }

private:
    friend class Engine;
    friend class Transform;
    friend class Component;
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !hierarchyActive) return;
        for (auto& c : components)
            if (auto* t = detail::ComponentCast<T>::From(c.get())) out.push_back(t);
        for (Transform* child : transformComponent->children())
            child->gameObject().CollectInChildren<T>(out, includeInactive);
    }
    void Attach(std::unique_ptr<Component> component, std::string typeName);
    void RefreshHierarchyActive();

    std::vector<std::unique_ptr<Component>> components;
    Transform* transformComponent = nullptr;
    std::shared_ptr<const ObjectData> origin;
    Engine* engine = nullptr;
    uint64_t creationOrder = 0;
    bool selfActive = true;
    bool hierarchyActive = true;
    bool persistent = false;
    bool building = false;  // under construction by the loader: hooks wait until it is done
};

template <class T>
T* Component::GetComponent() const {
    return owner->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner->GetComponentInChildren<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return owner->GetComponentsInChildren<T>(includeInactive);
}

}  // namespace engine
