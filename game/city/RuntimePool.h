#pragma once
// A pool of copies of one template object. Spawn() re-activates the first inactive copy (in
// creation order) and only makes a new one when every copy is in use; users hand an item back
// by deactivating it. The pool never destroys its items: they go with the scene.
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Core.h"

template <class T>
class RuntimePool {
public:
    // `original`: the component on the template object that is copied. `parent`: where copies
    // are put (none: at the scene root).
    RuntimePool(const T& original, int initSize, engine::Transform* parent = nullptr)
        : original(&original), parent(parent), useParent(parent != nullptr) {
        list.reserve(static_cast<size_t>(initSize > 0 ? initSize : 0));
        for (int i = 0; i < initSize; ++i) AddItem();
    }

    int Size() const { return static_cast<int>(list.size()); }
    const std::vector<T*>& Items() const { return list; }

    // A new inactive copy, appended to the pool.
    T* AddItem() {
        engine::GameObject* copy = engine::Instantiate(original->gameObject(), useParent ? parent : nullptr);
        T* item = copy ? copy->GetComponent<T>() : nullptr;
        if (!item)
            throw std::logic_error("RuntimePool: the copy of '" + original->gameObject().name +
                                   "' has no component of the pooled type");
        copy->SetActive(false);
        list.push_back(item);
        return item;
    }

    // The first inactive item, activated; a new one when all are in use.
    T* Spawn() {
        for (T* item : list) {
            if (!item->gameObject().activeSelf()) {
                item->gameObject().SetActive(true);
                return item;
            }
        }
        T* item = AddItem();
        item->gameObject().SetActive(true);
        return item;
    }

    T* Spawn(const engine::Vector3& position, const engine::Quaternion& rotation) {
        T* item = Spawn();
        item->transform().SetPositionAndRotation(position, rotation);
        return item;
    }

private:
    std::vector<T*> list;
    const T* original;
    engine::Transform* parent;
    bool useParent;
};
