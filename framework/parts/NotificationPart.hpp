#pragma once

#include <cstdint>

#include "framework/parts/StandIn.hpp"

namespace QuorvelFramework::Runtime {

// What the game asks of local notifications.
class NotificationPart {
  public:
    virtual ~NotificationPart() = default;
    // The two-hour reminder of the coins waiting offline.
    virtual void ScheduleOfflineReminder(std::int64_t coins) = 0;
};

class NotificationStandIn final : public NotificationPart, public StandIn {
  public:
    NotificationStandIn() : StandIn("Notification") {}
    void ScheduleOfflineReminder(std::int64_t) override { Tell("ScheduleOfflineReminder"); }
};

}  // namespace QuorvelFramework::Runtime
