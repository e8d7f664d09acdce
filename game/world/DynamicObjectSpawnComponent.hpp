#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/core/Random.hpp"
#include "engine/physics/RigidBody.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/Task.hpp"
#include "framework/core/QuorvelFrameworkComponent.hpp"
#include "framework/pool/IObjectPool.hpp"
#include "framework/pool/TemplateReserve.hpp"
#include "game/parts/DynamicObjectSpawnPart.hpp"

namespace Engine {
class SceneObject;
class Template;
}  // namespace Engine

namespace Skarden {

// The ambient life of the world, which has no effect on the round: oncoming cars on the left of
// the road, a plane and seagull flocks crossing the sky, birds that land on the waiting car, and
// the shared pool of people that the chunks' generators send walking. Everything is made at
// start-up (people one per frame) or when a pool runs dry, and reused through pools. Flights
// and traffic move by their own steps, so the floating origin can move them back with the
// world (MoveBack). Its random numbers come from a generator of its own, seeded from the
// engine's at start, so the ambient world never changes the numbers a round draws. Main thread
// only.
class DynamicObjectSpawnComponent : public QuorvelFramework::Runtime::QuorvelFrameworkComponent,
                                    public DynamicObjectSpawnPart {
  public:
    using Pool = QuorvelFramework::Runtime::IObjectPool<Engine::SceneObject>;
    static const Engine::FieldList<DynamicObjectSpawnComponent>& Fields();

    static constexpr const char* kOtherCarFolder = "Prefabs/World/OtherCar";
    static constexpr const char* kPlane = "Prefabs/World/DynamicObject/Plane01";
    static constexpr const char* kSeagullGroup = "Prefabs/World/DynamicObject/SeagullGroup";
    static constexpr const char* kBird = "Prefabs/World/DynamicObject/Seagull";
    static constexpr const char* kPeopleFolder = "Prefabs/World/DynamicObject/People";
    static constexpr int kPeople = 100;
    // Oncoming cars drive at this speed along their own forward axis (towards -z).
    static constexpr float kOtherCarSpeed = 30.0f;
    static constexpr float kPlaneSeconds = 7.0f;
    static constexpr float kFlockSeconds = 20.0f;
    // Whole seconds from one flock to the next: [shortest, longest).
    static constexpr std::int32_t kFlockIntervalShortest = 3;
    static constexpr std::int32_t kFlockIntervalLongest = 6;
    // The most flocks in the air at once, all made at start-up. A flock starts more than the
    // shortest interval after the last one and flies kFlockSeconds (ending at most a frame
    // later, a frame being far shorter than an interval), so no more than the flight over the
    // shortest interval, and one, fly together.
    static constexpr std::size_t kFlocksAtOnce =
        static_cast<std::size_t>(kFlockSeconds) / kFlockIntervalShortest + 1;
    // The traffic pool's capacity, which as every pool's limits nothing: the cars between 1000
    // ahead and 100 behind stay about this many, and should ever more be out at once, more are
    // made. As many of each template are made at start-up, since which template a new car
    // takes is drawn when it is needed.
    static constexpr std::int32_t kOtherCarsMadeAhead = 20;

    // The player's car (configured): its position and speed.
    Engine::Ref<Engine::RigidBody> m_Car;
    // Parent of the oncoming cars (configured; this object when empty).
    Engine::Ref<Engine::SceneObject> OtherCarRoot;
    // Seconds until the next oncoming car; counts down faster the faster the car goes.
    float GenerateOtherCarInterval = 3.0f;

    Engine::Ref<Engine::SceneObject> Plane;
    Engine::Ref<Engine::SceneObject> SeagullGroup;
    Engine::Ref<Engine::SceneObject> Bird;
    std::vector<Engine::Ref<Engine::SceneObject>> SittingOnTheCarBirds;
    // The oncoming cars on the road, which the floating origin moves back.
    std::vector<Engine::Ref<Engine::SceneObject>> ActiveOtherCar;
    // Shared by every chunk's generator; filled at start-up, never grown.
    Pool* PeopleObjectPool = nullptr;

    // Ten oncoming cars, one in each 100-unit band ahead of the car.
    void GenerateCloseOtherCar() override;
    void GenerateSittingBirds(const Engine::SceneObject* birdPoints) override;
    void RemoveAllSittingBirds() override;
    void MoveBack(float distance) override;
    // One crossing each: the plane (7 s, in physics steps) and a flock (20 s); a flock goes
    // back to its pool when its flight ends, never earlier.
    void GeneratePlane();
    void GenerateSeagullGroup();

    // Start-up has made the pools and started the traffic and the sky.
    bool Ready() const { return m_Ready; }
    // The flocks in the air now.
    std::size_t FlocksInFlight() const { return m_Flocks.size(); }
    Pool* OtherCarPool() const { return m_OtherCarObjectPool; }
    Pool* SeagullGroupPool() const { return m_SeagullGroupPool; }
    Engine::Random& AmbientRandom() { return m_Random; }

  protected:
    void OnStart() override;
    void OnFixedStep() override;
    void OnFrame() override;

  private:
    // A straight crossing at constant speed; kept as ends, so moving the world back moves it.
    struct Flight {
        Engine::Ref<Engine::SceneObject> object;
        glm::vec3 from{0.0f};
        glm::vec3 to{0.0f};
        float seconds = 0.0f;
        float elapsed = 0.0f;
        // One step of `step` seconds; true when the flight has ended.
        bool Advance(float step);
    };

    Engine::Task StartUp();
    Engine::Task Sky();
    // Makes the flocks and oncoming cars a round can have out, over the first frames.
    Engine::Task MakeAhead();
    // Birds fly to m_SittingBirdPoints one after another.
    Engine::Task SittingBirds();
    // An instance of a template loaded over frames, under this object and parked.
    Engine::Task LoadInstance(const char* path, std::shared_ptr<const Engine::Template>& source,
                              Engine::Ref<Engine::SceneObject>& instance);
    // A free oncoming car, or a new one from a random template; active, facing -z, scale 1.5.
    Engine::SceneObject* TakeOtherCar();
    void PlaceOtherCar(float ahead);
    void DriveOtherCars(float step);
    void FlyFlocks(float step);
    std::int32_t RandomInt(std::int32_t min, std::int32_t max);
    glm::vec3 CarPosition() const;
    float CarSpeed() const;

    Engine::Random m_Random;
    // Oncoming cars made ahead, one reserve for each template, in the templates' order.
    std::vector<QuorvelFramework::Runtime::TemplateReserve> m_OtherCarReserves;
    QuorvelFramework::Runtime::TemplateReserve m_SeagullGroupReserve;
    std::shared_ptr<const Engine::Template> m_SeagullGroupTemplate;
    std::shared_ptr<const Engine::Template> m_BirdTemplate;
    std::shared_ptr<const Engine::Template> m_PlaneTemplate;
    Pool* m_OtherCarObjectPool = nullptr;
    Pool* m_SeagullGroupPool = nullptr;
    Pool* m_SittingBirdsPool = nullptr;
    Engine::TaskHandle m_SittingBirdsTask;
    // The perches of the task under way, kept from one car to the next.
    std::vector<Engine::Ref<Engine::SceneObject>> m_SittingBirdPoints;
    Flight m_PlaneFlight;
    std::vector<Flight> m_Flocks;
    bool m_Ready = false;
};

}  // namespace Skarden
