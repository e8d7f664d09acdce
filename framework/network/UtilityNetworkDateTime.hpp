#pragma once

#include <functional>

#include "engine/scene/Task.hpp"
#include "framework/core/UtilityDateTime.hpp"

namespace QuorvelFramework::Runtime::Utility {

// The game server's clock.
class NetworkDateTime {
  public:
    using Callback = std::function<void(bool ok, LocalDateTime time)>;

    // A timed task, started by the caller on its own host: GET Url + "/serverTime" of the
    // registered ServerComponent. The answer is whole seconds since 1970-01-01 00:00 UTC; the
    // callback gets (true, that instant as wall-clock time at UTC+8, without a zone). On a
    // network or HTTP error, an answer that is not such a number, or without a
    // ServerComponent, the reason is logged as an error and the callback gets (false, the
    // device's local time now).
    static Engine::Task Get(Callback callBack);
};

}  // namespace QuorvelFramework::Runtime::Utility
