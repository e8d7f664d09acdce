#include "framework/core/Game.hpp"

#include <algorithm>

#include "framework/core/Log.hpp"
#include "framework/core/UtilityText.hpp"

namespace QuorvelFramework::Runtime {

std::vector<Game::Entry>& Game::Entries() {
    // Registration order matters to OnLauncher, and there are a few dozen types at most, so
    // a list searched in order serves better than a map.
    static std::vector<Entry> entries;
    return entries;
}

void Game::RegisterComponent(QuorvelFrameworkComponent* component) {
    if (component == nullptr) {
        Log::Error("Game Framework component is invalid.");
        return;
    }
    const std::type_info& type = typeid(*component);
    auto& entries = Entries();
    auto found = std::find_if(entries.begin(), entries.end(),
                              [&](const Entry& entry) { return entry.type == type; });
    if (found != entries.end()) {
        if (found->component.Get() != nullptr) {
            Log::Error("Game Framework component type '{0}' is already exist.",
                       Utility::Text::GetFullName(type));
            return;
        }
        entries.erase(found);
    }
    entries.push_back({std::type_index(type), component});
}

QuorvelFrameworkComponent* Game::GetComponent(const std::type_info& type) {
    for (const Entry& entry : Entries()) {
        if (entry.type == type) {
            return entry.component.Get();
        }
    }
    return nullptr;
}

void Game::OnLauncher() {
    // Copied first: a Launcher may create components, which register while we walk.
    std::vector<Engine::Ref<QuorvelFrameworkComponent>> components;
    for (const Entry& entry : Entries()) {
        components.push_back(entry.component);
    }
    for (const auto& component : components) {
        if (QuorvelFrameworkComponent* live = component.Get()) {
            live->Launcher();
        }
    }
}

}  // namespace QuorvelFramework::Runtime
