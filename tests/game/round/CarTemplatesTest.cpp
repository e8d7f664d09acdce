/*
 * Builds the car templates as real scene objects and checks their parts, their contact with the
 * road and their renewal after use. The configuration files supply the paths for the first test,
 * while the other two work on one fixed template. Component types are registered once for the
 * suite, before any template is instantiated, and each scene is created inside the test that uses
 * it. The renewal test seeds the shared random generator twice with the same number, so the order
 * of seeding, renewing, instantiating and running frames is part of what it measures.
 */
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
#include "engine/audio/AudioSource.hpp"
#include "engine/core/Random.hpp"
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
#include "game/round/CarAudio.hpp"
#include "game/round/CarBodyComponents.hpp"
#include "game/round/Wheel.hpp"
#include "game/world/WorldComponents.hpp"
#include "tests/game/round/ShakeRecorder.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/TempDir.hpp"

namespace {

using Skarden::Car;
using Skarden::Wheel;

// Every part of a model, parents before children, as a new copy makes them.
void Parts(Engine::SceneObject& part, std::vector<Engine::SceneObject*>& parts) {
    // The part goes in before its children are visited: a root with children A and B, where A
    // holds C, gives root, A, C, B. Two copies of one template therefore line up index by index,
    // which the renewal test relies on.
    parts.push_back(&part);
    for (std::size_t i = 0; i < part.ChildCount(); ++i) {
        Parts(*part.Child(i), parts);
    }
}

// The template path every car configuration names.
std::vector<std::string> ConfiguredCarPaths() {
    std::vector<std::string> paths;
    for (const auto& entry :
         std::filesystem::directory_iterator(Testing::ContentDir() / "Config" / "CarData")) {
        // Each entry directly in the folder is read as JSON. Both parse and at throw, on malformed
        // text and on a missing Path, so a broken configuration fails the test instead of being
        // skipped.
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
    // Without this check an empty folder would let the loop below pass with nothing tested.
    ASSERT_FALSE(paths.empty());
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        Engine::Scene scene;
        auto model = Engine::Assets::LoadTemplate(path);
        ASSERT_NE(model, nullptr);
        // A root that comes back is not proof of a complete model, so the problem count must stay
        // at zero as well.
        int problems = 0;
        Engine::SceneObject* root = model->Instantiate(scene, nullptr, problems);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(problems, 0);
        const Car* car = root->GetComponent<Car>();
        ASSERT_NE(car, nullptr);

        // The size is asserted first because the loop indexes four elements. The order matters
        // too: index 0 must be the front left wheel and index 3 the rear right one.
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
        // The child names are spelled with the digit zero, N20, while their parent N2OSystem has
        // the letter O. The lookup goes by name, so both spellings must stay as the template has
        // them.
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

// The rigid body and its solid shell sit on a parent object and the car model hangs below it, so
// the wheel triggers are carried down by the falling body rather than by physics of their own.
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
    // The shell is 2 high and centred 1 above the body's origin, so its underside is at 1 - 2 / 2
    // = 0. A body at rest on the road then has a height of about zero, which is what the check at
    // the end expects, and the drop starts one unit up.
    shell->SetCenter(glm::vec3(0.0f, 1.0f, 0.0f));
    Engine::SceneObject* model =
        Engine::Assets::LoadTemplate("Prefabs/Cars/Car00")->Instantiate(scene, body);
    ASSERT_NE(model, nullptr);

    // The camera shake's place, taken through the hub as the real one will take it.
    auto* shake = scene.CreateObject("CameraShake")->AddComponent<Testing::ShakeRecorder>();
    scene.CreateObject("Game")->AddComponent<Skarden::Game>();
    for (const auto& wheel : model->GetComponent<Car>()->Wheels) {
        // Marks are switched on before the fall, so that a wheel's contact with the road is enough
        // to start the emission checked below.
        wheel->ShowTireMark = true;
    }
    // A hundred steps of 0.02 s give two seconds of simulated time to fall and settle.
    for (int i = 0; i < 100; ++i) {
        scene.Frame(0.02f);
    }
    // One request for each wheel: a wheel that missed the road or reported its landing twice would
    // change the count.
    ASSERT_EQ(shake->shakes.size(), 4u);
    for (const auto& request : shake->shakes) {
        EXPECT_EQ(request.numberOfShakes, 6);
        EXPECT_GE(request.shakeAmount.x, 0.05f);
    }
    EXPECT_TRUE(model->Find("TireMarks_RL")->GetComponent<Engine::ParticleSystem>()->IsEmitting());
    EXPECT_NEAR(body->GetTransform().Position().y, 0.0f, 0.05f);
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(CarTemplates, ARenewedCarIsWhatANewCopyOfItsTemplateIs) {
    Engine::Scene scene;
    scene.AddSystem<Engine::AudioDevice>("null");
    const auto made = Engine::Assets::LoadTemplate("Prefabs/Cars/Car00");
    ASSERT_NE(made, nullptr);
    Engine::SceneObject* used = made->Instantiate(scene);
    ASSERT_NE(used, nullptr);
    Car* usedCar = used->GetComponent<Car>();
    // A round's wear: turned wheels, tire marks on, a flame scaled up, every system burning,
    // the engine heard and fading out.
    for (const auto& wheel : usedCar->Wheels) {
        wheel->Speed = 17.0f;
        wheel->ShowTireMark = true;
    }
    for (std::size_t i = 0; i < usedCar->N2OSystemParticle->Owner().ChildCount(); ++i) {
        usedCar->N2OSystemParticle->Owner().Child(i)->GetTransform().SetLocalScale(glm::vec3(4.0f));
    }
    for (auto* system : used->GetComponentsInChildren<Engine::ParticleSystem>()) {
        system->Play(false);
    }
    // Two thirds of a second at 30 frames per second, long enough for the wear to show in the
    // scene before the renewal has to undo it.
    for (int i = 0; i < 20; ++i) {
        scene.Frame(1.0f / 30.0f);
    }
    used->GetComponent<Skarden::CarAudio>()->StartSound();
    // Stopped straight after the start, with no frame between, so the fade out is still under way
    // when Renew is called.
    used->GetComponent<Skarden::CarAudio>()->StopSound();

    // Renewed, and made anew from the same state of the shared random numbers, each followed
    // by the frame of a new copy's first run: both drew as many.
    Engine::Random::Shared().SetSeed(5);
    usedCar->Renew();
    scene.Frame(1.0f / 30.0f);
    // The next number serves as a probe: two runs from the same seed give the same value here if
    // they advanced the generator equally far.
    const std::uint32_t afterRenew = Engine::Random::Shared().NextUInt();
    Engine::Random::Shared().SetSeed(5);
    Engine::SceneObject* fresh = made->Instantiate(scene);
    ASSERT_NE(fresh, nullptr);
    // The used car is still in the scene and runs in this frame as well, so anything it drew here
    // would also count towards the comparison.
    scene.Frame(1.0f / 30.0f);
    EXPECT_EQ(afterRenew, Engine::Random::Shared().NextUInt());

    std::vector<Engine::SceneObject*> renewedParts;
    std::vector<Engine::SceneObject*> newParts;
    Parts(*used, renewedParts);
    Parts(*fresh, newParts);
    // The loop pairs parts by index, so a part added or lost during the round has to stop the test
    // first.
    ASSERT_EQ(renewedParts.size(), newParts.size());
    for (std::size_t i = 0; i < newParts.size(); ++i) {
        SCOPED_TRACE(newParts[i]->Path());
        const Engine::Transform& renewed = renewedParts[i]->GetTransform();
        const Engine::Transform& created = newParts[i]->GetTransform();
        // Compared exactly, without a tolerance: renewal has to bring back the template's own
        // values, and a transform that is only nearly restored fails.
        EXPECT_EQ(renewed.LocalPosition(), created.LocalPosition());
        EXPECT_EQ(renewed.LocalRotation(), created.LocalRotation());
        EXPECT_EQ(renewed.LocalScale(), created.LocalScale());
    }
    for (const auto& wheel : usedCar->Wheels) {
        EXPECT_EQ(wheel->Speed, 0.0f);
        EXPECT_FALSE(wheel->ShowTireMark);
    }
    const auto* renewedAudio = used->GetComponent<Skarden::CarAudio>();
    const auto* newAudio = fresh->GetComponent<Skarden::CarAudio>();
    EXPECT_FALSE(renewedAudio->StartedSound());
    for (const auto& [renewed, created] :
         {std::pair(renewedAudio->LowAccel(), newAudio->LowAccel()),
          std::pair(renewedAudio->LowDecel(), newAudio->LowDecel()),
          std::pair(renewedAudio->HighAccel(), newAudio->HighAccel()),
          std::pair(renewedAudio->HighDecel(), newAudio->HighDecel())}) {
        ASSERT_NE(renewed, nullptr);
        ASSERT_NE(created, nullptr);
        // A renewed engine source keeps playing at volume zero, as opposed to being stopped. Its
        // pitch is held against the new copy's, not against a number written here.
        EXPECT_TRUE(renewed->IsPlaying());
        EXPECT_EQ(renewed->Volume(), 0.0f) << "its fade out ended with the renewal";
        EXPECT_EQ(renewed->Pitch(), created->Pitch());
    }

    // Burning again side by side, both throw the same particles.
    const auto renewedSystems = used->GetComponentsInChildren<Engine::ParticleSystem>();
    const auto newSystems = fresh->GetComponentsInChildren<Engine::ParticleSystem>();
    ASSERT_EQ(renewedSystems.size(), newSystems.size());
    for (std::size_t i = 0; i < newSystems.size(); ++i) {
        // Particles from the worn round must be gone before both sets are started, or the counts
        // compared further down would include them.
        EXPECT_EQ(renewedSystems[i]->ParticleCount(), 0u) << newSystems[i]->Owner().Path();
        EXPECT_EQ(renewedSystems[i]->IsPlaying(), newSystems[i]->IsPlaying());
        renewedSystems[i]->Play(false);
        newSystems[i]->Play(false);
    }
    // Both cars run in the same scene and get the same ten steps. Numbers drawn in turn from one
    // shared sequence would give the two different particles, so the exact match below also shows
    // that each pair of systems starts from equal random state.
    for (int i = 0; i < 10; ++i) {
        scene.Frame(1.0f / 30.0f);
    }
    for (std::size_t i = 0; i < newSystems.size(); ++i) {
        SCOPED_TRACE(newSystems[i]->Owner().Path());
        const auto renewed = renewedSystems[i]->Particles();
        const auto created = newSystems[i]->Particles();
        ASSERT_EQ(renewed.size(), created.size());
        for (std::size_t p = 0; p < created.size(); ++p) {
            EXPECT_EQ(renewed[p].position, created[p].position);
            EXPECT_EQ(renewed[p].size, created[p].size);
        }
    }
}

}  // namespace
