#pragma once

#include <optional>

#include "engine/scene/Component.hpp"
#include "framework/market/QuorvelMarketsManager.hpp"
#include "game/parts/ChannelPart.hpp"

namespace Skarden {

// The store channel's service through its library's bridge: the hub starts it at launch on
// the three store channels, the settings panel's exit button leaves through it. On a desktop
// the program answers the library's class.
//   {"type": "ChannelComponent"}
class ChannelComponent : public Engine::Component, public ChannelPart {
  public:
    void Start(MarketPlatform channel, std::string_view appId) override;
    void Exit() override;

  private:
    // Opened on first use, as the library is needed only on store channels.
    QuorvelFramework::Runtime::QuorvelMarketsManager& Manager();

    std::optional<QuorvelFramework::Runtime::QuorvelMarketsManager> m_Manager;
};

}  // namespace Skarden
