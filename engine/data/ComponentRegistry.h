#pragma once
// Component types by the name scene data uses for them. Each type registers once:
//     GLOOPOLIS_COMPONENT(Zelvo::Avatar::Slime, "Slime")
// and may describe its fields (see Fields.h).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>

#include "engine/data/Fields.h"

namespace engine {

struct ComponentType {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    std::function<void(Component&, const Json&, const ReadContext&)> read;  // every key but "type"/"enabled"
};

class ComponentRegistry {
public:
    static ComponentRegistry& Get();
    void Add(ComponentType type, std::type_index index);
    const ComponentType* Find(const std::string& name) const;
    const ComponentType* Find(std::type_index index) const;
    std::vector<std::string> Names() const;

private:
    std::map<std::string, ComponentType> byName;
    std::map<std::type_index, std::string> byType;
};

template <class T>
bool RegisterComponent(const char* name) {
    ComponentType t;
    t.name = name;
    t.create = [] { return std::unique_ptr<Component>(new T()); };
    t.read = [](Component& c, const Json& j, const ReadContext& ctx) {
        ReadFields(j, static_cast<T&>(c), ctx, {"type", "enabled"});
    };
    ComponentRegistry::Get().Add(std::move(t), std::type_index(typeid(T)));
    return true;
}

// Adds a component of registered type T to an object in code, under its registered name.
template <class T>
T* AddRegistered(GameObject& o) {
    const ComponentType* type = ComponentRegistry::Get().Find(std::type_index(typeid(T)));
    return static_cast<T*>(o.AddComponent(std::unique_ptr<Component>(new T()), type ? type->name : std::string()));
}

}  // namespace engine

#define GLOOPOLIS_CAT_(a, b) a##b
#define GLOOPOLIS_CAT(a, b) GLOOPOLIS_CAT_(a, b)
#define GLOOPOLIS_COMPONENT(Type, Name) \
    static const bool GLOOPOLIS_CAT(gloopolisRegistered_, __COUNTER__) = ::engine::RegisterComponent<Type>(Name)
