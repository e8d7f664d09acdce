#pragma once

#include <string_view>

#include "game/MarketPlatform.hpp"

namespace Skarden {

// The store channel's service (ChannelComponent), on the phone makers' stores.
class ChannelPart {
  public:
    virtual ~ChannelPart() = default;
    // Start the channel's service with its application id (configuration, never logged).
    virtual void Start(MarketPlatform channel, std::string_view appId) = 0;
    // Leave through the store's own exit flow, which decides whether and when the game ends.
    virtual void Exit() = 0;
};

}  // namespace Skarden
