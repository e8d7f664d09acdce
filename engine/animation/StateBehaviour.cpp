/*
 * Keeps a table of named factories from which Create makes a new behaviour on each call; Add
 * refuses a name already present, so the order of entries never matters.
 */
#include "engine/animation/StateBehaviour.hpp"

#include <algorithm>

namespace Engine {

// Built on the first call, so registration from static initialisers finds it ready.
StateBehaviourTypes& StateBehaviourTypes::Global() {
    static StateBehaviourTypes types;
    return types;
}

bool StateBehaviourTypes::Add(std::string name, Factory factory) {
    if (Has(name)) {
        return false;
    }
    m_Types.emplace_back(std::move(name), std::move(factory));
    return true;
}

bool StateBehaviourTypes::Has(std::string_view name) const {
    return std::any_of(m_Types.begin(), m_Types.end(),
                       [name](const auto& type) { return type.first == name; });
}

std::unique_ptr<StateBehaviour> StateBehaviourTypes::Create(std::string_view name) const {
    for (const auto& [typeName, factory] : m_Types) {
        if (typeName == name) {
            return factory();
        }
    }
    return nullptr;
}

}  // namespace Engine
