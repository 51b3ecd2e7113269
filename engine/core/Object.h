#pragma once
// Base of everything that lives in a scene (game objects and components). Its life token lets
// weak references (Ref<T>) and event subscriptions notice when the object is gone.
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

struct LifeToken {
    bool alive = true;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::shared_ptr<LifeToken>& Life() const { return life; }
    uint64_t GetInstanceID() const { return instanceId; }

    // True once Destroy was asked for (the object still works until the end of the frame).
    bool IsDestroyRequested() const { return destroyRequested; }

protected:
    void MarkDead() { life->alive = false; }

private:
    friend class Engine;
    std::shared_ptr<LifeToken> life;
    uint64_t instanceId;
    bool destroyRequested = false;
};

}  // namespace engine
