/*
 * Keeps the component types that content can name in one list, filled through Add and searched by
 * name with Find.
 */
#include "engine/assets/ComponentTypes.hpp"

#include "engine/core/Log.hpp"

namespace Engine {

ComponentTypes& ComponentTypes::Global() {
    static ComponentTypes types;
    return types;
}

bool ComponentTypes::Add(ComponentType type) {
    if (Find(type.name) != nullptr) {
        return false;
    }
    m_Types.push_back(std::move(type));
    return true;
}

// The result points into m_Types, so a later Add that grows the vector leaves it dangling;
// register types before keeping pointers.
const ComponentType* ComponentTypes::Find(std::string_view name) const {
    for (const ComponentType& type : m_Types) {
        if (type.name == name) {
            return &type;
        }
    }
    return nullptr;
}

std::vector<std::string> ComponentTypes::Names() const {
    std::vector<std::string> names;
    for (const ComponentType& type : m_Types) {
        names.push_back(type.name);
    }
    return names;
}

}  // namespace Engine
