/*
 * Tests two kinds of single instance: Singleton, built by a creator on first access and shared by
 * the whole process, and MonoSingleton, a component found or created in the current scene. The
 * Singleton tests count constructions and initialisations, also with threads racing for the first
 * access, and the fixture disposes of any leftover instance before each test. The MonoSingleton
 * tests start with a fresh scene, so no such reset is needed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/scene/Scene.hpp"
#include "framework/core/MonoSingleton.hpp"
#include "framework/core/Singleton.hpp"
#include "tests/support/LogCapture.hpp"

namespace SingletonTests {

using QuorvelFramework::Runtime::MonoSingleton;
using QuorvelFramework::Runtime::Singleton;
using QuorvelFramework::Runtime::SingletonCreator;

class Counted final : public Singleton<Counted> {
  public:
    // Atomic, because if the guard failed several threads would count at once. Static, so the
    // totals survive Dispose().
    static inline std::atomic<int> s_Constructed{0};
    static inline std::atomic<int> s_Initialised{0};
    void OnSingletonInit() override { ++s_Initialised; }

  private:
    // The constructor is private, so the creator can build the class only as a friend.
    friend class QuorvelFramework::Runtime::SingletonCreator;
    Counted() {
        ++s_Constructed;
        // Widen the window in which a second thread could slip past the check.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
};

// Its constructor is private but the creator was not made a friend, so nothing can call it.
class Unbuildable final : public Singleton<Unbuildable> {
    Unbuildable() = default;
};

class SingletonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Asking HasInstance first matters: Instance() alone would build an object just to dispose
        // of it. The counters are cleared afterwards so that a test starts from zero.
        if (Counted::HasInstance()) {
            Counted::Instance().Dispose();
        }
        Counted::s_Constructed = 0;
        Counted::s_Initialised = 0;
    }
};

TEST_F(SingletonTest, EightThreadsAtOnceGetOneInstance) {
    constexpr int kThreads = 8;
    // Each thread waits here until all eight have arrived, so their calls to Instance() come as
    // close together as possible.
    std::latch start(kThreads);
    std::vector<Counted*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // Each thread writes a slot of its own in a vector that is already full size, so no
            // lock is needed.
            seen[static_cast<std::size_t>(i)] = &Counted::Instance();
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(Counted::s_Constructed, 1);
    EXPECT_EQ(Counted::s_Initialised, 1);
    for (Counted* instance : seen) {
        EXPECT_EQ(instance, seen.front());
    }
}

TEST_F(SingletonTest, DisposeLetsTheNextAccessBuildAgain) {
    EXPECT_FALSE(Counted::HasInstance());
    Counted& first = Counted::Instance();
    EXPECT_EQ(&Counted::Instance(), &first);
    EXPECT_EQ(Counted::s_Initialised, 1);

    first.Dispose();
    EXPECT_FALSE(Counted::HasInstance());
    Counted::Instance();
    // Counted since SetUp: one for the first access and one after Dispose(). The HasInstance calls
    // added none.
    EXPECT_EQ(Counted::s_Constructed, 2);
    EXPECT_EQ(Counted::s_Initialised, 2);
}

TEST_F(SingletonTest, ClassWithoutAReachableConstructorFailsOnFirstAccess) {
    try {
        Unbuildable::Instance();
        // FAIL returns from the test, so the checks below the catch are reached only when the
        // expected exception came.
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Non-Public Constructor() not found! in SingletonTests.Unbuildable");
    }
    EXPECT_FALSE(Unbuildable::HasInstance());
    // The lock was released: a second attempt fails the same way instead of hanging.
    EXPECT_THROW(Unbuildable::Instance(), std::runtime_error);
}

class Solo final : public MonoSingleton<Solo> {};

TEST(MonoSingleton, HasInstanceNeverCreates) {
    Engine::Scene scene;
    EXPECT_FALSE(Solo::HasInstance());
    EXPECT_EQ(scene.RootCount(), 0u);
}

TEST(MonoSingleton, InstanceIsCreatedOnceOnAnObjectNamedAfterTheType) {
    Engine::Scene scene;
    Testing::LogCapture log;
    Solo* solo = Solo::Instance();
    ASSERT_NE(solo, nullptr);
    // The object takes the bare type name, without the namespace that the Singleton error text
    // includes.
    EXPECT_EQ(solo->Owner().Name(), "Solo");
    EXPECT_TRUE(solo->Owner().KeepOnLoad());
    EXPECT_TRUE(log.Contains("Instance Name: Solo"));
    EXPECT_TRUE(log.Contains("Add New Singleton Solo in Game!"));
    EXPECT_EQ(Solo::Instance(), solo);
    EXPECT_EQ(scene.FindComponents<Solo>().size(), 1u);
}

TEST(MonoSingleton, InstanceUsesAnExistingObjectOfTheTypesName) {
    Engine::Scene scene;
    // The object has no Solo component yet. Instance() adds one to it instead of creating a second
    // object, so the scene still has a single root.
    Engine::SceneObject* named = scene.CreateObject("Solo");
    EXPECT_EQ(&Solo::Instance()->Owner(), named);
    EXPECT_EQ(scene.RootCount(), 1u);
}

TEST(MonoSingleton, MoreThanOneIsAnErrorAndTheFirstIsUsed) {
    Engine::Scene scene;
    Solo* first = scene.CreateObject("a")->AddComponent<Solo>();
    scene.CreateObject("b")->AddComponent<Solo>();
    // Capturing begins once both components are in place, so the error comes from Instance() and
    // not from adding the second.
    Testing::LogCapture log;
    EXPECT_EQ(Solo::Instance(), first);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"SoloMore than 1!"});
}

TEST(MonoSingleton, DestroyedInstanceIsReplacedByTheNextAccess) {
    Engine::Scene scene;
    Solo* first = Solo::Instance();
    scene.Destroy(&first->Owner());
    // The frame is stepped so that the destroyed component is out of the scene before the final
    // count, which must find just the replacement.
    scene.Frame(1.0f / 30);
    Solo* second = Solo::Instance();
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->IsDestroyed());
    EXPECT_EQ(scene.FindComponents<Solo>().size(), 1u);
}

}  // namespace SingletonTests
