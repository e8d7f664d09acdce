/*
 * Checks that copies of a template made ahead of time behave like copies made on demand. Play runs
 * the same particle burst either way and returns what can be compared, while the second test
 * follows one reserve from empty, through being filled in steps, to being used up. The shared
 * random generator is global state: Play seeds it before anything is made, so a draw in the wrong
 * place shows up in the particles or in the next number.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/Template.hpp"
#include "engine/core/Random.hpp"
#include "engine/particles/ParticleComponents.hpp"
#include "engine/particles/ParticleSystem.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "framework/pool/TemplateReserve.hpp"

namespace {

using QuorvelFramework::Runtime::TemplateReserve;

constexpr float kStep = 1.0f / 30.0f;

// A burst of sparks whose generator takes its seed from the shared one when it is made (no
// seed of its own), with a child system of its own, placed off its parent's origin.
std::shared_ptr<const Engine::Template> Burst() {
    // Parent and child use the same description. Lifetime and speed are ranges, so a different
    // seed would show in the particles.
    const nlohmann::json system = {{"type", "ParticleSystem"},
                                   {"m_Duration", 1},
                                   {"m_Looping", false},
                                   {"m_StartLifetime", {0.5, 1.5}},
                                   {"m_StartSpeed", {2, 9}},
                                   {"m_RateOverTime", 20},
                                   {"m_Bursts", {{{"m_Time", 0}, {"m_Count", 12}}}},
                                   {"m_Shape", {{"m_Type", 1}, {"m_Radius", 0.5}}}};
    return std::make_shared<const Engine::Template>(
        "Burst", nlohmann::json{{"name", "Burst"},
                                {"position", {1, 2, 3}},
                                {"components", {system}},
                                {"children", {{{"name", "Trail"}, {"components", {system}}}}}});
}

// Positions and velocities alternate in one flat list, two entries for each particle, so a single
// comparison covers both.
struct Played {
    std::vector<glm::vec3> particles;
    std::uint32_t nextShared = 0;
};

// The burst played for a few frames from a copy made when it is needed, or taken from a
// reserve made before: its particles, and the shared generator's next number afterwards.
Played Play(bool reserved) {
    Engine::RegisterParticleComponents();
    const auto source = Burst();
    Engine::Scene scene;
    // Seeded before the reserve is filled; a draw made while filling would then shift all later
    // numbers.
    Engine::Random::Shared().SetSeed(11);
    Engine::SceneObject* parent = scene.CreateObject("Bursts");
    std::optional<TemplateReserve> reserve;
    if (reserved) {
        reserve.emplace(source, *parent, 3);
        // Asking for 5 when 3 are wanted stops at 3, and false says that none is left to make.
        EXPECT_FALSE(reserve->Make(5)) << "all made";
    }
    scene.Frame(kStep);
    // Whatever else draws between the start and the burst.
    Engine::Random::Shared().NextUInt();
    Engine::SceneObject* burst = reserved ? reserve->Take() : source->Instantiate(scene, parent);
    // A copy from the reserve comes out inactive and plays nothing until this call.
    burst->SetActive(true);
    for (int frame = 0; frame < 5; ++frame) {
        scene.Frame(kStep);
    }
    Played played;
    for (const auto* system : burst->GetComponentsInChildren<Engine::ParticleSystem>()) {
        for (const Engine::Particle& particle : system->Particles()) {
            played.particles.push_back(particle.position);
            played.particles.push_back(particle.velocity);
        }
    }
    // Read after the burst has played, so it also reveals a difference in how many numbers the two
    // runs drew.
    played.nextShared = Engine::Random::Shared().NextUInt();
    return played;
}

TEST(TemplateReserve, ACopyMadeAheadPlaysAndDrawsExactlyAsOneMadeWhenNeeded) {
    const Played made = Play(false);
    const Played taken = Play(true);
    // Guards against two empty lists passing as equal: over 24 entries means more than 12
    // particles, the burst count of one system.
    ASSERT_GT(made.particles.size(), 24u);
    EXPECT_EQ(taken.particles, made.particles);
    EXPECT_EQ(taken.nextShared, made.nextShared) << "making the reserve drew nothing";
}

TEST(TemplateReserve, HandsOutItsCopiesInTheOrderMadeThenMakesNewOnes) {
    Engine::RegisterParticleComponents();
    Engine::Scene scene;
    Engine::SceneObject* parent = scene.CreateObject("Bursts");
    TemplateReserve reserve(Burst(), *parent, 2);
    EXPECT_EQ(reserve.Left(), 0u) << "nothing is made before it is asked to";
    // True means that more copies are still to be made. The second call makes the last of the two
    // and returns false, and the third adds nothing.
    EXPECT_TRUE(reserve.Make(1));
    EXPECT_FALSE(reserve.Make(1));
    EXPECT_FALSE(reserve.Make(1));
    scene.Frame(kStep);
    ASSERT_EQ(parent->ChildCount(), 2u) << "the copies, and nothing else, wait under the parent";
    // Noted before the first Take, so the order of handing out can be held against the order of
    // making.
    const Engine::SceneObject* made[] = {parent->Child(0), parent->Child(1)};
    EXPECT_EQ(reserve.Left(), 2u);
    std::vector<Engine::SceneObject*> taken;
    // Three are taken from a reserve of two, so the last is made on the spot and must meet the
    // same conditions as the others.
    for (int i = 0; i < 3; ++i) {
        taken.push_back(reserve.Take());
        ASSERT_NE(taken.back(), nullptr);
        EXPECT_FALSE(taken.back()->ActiveSelf());
        EXPECT_EQ(taken.back()->Parent(), parent);
        EXPECT_EQ(taken.back()->GetTransform().LocalPosition(), glm::vec3(1.0f, 2.0f, 3.0f));
    }
    EXPECT_EQ(taken[0], made[0]);
    EXPECT_EQ(taken[1], made[1]);
    EXPECT_EQ(reserve.Left(), 0u);
    // Taken copies stay under the parent: two made ahead and one made on demand.
    EXPECT_EQ(parent->ChildCount(), 3u) << "a new copy once the made ones are out";
}

}  // namespace
