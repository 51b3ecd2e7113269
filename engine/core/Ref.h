/*
 * Pairs a raw pointer with a shared life token; reads go through get(), which gives the pointer
 * only while the token says alive. Holding a share of the token lets that question be asked after
 * the object is gone.
 */
#pragma once
// A weak reference to a scene object: reads as null once its target has been destroyed.
#include <memory>
#include <type_traits>

#include "engine/core/Object.h"

namespace engine {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : ptr(target) {
        if (target) life = static_cast<const Object*>(target)->Life();
    }
    Ref(T& target) : Ref(&target) {}
    // Goes through get(), so an expired reference converts to an empty one.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const { return (life && life->alive) ? ptr : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }

    void reset() {
        life.reset();
        ptr = nullptr;
    }

    // Two expired references compare equal, whatever they once pointed to.
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

private:
    std::shared_ptr<LifeToken> life;
    T* ptr = nullptr;
};

}  // namespace engine
