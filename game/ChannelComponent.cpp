/*
 * Forwards the start and exit of a store channel's service to a manager that the first call of
 * either creates, passing the channel by its enumerator name.
 */
#include "game/ChannelComponent.hpp"

#include <string>

#include "framework/core/EnumTraits.hpp"

namespace Skarden {

QuorvelFramework::Runtime::QuorvelMarketsManager& ChannelComponent::Manager() {
    if (!m_Manager) {
        m_Manager.emplace();
    }
    return *m_Manager;
}

void ChannelComponent::Start(MarketPlatform channel, std::string_view appId) {
    Manager().Init(QuorvelFramework::Runtime::EnumName(channel).value_or("None"), appId);
}

void ChannelComponent::Exit() {
    Manager().Exit();
}

}  // namespace Skarden
