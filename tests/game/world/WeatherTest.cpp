/*
 * Checks how weather is picked, what a storm does to rain and sunlight, and how clouds drift. The
 * picking test calls a static function many times under a fixed seed and compares counts. The
 * storm tests share a fixture scene with a sun, a light component, an environment and a game
 * object, and watch the sun's intensity frame by frame. The cloud test builds its own scene, where
 * one cloud under the sky moves with the wind and wraps ahead once it is far enough behind.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/particles/ParticleSystem.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/RigidBody.hpp"
#include "engine/render/Light.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "framework/core/UtilityRandom.hpp"
#include "game/Game.hpp"
#include "game/world/EnvironmentComponent.hpp"
#include "game/world/LightComponent.hpp"
#include "game/world/SkyComponent.hpp"

namespace {

using Skarden::WeatherType;

TEST(Weather, NewPlayersGetSunAndLaterOnesSometimesRainOrAStorm) {
    // A fixed seed makes the draws repeatable, so the tolerances below cannot fail now and then by
    // chance.
    QuorvelFramework::Runtime::Utility::Random::SetSeed(11);
    // 10 is the last game count that is sure of sun, and 11 below is the first that can draw
    // something else. At a 10 % chance of bad weather, 200 sunny draws in a row would be about a
    // one in a billion event.
    for (int gameCount : {0, 3, 10}) {
        for (int i = 0; i < 200; ++i) {
            ASSERT_EQ(Skarden::EnvironmentComponent::PickWeather(gameCount), WeatherType::Sunny);
        }
    }
    std::map<WeatherType, int> picked;
    const int launches = 4000;
    for (int i = 0; i < launches; ++i) {
        // Indexing adds a missing weather with a count of 0, so one that is not drawn fails the
        // range check below instead of going unnoticed.
        ++picked[Skarden::EnvironmentComponent::PickWeather(11)];
    }
    // 5 % each, give or take what 4000 draws allow.
    EXPECT_NEAR(picked[WeatherType::Rain], 200, 60);
    EXPECT_NEAR(picked[WeatherType::Thunderstorm], 200, 60);
    EXPECT_NEAR(picked[WeatherType::Sunny], 3600, 90);
}

class StormTest : public ::testing::Test {
  protected:
    // The sun and the rain are linked to their components before the single frame at the end, so
    // the first update runs on a fully wired scene.
    StormTest() {
        Engine::SceneObject* sunObject = scene.CreateObject("Sun");
        sun = sunObject->AddComponent<Engine::Light>();
        light = scene.CreateObject("Light")->AddComponent<Skarden::LightComponent>();
        light->DirectionalLight = sun;
        Engine::SceneObject* envObject = scene.CreateObject("Environment");
        environment = envObject->AddComponent<Skarden::EnvironmentComponent>();
        rain = envObject->CreateChild("Rain")->AddComponent<Engine::ParticleSystem>();
        rain->SetPlayOnAwake(false);
        rain->Stop();
        environment->Rain = rain;
        scene.CreateObject("Game")->AddComponent<Skarden::Game>();
        scene.Frame(0.1f);
    }

    Engine::Scene scene;
    Engine::Light* sun = nullptr;
    Skarden::LightComponent* light = nullptr;
    Skarden::EnvironmentComponent* environment = nullptr;
    Engine::ParticleSystem* rain = nullptr;
};

TEST_F(StormTest, AStormFlashesTheSunInBurstsThatEndAtItsNormalIntensity) {
    QuorvelFramework::Runtime::Utility::Random::SetSeed(3);
    environment->SetWeather(WeatherType::Thunderstorm);
    EXPECT_TRUE(rain->IsPlaying());
    EXPECT_TRUE(light->LightningEnabled());
    int flashes = 0;
    float quietSince = 0.0f;
    float longestQuiet = 0.0f;
    // 3000 frames of 0.1 are 300 seconds, long enough to hold several bursts and the rests between
    // them.
    for (int frame = 0; frame < 3000; ++frame) {
        scene.Frame(0.1f);
        const float intensity = sun->Intensity();
        const bool normal = intensity == 1.0f;
        // The sun may rest at exactly 1, glow dimly from 1 to 3, or flash from 6 to 10. A value
        // such as 4.5 lies between the bands and fails.
        EXPECT_TRUE(normal || (intensity >= 1.0f && intensity <= 3.0f) ||
                    (intensity >= 6.0f && intensity <= 10.0f))
            << intensity;
        // Counts bright frames, not separate flashes: a flash lasting two frames adds 2.
        flashes += intensity >= 6.0f ? 1 : 0;
        // One frame away from 1 resets the run, so the longest run measures an unbroken rest; 29.5
        // seconds takes about 295 quiet frames in a row.
        quietSince = normal ? quietSince + 0.1f : 0.0f;
        longestQuiet = std::max(longestQuiet, quietSince);
    }
    EXPECT_GT(flashes, 0);
    EXPECT_GE(longestQuiet, 29.5f) << "the sun rests at 1 between bursts";

    environment->SetWeather(WeatherType::Sunny);
    EXPECT_FALSE(rain->IsEmitting());
    EXPECT_FALSE(light->LightningEnabled());
    // A burst may be under way when the weather changes, so 40 seconds pass before the sun must be
    // back at 1.
    for (int frame = 0; frame < 400; ++frame) {
        scene.Frame(0.1f);
    }
    EXPECT_EQ(sun->Intensity(), 1.0f);
}

TEST_F(StormTest, TheWeatherIsPickedOncePerLaunch) {
    environment->RandomWeather(0);
    EXPECT_EQ(environment->WeatherType, WeatherType::Sunny);
    EXPECT_TRUE(environment->WeatherChosen());
    environment->SetWeather(WeatherType::Rain);
    // A count of 0 always gives sun, so a second pick would replace the rain. Rain that stays
    // shows that the call left the earlier choice alone.
    environment->RandomWeather(0);
    EXPECT_EQ(environment->WeatherType, WeatherType::Rain);
}

TEST(Sky, CloudsDriftWithTheCarAndTheWindAndWrapAheadOnlyPastTheirMark) {
    Engine::Scene scene;
    scene.AddSystem<Engine::PhysicsWorld>("null");
    Engine::SceneObject* car = scene.CreateObject("Car");
    auto* body = car->AddComponent<Engine::RigidBody>();
    Engine::SceneObject* envObject = scene.CreateObject("Environment");
    auto* environment = envObject->AddComponent<Skarden::EnvironmentComponent>();
    Engine::SceneObject* skyObject = scene.CreateObject("Sky");
    auto* sky = skyObject->AddComponent<Skarden::SkyComponent>();
    sky->m_Follow = body;
    sky->m_Environment = environment;
    Engine::SceneObject* clouds = skyObject->CreateChild("Clouds");
    Engine::SceneObject* cloud = clouds->CreateChild("Cloud");
    scene.Frame(0.1f);
    // Taken after the first frame, when the sky has already placed the cloud at a height from 90
    // up to, but not including, 250.
    const glm::vec3 start = cloud->GetTransform().LocalPosition();
    EXPECT_GE(start.y, 90.0f);
    EXPECT_LT(start.y, 250.0f);
    for (int frame = 0; frame < 10; ++frame) {
        scene.Frame(0.1f);
    }
    EXPECT_EQ(cloud->GetTransform().LocalPosition(), start) << "no speed, no wind: no drift";

    // The car stands still, so the wind alone moves the cloud: 10 units per second over a 0.1
    // second frame is 1 unit towards negative z.
    environment->WindSpeed = 10.0f;
    struct Case {
        float z;
        bool wraps;
    };
    // One frame drifts 1 unit: from -99.5 to -100.5 wraps, from -99 to exactly -100 does not.
    for (const Case c : {Case{-99.5f, true}, Case{-99.0f, false}}) {
        SCOPED_TRACE(c.z);
        cloud->GetTransform().SetLocalPosition(glm::vec3(0.0f, 100.0f, c.z));
        scene.Frame(0.1f);
        const float z = cloud->GetTransform().LocalPosition().z;
        if (c.wraps) {
            // The wrapped cloud lands in a range 100 deep rather than at one fixed z, so only the
            // limits are checked.
            EXPECT_GE(z, 900.0f);
            EXPECT_LT(z, 1000.0f);
        } else {
            EXPECT_FLOAT_EQ(z, -100.0f);
        }
    }
}

}  // namespace
