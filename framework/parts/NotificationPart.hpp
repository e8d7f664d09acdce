#pragma once

#include <chrono>
#include <string_view>

namespace QuorvelFramework::Runtime {

// Local notifications (NotificationComponent): messages shown while the game is away from the
// front.
class NotificationPart {
  public:
    virtual ~NotificationPart() = default;
    // Show `message` (under `title`, which the game leaves empty) at `fireTime`, and again
    // every day after when `isRepeat`.
    virtual void NotificationMessage(std::string_view title, std::string_view message,
                                     std::chrono::system_clock::time_point fireTime,
                                     bool isRepeat) = 0;
    // Remove every pending notification.
    virtual void ClearNotifications() = 0;
};

}  // namespace QuorvelFramework::Runtime
