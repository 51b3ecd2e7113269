/*
 * Builds game objects around a Transform, keeps their active flags and component list, and passes
 * component calls on to the engine. State is changed here first and the engine is told afterwards,
 * so its callbacks see the new values. Components reach the engine through their owner, so those
 * calls need one to be set.
 */
#include "engine/core/GameObject.h"

#include <stdexcept>

namespace engine {

GameObject::GameObject(Key, Engine* e, std::string n) : name(std::move(n)), engine(e) {
    // The Transform goes straight into the list rather than through Attach, so the engine gets no
    // attach call for it; it stays the first component, and transformComponent is a non-owning
    // pointer to it.
    auto t = std::make_unique<Transform>();
    transformComponent = t.get();
    t->owner = this;
    t->typeName = "Transform";
    t->unusedHooks = Component::kHookUpdate | Component::kHookLateUpdate | Component::kHookFixedUpdate;
    t->awoken = true;
    t->started = true;
    components.push_back(std::move(t));
}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, Transform* parent) {
    return Engine::Current().CreateGameObject(std::move(name), parent);
}

void GameObject::SetActive(bool value) {
    if (selfActive == value) return;
    selfActive = value;
    engine->OnActiveChanged(*this);
}

void GameObject::RefreshHierarchyActive() {
    Transform* p = transformComponent->parent();
    // Reads the parent's cached flag, not its ancestors, so a parent must be refreshed before its
    // children.
    hierarchyActive = selfActive && (p == nullptr || p->gameObject().hierarchyActive);
    if (hierarchyActive) engine->startsPending = true;
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component, std::string typeName) {
    Component* raw = component.get();
    Attach(std::move(component), std::move(typeName));
    return raw;
}

void GameObject::Attach(std::unique_ptr<Component> component, std::string typeName) {
    if (!Life()->alive) throw std::logic_error("AddComponent on a destroyed object");
    Component* raw = component.get();
    raw->owner = this;
    // An empty name, as the templated AddComponent passes, keeps the typeName the component
    // already has.
    if (!typeName.empty()) raw->typeName = std::move(typeName);
    components.push_back(std::move(component));
    engine->OnComponentAttached(raw);
}

std::string GameObject::Path() const {
    std::string path = name;
    // Prepends while climbing: C under B under A goes "C", "B/C", "A/B/C".
    for (const Transform* p = transformComponent->parent(); p; p = p->parent()) path = p->gameObject().name + "/" + path;
    return path;
}

// ---------------------------------------------------------------- Component

Component::~Component() = default;

Transform& Component::transform() const { return owner->transform(); }
const std::string& Component::name() const { return owner->name; }

void Component::SetEnabled(bool value) {
    if (isEnabled == value) return;
    isEnabled = value;
    owner->engine->OnEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const { return isEnabled && owner->activeInHierarchy(); }

RoutineHandle Component::StartRoutine(Routine routine) { return owner->engine->StartRoutine(this, std::move(routine)); }
void Component::StopRoutine(const RoutineHandle& handle) { owner->engine->StopRoutine(handle); }
void Component::StopAllRoutines() { owner->engine->StopRoutinesOf(this); }

}  // namespace engine
