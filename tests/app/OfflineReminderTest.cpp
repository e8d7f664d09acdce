// The main scene leaving the front and coming back, again and again: each time one reminder of
// the coins waiting offline is pending (never one more per pause), and coming back clears it.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/play/GameSession.hpp"
#include "engine/platform/DataFolder.hpp"
#include "engine/platform/Preferences.hpp"
#include "engine/scene/Scene.hpp"
#include "framework/services/LocalizationComponent.hpp"
#include "framework/services/NotificationComponent.hpp"
#include "framework/services/SettingComponent.hpp"
#include "tests/support/TempDir.hpp"

namespace {

using QuorvelFramework::Runtime::NotificationComponent;

TEST(OfflineReminder, EachPauseLeavesOneReminderAndComingBackClearsIt) {
    Skarden::RegisterAllComponents();
    Testing::TempDir folder;
    Engine::DataFolder::Use(folder.Path());
    // The reminder's text is compared word for word below, so the language is fixed before the
    // scene loads.
    QuorvelFramework::Runtime::LocalizationComponent::SetLaunchLanguage(
        QuorvelFramework::Runtime::Language::English);
    Engine::Preferences store(folder / "preferences.json");
    Skarden::GameSession session;
    Engine::Scene& scene = session.Scene();
    std::string error;
    ASSERT_TRUE(session.Load("Scenes/Main", error)) << error;
    scene.FindComponents<QuorvelFramework::Runtime::SettingComponent>().front()->UseStore(store);
    for (int i = 0; i < 10; ++i) {
        scene.Frame(1.0f / 30);
    }
    auto found = scene.FindComponents<NotificationComponent>();
    ASSERT_EQ(found.size(), 1u);
    NotificationComponent& notifications = *found.front();

    // Taken once, before the first pause, so it is a lower bound for every pass: a later pause can
    // only give a later fire time than this moment plus two hours.
    const auto before = std::chrono::system_clock::now();
    // A second and third pass catch reminders that pile up: if coming back left one behind, the
    // next pause would find two.
    for (int pause = 0; pause < 3; ++pause) {
        scene.SetApplicationPaused(true);
        scene.Frame(1.0f / 30);
        ASSERT_EQ(notifications.PendingNotifications().size(), 1u) << pause;
        // Read before the scene is resumed, because coming back empties the list this entry
        // belongs to.
        const NotificationComponent::Pending& reminder = notifications.PendingNotifications()[0];
        EXPECT_EQ(reminder.message, "You have 2400 coins to collect, come back and have a look!");
        EXPECT_EQ(reminder.title, "");
        EXPECT_TRUE(reminder.isRepeat);
        EXPECT_GE(reminder.fireTime, before + std::chrono::hours(2));
        scene.SetApplicationPaused(false);
        scene.Frame(1.0f / 30);
        EXPECT_TRUE(notifications.PendingNotifications().empty()) << pause;
    }
    // The launch language is set through a static call and outlives this scene, so it is reset for
    // the tests that run after this one in the same process.
    QuorvelFramework::Runtime::LocalizationComponent::SetLaunchLanguage(std::nullopt);
    scene.Clear();
}

}  // namespace
