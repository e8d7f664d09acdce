#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/QuorvelFrameworkComponent.hpp"
#include "framework/parts/NotificationPart.hpp"

namespace QuorvelFramework::Runtime {

// Local notifications on a desktop. The component keeps the pending ones and, once a frame,
// hands those that are due to the desktop's notification service: `notify-send` where it is
// installed, else the freedesktop interface through `gdbus`; where neither answers, the
// message is a log line. The program runs on its own (its arguments are passed as they are,
// never through a shell) and how it went is heard in a later frame. A repeating notification comes
// back a day later. Coming back to the front clears every pending notification, so a game paused
// many times never stacks its reminders.
//   {"type": "NotificationComponent"}
class NotificationComponent : public QuorvelFrameworkComponent, public NotificationPart {
  public:
    static constexpr std::chrono::hours kRepeatInterval{24};

    struct Pending {
        std::string title;
        std::string message;
        std::chrono::system_clock::time_point fireTime;
        bool isRepeat = false;
    };

    // The program that shows a notification, run as `program title message` (tests point it
    // at a script); empty: the desktop's own, found on the path.
    static void SetDeliveryProgram(std::string program);

    void NotificationMessage(std::string_view title, std::string_view message,
                             std::chrono::system_clock::time_point fireTime,
                             bool isRepeat) override;
    void ClearNotifications() override;
    const std::vector<Pending>& PendingNotifications() const { return m_Pending; }

  protected:
    void OnFrame() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

  private:
    struct Delivery {
        int process = -1;
        std::string message;
    };

    void Deliver(const Pending& notification);
    // Hears how the programs that ended went.
    void Reap();

    std::vector<Pending> m_Pending;
    std::vector<Delivery> m_Deliveries;
};

}  // namespace QuorvelFramework::Runtime
