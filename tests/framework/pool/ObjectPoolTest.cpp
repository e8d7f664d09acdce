/*
 * Checks a pool of scene objects through lending, freeing, ageing, loss of an object, capacity
 * changes and the component that drives it. Objects are made in the fixture's scene and given to a
 * pool with Register, which counts them as in use; Recycle or ageing frees them, and Spawn lends
 * them again. Most tests build a Pool on their own and call it by hand, while the last one lets
 * scene frames do the ageing through ObjectPoolComponent. Callbacks write names into the fixture's
 * vectors, so the order of events is checked as well as the counts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "framework/core/Log.hpp"
#include "framework/pool/ObjectPoolComponent.hpp"
#include "framework/pool/ObjectPoolExtensions.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using QuorvelFramework::Runtime::IObjectPool;
using QuorvelFramework::Runtime::ObjectPoolComponent;
using Pool = ObjectPoolComponent::ObjectPool<Engine::SceneObject>;

class ObjectPool : public ::testing::Test {
  protected:
    Engine::SceneObject* Make(const std::string& name) { return scene.CreateObject(name); }

    Engine::Scene scene;
    std::vector<std::string> recycled;
    std::vector<std::string> spawned;

    // The callbacks hold the fixture's this pointer. A pool local to a test body is gone before
    // the fixture is, so the vectors outlive it.
    void Watch(Pool& pool) {
        pool.OnRecycle([this](Engine::SceneObject* o) { recycled.push_back(o->Name()); });
        pool.OnSpawn([this](Engine::SceneObject* o) { spawned.push_back(o->Name()); });
    }
};

TEST_F(ObjectPool, LendsOldestFreedFirstAndTakesBackOnlyWhatItLent) {
    Pool pool("Cars", -1.0f, 20);
    Watch(pool);
    EXPECT_EQ(pool.Spawn(), nullptr) << "an empty pool makes nothing";
    EXPECT_EQ(pool.Count(), 0);

    Engine::SceneObject* a = Make("a");
    Engine::SceneObject* b = Make("b");
    pool.Register(a);
    pool.Register(b);
    EXPECT_EQ(pool.Count(), 2);
    EXPECT_EQ(pool.SpawnCount(), 2);
    EXPECT_EQ(pool.RecycleCount(), 0);
    EXPECT_TRUE(spawned.empty()) << "registering does not count as handing out";

    // Freed in the reverse of the order registered, so the expectations below tell order of
    // freeing from order of registering.
    pool.Recycle(b);
    pool.Recycle(a);
    // Neither a second recycle of a free object nor one the pool was never given reaches the
    // callback or the counts.
    pool.Recycle(a);
    pool.Recycle(Make("stranger"));
    EXPECT_EQ(recycled, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(pool.SpawnCount(), 0);
    EXPECT_EQ(pool.RecycleCount(), 2);

    EXPECT_EQ(pool.Spawn(), b);
    EXPECT_EQ(pool.Spawn(), a);
    EXPECT_EQ(pool.Spawn(), nullptr);
    EXPECT_EQ(spawned, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(pool.Count(), 2);
}

TEST_F(ObjectPool, FreesAnObjectOnlyWhenItsUseTimeExceedsTheAutoReleaseTime) {
    struct Case {
        float autoRelease;
        float step;
        int updatesUntilFree;  // 0: never within the run
    };
    // Steps of 0.5 add up exactly in binary, so the sixth update lands on 3.0 itself and the test
    // for "more than" is a sharp one.
    const Case cases[] = {
        {3.0f, 0.5f, 7},                      // 3.0 is not more than 3; 3.5 is
        {-1.0f, 10.0f, 0},                    // never
        {0.0f, 0.0f, 0},                      // paused: nothing ages
        {0.0f, 0.1f, 1},   {-2.0f, 0.0f, 1},  // negative other than -1 frees at the first update
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.autoRelease);
        Pool pool("Dust", c.autoRelease, 10);
        Engine::SceneObject* burst = Make("burst");
        pool.Register(burst);
        int freedAt = 0;
        // A free object ends the loop, so freedAt keeps the first such update; 0 after all 50
        // means it stayed in use.
        for (int update = 1; update <= 50 && freedAt == 0; ++update) {
            // The second argument stays 1 even when the step is 0, so the paused row shows that
            // ageing follows the first.
            pool.Update(c.step, 1.0f);
            if (pool.RecycleCount() == 1) {
                freedAt = update;
            }
        }
        EXPECT_EQ(freedAt, c.updatesUntilFree);
    }
}

TEST_F(ObjectPool, ObjectsExpiringTogetherAreFreedInReverseOrderOfUse) {
    Pool pool("Flocks", 1.0f, 10);
    Watch(pool);
    pool.Register(Make("first"));
    pool.Register(Make("second"));
    // One update takes both to 2.0, past the limit of 1.0, so they are freed within the same pass.
    pool.Update(2.0f, 0.0f);
    EXPECT_EQ(recycled, (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(pool.Spawn()->Name(), "second");
}

TEST_F(ObjectPool, AnObjectDestroyedByTheSceneIsNeverLentAgain) {
    Pool pool("People", -1.0f, 20);
    Engine::SceneObject* gone = Make("gone");
    Engine::SceneObject* kept = Make("kept");
    pool.Register(gone);
    pool.Register(kept);
    // Freed first, so it would be the next one lent if its destruction did not take it out of the
    // queue.
    pool.Recycle(gone);
    pool.Recycle(kept);
    scene.Destroy(gone);
    scene.Frame(0.0f);
    EXPECT_EQ(pool.Spawn(), kept);
    EXPECT_EQ(pool.Spawn(), nullptr);
}

TEST_F(ObjectPool, CapacityChangesAreLoggedAndNegativeOnesAreErrors) {
    Pool pool("Birds", -1.0f, 10);
    struct Case {
        int value;
        bool debug;
        bool error;
    };
    // Each row starts from the capacity the row before left: 10 to 10 logs nothing, 10 to 12 logs
    // a change, and 12 to -3 logs both a change and an error yet is still stored.
    const Case cases[] = {{10, false, false}, {12, true, false}, {-3, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Testing::LogCapture log;
        pool.Capacity(c.value);
        EXPECT_EQ(pool.Capacity(), c.value);
        EXPECT_EQ(log.Contains("Object pool 'Engine.SceneObject.Birds' "
                               "capacity changed from"),
                  c.debug);
        EXPECT_EQ(!log.Errors().empty(), c.error);
    }
}

TEST_F(ObjectPool, TheComponentAgesEveryPoolByTheScaledFrameStep) {
    Engine::SceneObject* holder = scene.CreateObject("ObjectPool");
    auto* pools = holder->AddComponent<ObjectPoolComponent>();
    Engine::SceneObject* dust = Make("Dust");
    IObjectPool<Engine::SceneObject>* pool =
        QuorvelFramework::Runtime::ObjectPoolExtensions::CreatePool(*dust, 0.5f, 10);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->Name(), "Dust");
    {
        Testing::LogCapture log;
        // Refused although the first pool came from the extension and this call goes to the
        // component, so both share one set of names.
        EXPECT_EQ(pools->CreatePool<Engine::SceneObject>("Dust", 1.0f, 1), nullptr);
        EXPECT_EQ(log.Errors().size(), 1u) << "a second pool of the same name is refused";
    }
    pool->Register(dust);
    for (int frame = 0; frame < 10; ++frame) {
        // Ten frames of 0.1 make about 1 second of use, well over the limit of 0.5.
        scene.Frame(0.1f);
    }
    EXPECT_EQ(pool->Spawn(), dust) << "freed by ageing alone";
    scene.GetTime().SetTimeScale(0.0f);
    for (int frame = 0; frame < 10; ++frame) {
        scene.Frame(0.1f);
    }
    EXPECT_EQ(pool->Spawn(), nullptr) << "a paused game does not age what is in use";
}

}  // namespace
