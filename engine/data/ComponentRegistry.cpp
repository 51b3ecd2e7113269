/*
 * Stores component types by name, plus a second map from C++ type to name, so a lookup by type
 * takes two steps. Returned pointers stay valid as entries are added, because map nodes do not
 * move.
 */
#include "engine/data/ComponentRegistry.h"

#include <stdexcept>

namespace engine {

ComponentRegistry& ComponentRegistry::Get() {
    // Built on first use, so static initialisers in other source files can register in any order.
    static ComponentRegistry registry;
    return registry;
}

void ComponentRegistry::Add(ComponentType type, std::type_index index) {
    if (byName.count(type.name)) throw std::logic_error("component type registered twice: " + type.name);
    byType.emplace(index, type.name);
    std::string name = type.name;
    byName.emplace(std::move(name), std::move(type));
}

const ComponentType* ComponentRegistry::Find(const std::string& name) const {
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : &it->second;
}

const ComponentType* ComponentRegistry::Find(std::type_index index) const {
    auto it = byType.find(index);
    return it == byType.end() ? nullptr : Find(it->second);
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> out;
    for (auto& [n, t] : byName) out.push_back(n);
    return out;
}

}  // namespace engine
