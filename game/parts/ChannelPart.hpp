#pragma once

#include <string_view>

#include "framework/parts/StandIn.hpp"
#include "game/MarketPlatform.hpp"

namespace Skarden {

// What the hub's start sequence asks of the store channel's service.
class ChannelPart {
  public:
    virtual ~ChannelPart() = default;
    // Start the channel's service with its application id (configuration, never logged).
    virtual void Start(MarketPlatform channel, std::string_view appId) = 0;
    // The store's own exit flow, which decides whether the app quits.
    virtual void Exit() = 0;
};

class ChannelStandIn final : public ChannelPart, public QuorvelFramework::Runtime::StandIn {
  public:
    ChannelStandIn() : StandIn("Channel") {}
    void Start(MarketPlatform, std::string_view) override { Tell("Start"); }
    void Exit() override { Tell("Exit"); }
};

}  // namespace Skarden
