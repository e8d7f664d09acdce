/*
 * Places components in scenes and checks what the static Game registry returns for their types and
 * what it logs. Adding a component to an object registers it, with no call from the test. The
 * registry is shared by these tests, and each scene takes its components with it when it is
 * destroyed, which is why Alpha can be used again and again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Scene.hpp"
#include "framework/core/Game.hpp"
#include "tests/support/LogCapture.hpp"

namespace RegistryTests {

using QuorvelFramework::Runtime::Game;
using QuorvelFramework::Runtime::QuorvelFrameworkComponent;

// These types sit in a named namespace because the expected error text spells out
// "RegistryTests.Alpha".
class Alpha : public QuorvelFrameworkComponent {};
class Derived : public Alpha {};
// No test adds this type to an object, so its lookup finds nothing whatever order the tests run
// in.
class NeverPlaced : public QuorvelFrameworkComponent {};

// Launcher() writes through this without a check, so it must point at a live list before
// Game::OnLauncher() is called.
std::vector<std::string>* s_Launched = nullptr;

class Launching : public QuorvelFrameworkComponent {
  public:
    explicit Launching(std::string name) : m_Name(std::move(name)) {}
    void Launcher() override { s_Launched->push_back(m_Name); }

  private:
    std::string m_Name;
};
// A separate type per name is needed because the registry keeps one component for each exact type.
class FirstLaunching final : public Launching {
  public:
    FirstLaunching() : Launching("first") {}
};
class SecondLaunching final : public Launching {
  public:
    SecondLaunching() : Launching("second") {}
};

TEST(Registry, SecondInstanceOfATypeIsRefusedAndTheFirstStays) {
    Engine::Scene scene;
    Testing::LogCapture log;
    auto* first = scene.CreateObject("a")->AddComponent<Alpha>();
    auto* second = scene.CreateObject("b")->AddComponent<Alpha>();

    EXPECT_EQ(Game::GetComponent<Alpha>(), first);
    // The refusal concerns the registry: AddComponent does not hand back the first instance in
    // place of the second.
    EXPECT_NE(second, first);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{
                                "Game Framework component type 'RegistryTests.Alpha' is already "
                                "exist."});
}

TEST(Registry, SameObjectRegisteredTwiceLogsOnceAndKeepsOneEntry) {
    Engine::Scene scene;
    auto* alpha = scene.CreateObject("a")->AddComponent<Alpha>();
    // Capturing starts after the first registration, so the single error comes from the repeated
    // one.
    Testing::LogCapture log;
    Game::RegisterComponent(alpha);
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(Game::GetComponent<Alpha>(), alpha);
}

TEST(Registry, LookupIsByExactTypeOnly) {
    Engine::Scene scene;
    auto* derived = scene.CreateObject("d")->AddComponent<Derived>();
    EXPECT_EQ(Game::GetComponent<Derived>(), derived);
    EXPECT_EQ(Game::GetComponent<Alpha>(), nullptr);
}

TEST(Registry, NullAndAbsentComponents) {
    Testing::LogCapture log;
    EXPECT_EQ(Game::GetComponent<NeverPlaced>(), nullptr);
    // Looking up an absent type is a normal answer and logs nothing, unlike registering null.
    EXPECT_TRUE(log.Entries().empty());

    Game::RegisterComponent(nullptr);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"Game Framework component is invalid."});
}

TEST(Registry, DestroyedComponentReadsAsGoneAndMayBeReplaced) {
    Testing::LogCapture log;
    {
        // The block's end destroys the scene and with it the registered component.
        Engine::Scene first;
        first.CreateObject("a")->AddComponent<Alpha>();
        ASSERT_NE(Game::GetComponent<Alpha>(), nullptr);
    }
    EXPECT_EQ(Game::GetComponent<Alpha>(), nullptr);

    Engine::Scene second;
    auto* again = second.CreateObject("a")->AddComponent<Alpha>();
    EXPECT_EQ(Game::GetComponent<Alpha>(), again);
    // Had the dead entry still counted, the second Alpha would have been refused with the "already
    // exist" error.
    EXPECT_TRUE(log.Errors().empty());
}

TEST(Registry, OnLauncherCallsEveryComponentInRegistrationOrder) {
    std::vector<std::string> launched;
    s_Launched = &launched;
    Engine::Scene scene;
    // Added in the reverse of both type and object names, so the expected order can come only from
    // registration.
    scene.CreateObject("2")->AddComponent<SecondLaunching>();
    scene.CreateObject("1")->AddComponent<FirstLaunching>();
    Game::OnLauncher();
    EXPECT_EQ(launched, (std::vector<std::string>{"second", "first"}));
    // The list is a local of this test, so the pointer would dangle after it.
    s_Launched = nullptr;
}

}  // namespace RegistryTests
