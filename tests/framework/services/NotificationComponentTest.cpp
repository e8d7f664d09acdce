// Local notifications on a desktop: a due one is handed to the notification program (a real
// script in a temporary folder, given its arguments as they are), a repeating one comes back a
// day later, and coming back to the front clears what is pending.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "framework/services/NotificationComponent.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/TempDir.hpp"

namespace {

using QuorvelFramework::Runtime::NotificationComponent;
using Clock = std::chrono::system_clock;

class NotificationTest : public ::testing::Test {
  protected:
    NotificationTest() {
        // Writes its arguments, one a line, to a file beside it.
        const std::filesystem::path script = folder / "notify";
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> "
                              << (folder / "shown").string() << "\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        NotificationComponent::SetDeliveryProgram(script.string());
        scene.MakeCurrent();
        notifications = scene.CreateObject("Notification")->AddComponent<NotificationComponent>();
    }
    ~NotificationTest() override {
        scene.Clear();
        NotificationComponent::SetDeliveryProgram({});
    }
    std::string Shown() {
        std::ifstream file(folder / "shown");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // Frames until the program has written `text`, or five real seconds have passed.
    bool FrameUntilShown(const std::string& text) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (Shown() != text && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            scene.Frame(1.0f / 30.0f);
        }
        return Shown() == text;
    }

    Testing::TempDir folder;
    Engine::Scene scene;
    NotificationComponent* notifications = nullptr;
};

TEST_F(NotificationTest, ADueNotificationIsShownWithItsTextAsItIsAndALaterOneWaits) {
    // Quotes, a semicolon and a dollar sign reach the program unchanged: no shell reads them.
    const std::string message = "You have 2400 coins; it's $HOME \"now\"";
    notifications->NotificationMessage("", message, Clock::now() - std::chrono::seconds(1), false);
    notifications->NotificationMessage("", "later", Clock::now() + std::chrono::hours(2), false);
    EXPECT_TRUE(FrameUntilShown("\n" + message + "\n"));
    ASSERT_EQ(notifications->PendingNotifications().size(), 1u);
    EXPECT_EQ(notifications->PendingNotifications()[0].message, "later");
}

TEST_F(NotificationTest, ARepeatingNotificationComesBackADayLater) {
    const Clock::time_point due = Clock::now() - std::chrono::seconds(1);
    notifications->NotificationMessage("", "again", due, true);
    EXPECT_TRUE(FrameUntilShown("\nagain\n"));
    ASSERT_EQ(notifications->PendingNotifications().size(), 1u);
    EXPECT_EQ(notifications->PendingNotifications()[0].fireTime,
              due + NotificationComponent::kRepeatInterval);
}

TEST_F(NotificationTest, ComingBackToTheFrontClearsWhatIsPending) {
    scene.Frame(1.0f / 30.0f);
    scene.SetApplicationPaused(true);
    notifications->NotificationMessage("", "a", Clock::now() + std::chrono::hours(2), true);
    scene.SetApplicationPaused(false);
    EXPECT_TRUE(notifications->PendingNotifications().empty());
}

TEST_F(NotificationTest, WithoutANotificationServiceTheMessageIsALogLine) {
    NotificationComponent::SetDeliveryProgram((folder / "missing").string());
    Testing::LogCapture log;
    notifications->NotificationMessage("", "no desktop", Clock::now(), false);
    scene.Frame(1.0f / 30.0f);
    EXPECT_TRUE(log.Contains("Notification: no desktop"));
}

}  // namespace
