/*
 * Numbers objects in creation order and marks their shared life token dead on destruction.
 */
#include "engine/core/Object.h"

namespace engine {
namespace {
uint64_t nextInstanceId = 1;
}

Object::Object() : life(std::make_shared<LifeToken>()), instanceId(nextInstanceId++) {}

Object::~Object() { life->alive = false; }

}  // namespace engine
