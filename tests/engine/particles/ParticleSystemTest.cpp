/*
 * Steps a scene in fixed 0.02 s frames and checks what particle systems emit, how they start and
 * stop, and what each particle looks like. Most tests take a configured but stopped system from
 * the first fixture, set the few values they care about, call Play and run the scene for a known
 * time, so the expected counts follow from rate × time plus bursts. Gradient evaluation is then
 * tested alone, without a scene. The last tests build the same component from JSON templates and
 * check both the values that arrive and the errors that bad values log.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/Template.hpp"
#include "engine/particles/ParticleComponents.hpp"
#include "engine/particles/ParticleSystem.hpp"
#include "engine/scene/Scene.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using Engine::MinMaxGradient;
using Engine::MinMaxValue;
using Engine::ParticleBurst;
using Engine::ParticleSystem;

// 50 frames make one second, so a rate of 50 means one particle a frame.
constexpr float kStep = 0.02f;
const glm::vec4 kRed(1, 0, 0, 1);
const glm::vec4 kGreen(0, 1, 0, 1);

// Each test gets a new fixture and so an empty scene of its own. The scene looks after the
// objects; tests hold plain pointers and never delete them.
class ParticleSystemTest : public ::testing::Test {
  protected:
    // A stopped system with a fixed seed whose particles outlive the test, so they can be counted.
    ParticleSystem* MakeSystem(const std::string& name = "Effect",
                               Engine::SceneObject* parent = nullptr) {
        Engine::SceneObject* object = scene.CreateObject(name, parent);
        // The object is inactive while the component is added and set up, because play-on-awake
        // acts on activation. Activating it last means the system sees the final settings and
        // stays stopped until Play.
        object->SetActive(false);
        auto* system = object->AddComponent<ParticleSystem>();
        system->SetPlayOnAwake(false);
        system->SetSeed(7);
        system->SetStartLifetime(100.0f);
        object->SetActive(true);
        return system;
    }

    // Rounds to whole frames: 0.5 s is 25 frames. A float quotient such as 0.9 / 0.02 may land
    // just under 45, and plain truncation would then lose a frame.
    void Run(float seconds) {
        int frames = static_cast<int>(std::lround(seconds / kStep));
        for (int i = 0; i < frames; ++i) {
            scene.Frame(kStep);
        }
    }

    Engine::Scene scene;
};

TEST_F(ParticleSystemTest, EmitsAtItsRateUntilStoppedAndClearEmpties) {
    ParticleSystem* system = MakeSystem();
    // 10 a second for 2 s gives 20 particles, and none die because they live 100 s.
    system->SetEmissionRate(10.0f);
    system->Play();
    Run(2.0f);
    EXPECT_EQ(system->ParticleCount(), 20u);
    EXPECT_TRUE(system->IsEmitting());

    // Stop ends emission only. The system counts as stopped at once, yet it stays alive for as
    // long as it has particles; Clear is what removes them.
    system->Stop();
    EXPECT_TRUE(system->IsStopped());
    EXPECT_FALSE(system->IsEmitting());
    Run(1.0f);
    EXPECT_EQ(system->ParticleCount(), 20u) << "no new particles after Stop; old ones live on";
    EXPECT_TRUE(system->IsAlive());

    system->Clear();
    EXPECT_EQ(system->ParticleCount(), 0u);
    EXPECT_FALSE(system->IsAlive());
}

// Filled by position in the table below, so the order of the fields matters.
struct EmissionCase {
    const char* name;
    float rate;
    // A burst is given as time, count, cycles and the interval between cycles.
    std::vector<ParticleBurst> bursts;
    bool looping;
    float duration;
    int maxParticles;
    float seconds;
    std::size_t expected;
};

TEST_F(ParticleSystemTest, EmitsTheParticlesDueFromRateBurstsAndCycle) {
    // The repeated burst fires 3 particles at 0.5 s and again at 0.75 s, making 6. With a 1 s
    // loop, 2.5 s covers the starts at 0, 1 and 2 s, so 3 × 4 = 12. A single cycle gives 10 from
    // the rate and 4 from the burst, and the two further seconds add nothing. The capped system
    // would be due 100 but holds 5.
    const std::vector<EmissionCase> cases = {
        {"rate over half a second", 50.0f, {}, true, 5.0f, 1000, 0.5f, 25},
        {"burst at the start", 0.0f, {{0.0f, 5, 1, 0.01f}}, true, 5.0f, 1000, 0.1f, 5},
        {"burst repeated by cycles", 0.0f, {{0.5f, 3, 2, 0.25f}}, true, 5.0f, 1000, 1.0f, 6},
        {"rate plus burst", 5.0f, {{0.0f, 10, 1, 0.01f}}, true, 5.0f, 1000, 1.0f, 15},
        {"looping repeats bursts", 0.0f, {{0.0f, 4, 1, 0.01f}}, true, 1.0f, 1000, 2.5f, 12},
        {"one cycle only", 10.0f, {{0.0f, 4, 1, 0.01f}}, false, 1.0f, 1000, 3.0f, 14},
        {"capped by max particles", 100.0f, {}, true, 5.0f, 5, 1.0f, 5},
    };
    for (const EmissionCase& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem* system = MakeSystem(c.name);
        system->SetEmissionRate(c.rate);
        system->SetBursts(c.bursts);
        system->SetLooping(c.looping);
        system->SetDuration(c.duration);
        system->SetMaxParticles(c.maxParticles);
        system->Play();
        Run(c.seconds);
        EXPECT_EQ(system->ParticleCount(), c.expected);
        // The cases share one scene, so each removes its system before the next begins.
        scene.Destroy(&system->Owner());
    }
}

TEST_F(ParticleSystemTest, OneCycleStopsEmittingThenStopsWhenItsParticlesDie) {
    ParticleSystem* system = MakeSystem();
    system->SetLooping(false);
    system->SetDuration(1.0f);
    system->SetEmissionRate(10.0f);
    // Replaces the fixture's 100 s so that the particles die within the test. Emission ends at 1
    // s, and the last particles, born just before that, are gone by about 1.5 s. The checks fall
    // on either side of these moments, at 0.9, 1.1 and 1.7 s.
    system->SetStartLifetime(0.5f);
    system->Play();
    Run(0.9f);
    EXPECT_TRUE(system->IsEmitting());
    Run(0.2f);
    EXPECT_FALSE(system->IsEmitting());
    EXPECT_TRUE(system->IsPlaying()) << "still playing while its last particles live";
    EXPECT_TRUE(system->IsAlive());
    Run(0.6f);
    EXPECT_TRUE(system->IsStopped());
    EXPECT_FALSE(system->IsAlive());
    EXPECT_EQ(system->ParticleCount(), 0u);
}

TEST_F(ParticleSystemTest, StartSpeedBetweenTwoConstantsStaysInRange) {
    ParticleSystem* system = MakeSystem();
    system->SetEmissionRate(200.0f);
    system->SetStartSpeed(MinMaxValue::Between(25.005f, 50.01f));
    system->Play();
    Run(1.0f);
    ASSERT_EQ(system->ParticleCount(), 200u);
    // Both start beyond the expected range on the wrong side, so the first particle replaces them.
    float slowest = 1e9f;
    float fastest = 0.0f;
    for (const Engine::Particle& particle : system->Particles()) {
        float speed = glm::length(particle.velocity);
        slowest = std::min(slowest, speed);
        fastest = std::max(fastest, speed);
    }
    // The speed is recovered from a vector's length, which rounds, hence the small margin at both
    // ends.
    EXPECT_GE(slowest, 25.005f - 1e-3f);
    EXPECT_LE(fastest, 50.01f + 1e-3f);
    // Spread over the range, not stuck at one end.
    EXPECT_LT(slowest, 30.0f);
    // With 200 particles across a range 25 wide, some should fall in the lowest and highest
    // fifths. The fixed seed makes the outcome the same on every run.
    EXPECT_GT(fastest, 45.0f);
}

TEST_F(ParticleSystemTest, TheSameSeedReplaysTheSameParticles) {
    std::vector<ParticleSystem*> systems;
    for (std::uint32_t seed : {5u, 5u, 6u}) {
        ParticleSystem* system = MakeSystem();
        // Overrides the fixture's seed before Play. The three systems are otherwise set up alike
        // and run through the same frames, so the seed is the one thing that can make them differ.
        system->SetSeed(seed);
        system->SetEmissionRate(30.0f);
        system->SetStartSpeed(MinMaxValue::Between(1.0f, 4.0f));
        system->SetStartSize(MinMaxValue::Between(0.5f, 2.0f));
        system->SetStartColor(MinMaxGradient::TwoColors(kRed, kGreen));
        system->Play();
        systems.push_back(system);
    }
    Run(1.0f);
    auto same = [](const ParticleSystem* a, const ParticleSystem* b) {
        // The counts are compared first, so the index below is valid for both lists.
        if (a->ParticleCount() != b->ParticleCount()) {
            return false;
        }
        for (std::size_t i = 0; i < a->ParticleCount(); ++i) {
            const Engine::Particle& p = a->Particles()[i];
            const Engine::Particle& q = b->Particles()[i];
            // Exact comparison is intended: a replay has to repeat the same float values, not
            // merely close ones.
            if (p.position != q.position || p.velocity != q.velocity || p.size != q.size ||
                p.color != q.color) {
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(same(systems[0], systems[1]));
    // A different seed must give a different result; without this check a system that ignored its
    // seed would pass.
    EXPECT_FALSE(same(systems[0], systems[2]));
}

TEST_F(ParticleSystemTest, ColourOverLifetimeFollowsAGradient) {
    ParticleSystem* system = MakeSystem();
    system->SetStartLifetime(1.0f);
    system->SetEmissionRate(20.0f);
    // Colour runs from red to blue while alpha runs from 1 to 0 over the particle's life. A
    // quarter of the way through, with the start alpha of 0.5, the particle should be (0.75, 0,
    // 0.25, 0.375).
    system->SetColorOverLifetime(
        Engine::Gradient({{{1, 0, 0}, 0.0f}, {{0, 0, 1}, 1.0f}}, {{1.0f, 0.0f}, {0.0f, 1.0f}}));
    system->SetStartColor(glm::vec4(1.0f, 1.0f, 1.0f, 0.5f));
    system->Play();
    Run(0.9f);
    // About 18 particles are due by now, and none has reached its 1 s lifetime.
    ASSERT_GT(system->ParticleCount(), 10u);
    bool sawOld = false;
    for (const Engine::Particle& particle : system->Particles()) {
        float f = particle.age / particle.lifetime;
        sawOld = sawOld || f > 0.8f;
        EXPECT_NEAR(particle.color.r, 1.0f - f, 1e-4f);
        EXPECT_NEAR(particle.color.g, 0.0f, 1e-4f);
        EXPECT_NEAR(particle.color.b, f, 1e-4f);
        EXPECT_NEAR(particle.color.a, 0.5f * (1.0f - f), 1e-4f) << "start alpha × gradient alpha";
    }
    // The oldest particle is about 0.9 through its life. This makes sure the loop tested the late
    // part of the gradient and not just young particles.
    EXPECT_TRUE(sawOld);
}

TEST_F(ParticleSystemTest, ColourOverLifetimeAsARandomPickOfTwoColours) {
    ParticleSystem* system = MakeSystem();
    system->SetEmissionRate(100.0f);
    system->SetColorOverLifetime(MinMaxGradient::TwoColors(kRed, kGreen));
    system->Play();
    Run(0.5f);
    // Two colours mean a pick per particle, not a blend: a mixture would match neither count, and
    // the sum would fall short of the total.
    int red = 0;
    int green = 0;
    for (const Engine::Particle& particle : system->Particles()) {
        red += particle.color == kRed ? 1 : 0;
        green += particle.color == kGreen ? 1 : 0;
    }
    EXPECT_EQ(static_cast<std::size_t>(red + green), system->ParticleCount())
        << "every particle shows one of the two colours";
    // About 50 particles are out, so more than 10 of each leaves room for an uneven split but not
    // for one colour taking nearly all.
    EXPECT_GT(red, 10);
    EXPECT_GT(green, 10);
}

TEST_F(ParticleSystemTest, PlaysOnActivationAndDeactivationStopsAndClears) {
    for (bool playOnAwake : {true, false}) {
        SCOPED_TRACE(playOnAwake ? "plays on activation" : "waits for Play");
        Engine::SceneObject* object = scene.CreateObject("Burst");
        object->SetActive(false);
        auto* system = object->AddComponent<ParticleSystem>();
        system->SetPlayOnAwake(playOnAwake);
        // With no steady rate, the 3 particles of the burst are the only ones that can appear.
        system->SetEmissionRate(0.0f);
        system->SetBursts({{0.0f, 3, 1, 0.01f}});
        // A pooled burst: activated, used, deactivated, activated again.
        for (int use = 0; use < 2; ++use) {
            // The second activation must start the cycle again from zero: the burst fires anew and
            // the count is 3, not 6, because deactivation cleared the first use.
            object->SetActive(true);
            scene.Frame(kStep);
            EXPECT_EQ(system->IsPlaying(), playOnAwake);
            EXPECT_EQ(system->ParticleCount(), playOnAwake ? 3u : 0u);
            object->SetActive(false);
            EXPECT_TRUE(system->IsStopped());
            EXPECT_EQ(system->ParticleCount(), 0u);
        }
    }
}

TEST_F(ParticleSystemTest, PlayAndStopReachChildSystemsWhenAsked) {
    ParticleSystem* parent = MakeSystem("Flame");
    ParticleSystem* child = MakeSystem("Inner", &parent->Owner());
    ParticleSystem* grandchild = MakeSystem("Sparks", &child->Owner());
    ParticleSystem* hidden = MakeSystem("Hidden", &parent->Owner());
    // MakeSystem leaves its object active, so this one has to be switched off afterwards.
    hidden->Owner().SetActive(false);
    const std::vector<ParticleSystem*> family = {parent, child, grandchild};

    // False keeps the call to this system alone; the default also reaches the systems below it, at
    // any depth tested here.
    parent->Play(false);
    EXPECT_TRUE(parent->IsPlaying());
    EXPECT_TRUE(child->IsStopped());

    // The parent is already playing, and the call must still be passed on to its children.
    parent->Play();
    for (ParticleSystem* system : family) {
        EXPECT_TRUE(system->IsPlaying()) << system->Owner().Name();
    }
    EXPECT_TRUE(hidden->IsStopped()) << "inactive children are left alone";
    // No rate is set in this test, so it relies on a system emitting by default.
    Run(1.0f);
    EXPECT_GT(grandchild->ParticleCount(), 0u);

    parent->Stop();
    // Taken after Stop, so any growth in the next half second would mean the grandchild was still
    // emitting.
    const std::size_t kept = grandchild->ParticleCount();
    Run(0.5f);
    for (ParticleSystem* system : family) {
        EXPECT_FALSE(system->IsEmitting()) << system->Owner().Name();
    }
    EXPECT_EQ(grandchild->ParticleCount(), kept);
    EXPECT_TRUE(parent->IsAlive());

    // With both flags set, the living particles of the whole family are removed as well; the plain
    // Stop above left them alive.
    parent->Stop(true, true);
    EXPECT_FALSE(parent->IsAlive());
    for (ParticleSystem* system : family) {
        EXPECT_EQ(system->ParticleCount(), 0u) << system->Owner().Name();
    }
}

TEST_F(ParticleSystemTest, LocalSpaceParticlesTravelWithTheObjectWorldSpaceOnesStay) {
    Engine::ParticleShape point;
    point.m_Type = Engine::ParticleShapeType::Sphere;
    // A zero radius and zero speed put the particles at the object's origin and keep them there,
    // so a change of position can only come from moving the object.
    point.m_Radius = 0.0f;
    ParticleSystem* local = MakeSystem("Local");
    ParticleSystem* world = MakeSystem("World");
    world->SetSimulationSpace(Engine::ParticleSimulationSpace::World);
    for (ParticleSystem* system : {local, world}) {
        system->SetShape(point);
        system->SetStartSpeed(0.0f);
        system->SetEmissionRate(0.0f);
        system->SetBursts({{0.0f, 2, 1, 0.01f}});
        system->Play();
    }
    // The first frame emits the burst at the origin. The objects move only after that, and the
    // second frame lets the systems follow.
    scene.Frame(kStep);
    for (ParticleSystem* system : {local, world}) {
        system->Owner().GetTransform().SetLocalPosition({10.0f, 0.0f, 0.0f});
    }
    scene.Frame(kStep);
    // Particle positions read as world coordinates in both modes: a local particle shows x = 10
    // after the move, not 0.
    for (const Engine::Particle& particle : local->Particles()) {
        EXPECT_NEAR(particle.position.x, 10.0f, 1e-4f);
    }
    for (const Engine::Particle& particle : world->Particles()) {
        EXPECT_NEAR(particle.position.x, 0.0f, 1e-4f);
    }
}

TEST_F(ParticleSystemTest, LocalScaleGrowsShapeSpeedAndSize) {
    ParticleSystem* system = MakeSystem();
    Engine::ParticleShape ball;
    ball.m_Type = Engine::ParticleShapeType::Sphere;
    ball.m_Radius = 1.0f;
    system->SetShape(ball);
    system->SetStartSpeed(1.0f);
    system->SetStartSize(0.5f);
    system->SetEmissionRate(0.0f);
    system->SetBursts({{0.0f, 50, 1, 0.01f}});
    // A scale of 3 turns size 0.5 into 1.5, speed 1 into 3 and the shape's radius 1 into 3.
    system->Owner().GetTransform().SetLocalScale(glm::vec3(3.0f));
    system->Play();
    scene.Frame(kStep);
    float farthest = 0.0f;
    for (const Engine::Particle& particle : system->Particles()) {
        EXPECT_FLOAT_EQ(particle.size, 1.5f);
        EXPECT_NEAR(glm::length(particle.velocity), 3.0f, 1e-4f);
        // Stepping back by velocity × age gives the point where the particle was born, which is
        // what the shape decides. It holds because the velocity stays constant here.
        farthest =
            std::max(farthest, glm::length(particle.position - particle.velocity * particle.age));
    }
    EXPECT_GT(farthest, 1.5f) << "the unit ball is scaled up to radius 3";
    EXPECT_LE(farthest, 3.0f + 1e-3f);
}

// Colour and alpha have separate key lists with their own times, and each is evaluated on its own.
// At 0.25 the colour sits on its first key while alpha is half-way from 1 at 0 to 0 at 0.5. At
// 0.625 the colour is (0.625 - 0.25) / 0.75 = 0.5 of the way to blue.
TEST(ParticleGradientTest, EvaluatesBetweenAndBeyondItsKeys) {
    // Keys given out of order are sorted.
    Engine::Gradient gradient({{{0, 0, 1}, 1.0f}, {{1, 0, 0}, 0.25f}},
                              {{1.0f, 0.0f}, {0.0f, 0.5f}});
    struct Case {
        float t;
        glm::vec4 expected;
    };
    const Case cases[] = {
        {-1.0f, {1, 0, 0, 1}},         // clamped before the first key
        {0.0f, {1, 0, 0, 1}},          // held before the first colour key
        {0.625f, {0.5f, 0, 0.5f, 0}},  // half-way between colour keys; alpha held after its last
        {1.0f, {0, 0, 1, 0}},         {2.0f, {0, 0, 1, 0}}, {0.25f, {1, 0, 0, 0.5f}},
    };
    for (const Case& c : cases) {
        glm::vec4 got = gradient.Evaluate(c.t);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(got[i], c.expected[i], 1e-5f) << "t " << c.t << " component " << i;
        }
    }
    EXPECT_EQ(Engine::Gradient().Evaluate(0.3f), glm::vec4(1.0f)) << "no keys: opaque white";
}

class ParticleContentTest : public ::testing::Test {
  protected:
    // Templates name the component by a string, so its type must be registered before any of them
    // is instantiated. Once for the suite is enough.
    static void SetUpTestSuite() { Engine::RegisterParticleComponents(); }

    // The system a one-object template builds, with the number of problems logged.
    ParticleSystem* Build(const nlohmann::json& fields, int& problems) {
        nlohmann::json component = fields;
        component["type"] = "ParticleSystem";
        nlohmann::json root = {{"name", "Effect"}, {"components", {component}}};
        Engine::Template source("Prefabs/TestEffect", root);
        Engine::SceneObject* object = source.Instantiate(scene, nullptr, problems);
        // Null when the template gave no object or the object has no such component. Callers that
        // use the result must check it.
        return object != nullptr ? object->GetComponent<ParticleSystem>() : nullptr;
    }

    Engine::Scene scene;
};

TEST_F(ParticleContentTest, ContentConfiguresEveryKindOfField) {
    int problems = 0;
    // One value of each form the reader accepts: a pair of numbers becomes a range, a single
    // number a constant, and enums are given as integers, 1 for World and 2 for Box. The random
    // colour has one gradient with only colour keys and one with only alpha keys.
    ParticleSystem* system = Build({{"m_PlayOnAwake", false},
                                    {"m_Duration", 2.5},
                                    {"m_Looping", false},
                                    {"m_StartSpeed", {25, 50}},
                                    {"m_StartLifetime", 1.5},
                                    {"m_StartColor", {0.5, 0.5, 0.5, 1}},
                                    {"m_SimulationSpace", 1},
                                    {"m_RateOverTime", 7},
                                    {"m_Bursts", {{{"m_Time", 0.5}, {"m_Count", 12}}}},
                                    {"m_Shape", {{"m_Type", 2}, {"m_BoxSize", {1, 2, 3}}}},
                                    {"m_ColorOverLifetime",
                                     {{"random",
                                       {{{"colorKeys", {{{"time", 0}, {"color", {1, 0, 0}}}}}},
                                        {{"alphaKeys", {{{"time", 1}, {"alpha", 0}}}}}}}}}},
                                   problems);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(problems, 0);
    EXPECT_FALSE(system->PlayOnAwake());
    EXPECT_TRUE(system->IsStopped());
    EXPECT_FLOAT_EQ(system->Duration(), 2.5f);
    EXPECT_FALSE(system->Looping());
    EXPECT_EQ(system->StartSpeed(), MinMaxValue::Between(25.0f, 50.0f));
    EXPECT_EQ(system->StartLifetime(), MinMaxValue(1.5f));
    EXPECT_EQ(system->StartColor().ColorA(), glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(system->SimulationSpace(), Engine::ParticleSimulationSpace::World);
    EXPECT_FLOAT_EQ(system->EmissionRate(), 7.0f);
    ASSERT_EQ(system->Bursts().size(), 1u);
    EXPECT_EQ(system->Bursts()[0].m_Count, 12);
    EXPECT_EQ(system->Bursts()[0].m_Cycles, 1) << "unset record fields keep their defaults";
    EXPECT_EQ(system->Shape().m_Type, Engine::ParticleShapeType::Box);
    EXPECT_EQ(system->Shape().m_BoxSize, glm::vec3(1, 2, 3));
    const MinMaxGradient& color = system->ColorOverLifetime();
    EXPECT_EQ(color.GetMode(), MinMaxGradient::Mode::TwoGradients);
    // The second argument picks between the gradients, 0 for the first and 1 for the second. What
    // a gradient leaves out is filled in: opaque alpha for the first, white for the second.
    EXPECT_EQ(color.Evaluate(0.5f, 0.0f), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(color.Evaluate(1.0f, 1.0f), glm::vec4(1, 1, 1, 0));
}

TEST_F(ParticleContentTest, ABadValueIsAnErrorNamingTheField) {
    struct Case {
        nlohmann::json fields;
        const char* mentions;
    };
    // In order: text where a number belongs, three numbers where one or two do, a key time outside
    // its range, a random choice with a single entry, and an unknown key.
    const std::vector<Case> cases = {
        {{{"m_StartSpeed", "fast"}}, "m_StartSpeed"},
        {{{"m_StartSize", {1, 2, 3}}}, "m_StartSize"},
        {{{"m_ColorOverLifetime", {{"colorKeys", {{{"time", 2}, {"color", {1, 0, 0}}}}}}}},
         "between 0 and 1"},
        {{{"m_ColorOverLifetime", {{"random", {{1, 0, 0, 1}}}}}}, "two colours or two gradients"},
        {{{"m_StartColor", {{"colourKeys", nlohmann::json::array()}}}}, "colourKeys"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields.dump());
        // Must exist before Build, so that it catches what Build logs. A new one for each case
        // keeps the count of errors to that case.
        Testing::LogCapture log;
        int problems = 0;
        Build(c.fields, problems);
        EXPECT_EQ(problems, 1);
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find(c.mentions), std::string::npos) << log.Errors()[0];
        EXPECT_NE(log.Errors()[0].find("Prefabs/TestEffect"), std::string::npos);
    }
}

}  // namespace
