/*
 * Drives one effect component through a small scene and checks which particle systems emit, how
 * fast, and how pooled bursts are recycled. The fixture builds the pool object, the effect and its
 * three child systems, wires them together and runs one frame. The tests then call the effect
 * directly and read the results back from the children or from the pool roots found under the
 * effect's owner. Time passes only through scene.Frame, so burst lifetimes are counted in steps of
 * 0.1 seconds.
 */
#include <gtest/gtest.h>

#include "engine/particles/ParticleComponents.hpp"
#include "engine/particles/ParticleSystem.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "framework/pool/ObjectPoolComponent.hpp"
#include "game/world/EffectComponent.hpp"

namespace {

class EffectTest : public ::testing::Test {
  protected:
    // The pool object is created before the effect, and the child systems and prefab paths are
    // assigned before the first frame, so the effect's first update already sees a complete setup.
    EffectTest() {
        Engine::RegisterParticleComponents();
        scene.CreateObject("ObjectPool")
            ->AddComponent<QuorvelFramework::Runtime::ObjectPoolComponent>();
        Engine::SceneObject* object = scene.CreateObject("Effect");
        effect = object->AddComponent<Skarden::EffectComponent>();
        lines = Child(object, "SpeedLine");
        paper = Child(object, "Paper");
        rain = Child(object, "Rain");
        effect->SpeedLine = lines;
        effect->Paper = paper;
        effect->RainParticle = rain;
        effect->DustParticle = "Prefabs/World/Effects/DustBurst";
        effect->SparkParticle = "Prefabs/World/Effects/SparkBurst";
        scene.Frame(kStep);
    }

    Engine::ParticleSystem* Child(Engine::SceneObject* parent, const char* name) {
        auto* system = parent->CreateChild(name)->AddComponent<Engine::ParticleSystem>();
        // Both calls keep the system silent from the start, so emission seen in a test comes from
        // the effect under test.
        system->SetPlayOnAwake(false);
        system->Stop();
        return system;
    }

    // The bursts of a pool's root playing now (the others wait, made at start).
    static std::size_t Playing(const Engine::SceneObject& root) {
        std::size_t playing = 0;
        for (std::size_t i = 0; i < root.ChildCount(); ++i) {
            playing += root.Child(i)->ActiveSelf() ? 1u : 0u;
        }
        return playing;
    }

    static constexpr float kStep = 0.1f;
    Engine::Scene scene;
    Skarden::EffectComponent* effect = nullptr;
    Engine::ParticleSystem* lines = nullptr;
    Engine::ParticleSystem* paper = nullptr;
    Engine::ParticleSystem* rain = nullptr;
};

TEST_F(EffectTest, SpeedChoosesBetweenSpeedLinesAndPaperAndDrivesTheRain) {
    struct Case {
        float speed;
        bool lines;
        bool paper;
        float linesLow, linesHigh, rainLow, rainHigh;
    };
    // Lines run from 0.5 to 1 times the speed and rain from 0.5 to 0.9 times. At 0 the rain still
    // falls at 5 to 9, as if the speed were 10. The order matters, because one effect goes through
    // all rows: 50.01 must switch off the paper that 50 started, and 0 must stop the lines.
    const Case cases[] = {
        {50.0f, false, true, 0, 0, 25.0f, 45.0f},
        {50.01f, true, false, 25.005f, 50.01f, 25.005f, 45.009f},
        {0.0f, false, false, 0, 0, 5.0f, 9.0f},
        {200.0f, true, false, 100.0f, 200.0f, 100.0f, 180.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        effect->SetSpeed(c.speed);
        EXPECT_EQ(lines->IsEmitting(), c.lines);
        EXPECT_EQ(paper->IsEmitting(), c.paper);
        if (c.lines) {
            EXPECT_FLOAT_EQ(lines->StartSpeed().Min(), c.linesLow);
            EXPECT_FLOAT_EQ(lines->StartSpeed().Max(), c.linesHigh);
        }
        EXPECT_FLOAT_EQ(rain->StartSpeed().Min(), c.rainLow);
        EXPECT_FLOAT_EQ(rain->StartSpeed().Max(), c.rainHigh);
    }
}

TEST_F(EffectTest, BurstsPlayWhereAskedAndComeBackForReuseAfterThreeSeconds) {
    effect->ShowDustParticle(glm::vec3(1.0f, 0.1f, 5.0f));
    Engine::SceneObject* root = effect->Owner().Find("DustObjectPoolRoot");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(Playing(*root), 1u);
    Engine::SceneObject* first = nullptr;
    // Waiting bursts are children of the root too, so the search stops at the first active one;
    // the count of 1 above makes it the burst just shown.
    for (std::size_t i = 0; i < root->ChildCount() && first == nullptr; ++i) {
        first = root->Child(i)->ActiveSelf() ? root->Child(i) : nullptr;
    }
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->ActiveSelf());
    EXPECT_EQ(first->GetTransform().Position(), glm::vec3(1.0f, 0.1f, 5.0f));
    EXPECT_TRUE(first->GetComponent<Engine::ParticleSystem>()->IsPlaying());
    for (int frame = 0; frame < 10; ++frame) {
        scene.Frame(kStep);
    }
    effect->ShowDustParticle(glm::vec3(0.0f));
    EXPECT_EQ(Playing(*root), 2u) << "the first still plays";
    // The first burst has now run 10 + 22 frames, or 3.2 seconds, and the second only 2.2, so just
    // the first is due back.
    for (int frame = 0; frame < 22; ++frame) {
        scene.Frame(kStep);
    }
    EXPECT_FALSE(first->ActiveSelf()) << "back in its pool after 3 seconds";
    effect->ShowDustParticle(glm::vec3(0.0f, 0.1f, -2.0f));
    // Two again: the second burst, still playing, and the first, taken back out of the pool.
    EXPECT_EQ(Playing(*root), 2u);
    EXPECT_TRUE(first->ActiveSelf()) << "the first burst is reused";

    effect->ShowSparkParticle(glm::vec3(0.0f));
    Engine::SceneObject* sparks = effect->Owner().Find("SparkObjectPoolRoot");
    ASSERT_NE(sparks, nullptr);
    EXPECT_EQ(Playing(*sparks), 1u);
}

}  // namespace
