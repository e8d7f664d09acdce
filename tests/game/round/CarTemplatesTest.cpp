#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/Assets.hpp"
#include "engine/assets/Template.hpp"
#include "engine/audio/AudioComponents.hpp"
#include "engine/audio/AudioDevice.hpp"
#include "engine/particles/ParticleComponents.hpp"
#include "engine/particles/ParticleSystem.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/PhysicsComponents.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/RigidBody.hpp"
#include "engine/render/RenderComponents.hpp"
#include "engine/scene/Scene.hpp"
#include "game/Game.hpp"
#include "game/round/Car.hpp"
#include "game/round/CarBodyComponents.hpp"
#include "game/round/Wheel.hpp"
#include "game/world/WorldComponents.hpp"
#include "tests/game/round/ShakeRecorder.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/TempDir.hpp"

namespace {

using Skarden::Car;
using Skarden::Wheel;

// The template path every car configuration names.
std::vector<std::string> ConfiguredCarPaths() {
    std::vector<std::string> paths;
    for (const auto& entry :
         std::filesystem::directory_iterator(Testing::ContentDir() / "Config" / "CarData")) {
        std::ifstream file(entry.path());
        paths.push_back(nlohmann::json::parse(file).at("Path").get<std::string>());
    }
    return paths;
}

class CarTemplates : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Engine::RegisterPhysicsComponents();
        Engine::RegisterParticleComponents();
        Engine::RegisterRenderComponents();
        Engine::RegisterAudioComponents();
        Skarden::RegisterCarBodyComponents();
        Skarden::RegisterWorldComponents();
    }
};

TEST_F(CarTemplates, EveryConfiguredCarBuildsWithAllItsParts) {
    const std::vector<std::string> paths = ConfiguredCarPaths();
    ASSERT_FALSE(paths.empty());
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        Engine::Scene scene;
        auto model = Engine::Assets::LoadTemplate(path);
        ASSERT_NE(model, nullptr);
        int problems = 0;
        Engine::SceneObject* root = model->Instantiate(scene, nullptr, problems);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(problems, 0);
        const Car* car = root->GetComponent<Car>();
        ASSERT_NE(car, nullptr);

        ASSERT_EQ(car->Wheels.size(), 4u);
        const char* names[] = {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};
        for (std::size_t i = 0; i < 4; ++i) {
            const Wheel* wheel = car->Wheels[i].Get();
            ASSERT_NE(wheel, nullptr);
            EXPECT_EQ(wheel->Owner().Name(), names[i]);
            const auto* trigger = wheel->Owner().GetComponent<Engine::BoxCollider>();
            ASSERT_NE(trigger, nullptr);
            EXPECT_TRUE(trigger->IsTrigger());
            // Reaching the road under a resting car.
            EXPECT_LT(wheel->GetTransform().Position().y - trigger->Size().y / 2, 0.0f);
        }
        ASSERT_NE(car->N2OSystemParticle.Get(), nullptr);
        EXPECT_EQ(car->N2OSystemParticle->Owner().Name(), "N2OSystem");
        for (const char* part : {"N20System_IN", "N20System_OUT", "Particles"}) {
            const Engine::SceneObject* child = root->Find(std::string("N2OSystem/") + part);
            ASSERT_NE(child, nullptr) << part;
            EXPECT_NE(child->GetComponent<Engine::ParticleSystem>(), nullptr) << part;
        }
        ASSERT_NE(car->PropellerParticle.Get(), nullptr);
        EXPECT_EQ(car->PropellerParticle->Owner().Name(), "Propeller");
        EXPECT_NE(car->JumpParticle.Get(), nullptr);
        ASSERT_NE(car->BirdPoints.Get(), nullptr);
        EXPECT_GT(car->BirdPoints->ChildCount(), 0u);
        // Nothing burns before the round asks for it.
        for (const auto* system : root->GetComponentsInChildren<Engine::ParticleSystem>()) {
            EXPECT_FALSE(system->IsPlaying()) << system->Owner().Path();
        }
    }
}

TEST_F(CarTemplates, ACarDroppedOnTheRoadTouchesItWithItsWheels) {
    Engine::Scene scene;
    scene.AddSystem<Engine::PhysicsWorld>("bullet");
    scene.AddSystem<Engine::AudioDevice>("null");
    Testing::LogCapture log;
    ASSERT_NE(Engine::Assets::LoadTemplate("Prefabs/World/Road")->Instantiate(scene), nullptr);
    Engine::SceneObject* body = scene.CreateObject("CarBody");
    body->GetTransform().SetPosition(glm::vec3(0.0f, 1.0f, 0.0f));
    body->AddComponent<Engine::RigidBody>();
    auto* shell = body->AddComponent<Engine::BoxCollider>();
    shell->SetSize(glm::vec3(1.7f, 2.0f, 3.8f));
    shell->SetCenter(glm::vec3(0.0f, 1.0f, 0.0f));
    Engine::SceneObject* model =
        Engine::Assets::LoadTemplate("Prefabs/Cars/Car00")->Instantiate(scene, body);
    ASSERT_NE(model, nullptr);

    // The camera shake's place, taken through the hub as the real one will take it.
    auto* shake = scene.CreateObject("CameraShake")->AddComponent<Testing::ShakeRecorder>();
    scene.CreateObject("Game")->AddComponent<Skarden::Game>();
    for (const auto& wheel : model->GetComponent<Car>()->Wheels) {
        wheel->ShowTireMark = true;
    }
    for (int i = 0; i < 100; ++i) {
        scene.Frame(0.02f);
    }
    ASSERT_EQ(shake->shakes.size(), 4u);
    for (const auto& request : shake->shakes) {
        EXPECT_EQ(request.numberOfShakes, 6);
        EXPECT_GE(request.shakeAmount.x, 0.05f);
    }
    EXPECT_TRUE(model->Find("TireMarks_RL")->GetComponent<Engine::ParticleSystem>()->IsEmitting());
    EXPECT_NEAR(body->GetTransform().Position().y, 0.0f, 0.05f);
    EXPECT_TRUE(log.Errors().empty());
}

}  // namespace
