/*
 * Fills the road's surroundings with moving extras: other cars, a plane, seagull flocks, birds
 * that land on perches, and the pool of people that chunk generators draw from. OnStart seeds the
 * random source and launches StartUp, which loads templates, makes the pools and then starts the
 * Sky and MakeAhead tasks. Sky decides when flights begin, OnFrame places and drives cars and
 * moves the flocks, and OnFixedStep moves the plane. Cars, flocks and perching birds come from a
 * pool first, and from a reserve or template when the pool has none free.
 */
#include "game/world/DynamicObjectSpawnComponent.hpp"

#include <algorithm>
#include <string>

#include "engine/animation/Animator.hpp"
#include "engine/assets/Assets.hpp"
#include "engine/assets/Template.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/tween/Tweens.hpp"
#include "framework/core/Game.hpp"
#include "framework/core/Log.hpp"
#include "framework/pool/ObjectPoolComponent.hpp"
#include "framework/pool/ObjectPoolExtensions.hpp"
#include "game/world/DynamicObjectGenerator.hpp"

namespace Skarden {

using QuorvelFramework::Log;
using QuorvelFramework::Runtime::ObjectPoolComponent;
using QuorvelFramework::Runtime::ObjectPoolExtensions;

namespace {

// Where a single instance waits out of sight.
constexpr glm::vec3 kParked{0.0f, -100.0f, 0.0f};

// Returns null when no pool component is registered, so callers test the result before they use
// the pool.
DynamicObjectSpawnComponent::Pool* NamedPool(const char* name, float autoRelease,
                                             std::int32_t capacity) {
    auto* pools = QuorvelFramework::Runtime::Game::GetComponent<ObjectPoolComponent>();
    if (pools == nullptr) {
        Log::Error("No ObjectPoolComponent is registered; the pool '{0}' is not made.", name);
        return nullptr;
    }
    return pools->CreatePool<Engine::SceneObject>(name, autoRelease, capacity);
}

// Recycle hook of the car and perching-bird pools: returning an object to them is enough to hide
// it.
void Deactivate(Engine::SceneObject* object) {
    object->SetActive(false);
}

void SetSitting(Engine::SceneObject& bird, bool sitting) {
    if (auto* animator = bird.GetComponent<Engine::Animator>()) {
        animator->SetBool("isSitting", sitting);
    }
}

}  // namespace

const Engine::FieldList<DynamicObjectSpawnComponent>& DynamicObjectSpawnComponent::Fields() {
    static const auto fields =
        Engine::FieldList<DynamicObjectSpawnComponent>()
            .Field("m_Car", &DynamicObjectSpawnComponent::m_Car)
            .Field("OtherCarRoot", &DynamicObjectSpawnComponent::OtherCarRoot)
            .Field("GenerateOtherCarInterval",
                   &DynamicObjectSpawnComponent::GenerateOtherCarInterval);
    return fields;
}

// Places the object by the share of the flight time that has passed and returns true once the
// flight is over. With 10 seconds and 2.5 elapsed, it stands a quarter of the way. Time runs on
// even if the object is gone, so the entry still ends and can be dropped.
bool DynamicObjectSpawnComponent::Flight::Advance(float step) {
    elapsed += step;
    // A flight of zero or negative length counts as finished at once, which also avoids a division
    // by zero.
    const float t = seconds > 0.0f ? std::min(elapsed / seconds, 1.0f) : 1.0f;
    if (Engine::SceneObject* flying = object.Get()) {
        flying->GetTransform().SetPosition(t >= 1.0f ? to : from + (to - from) * t);
    }
    return t >= 1.0f;
}

// Draws from min up to but not including max: RandomInt(-10, 10) gives -10 to 9, and RandomInt(0,
// 2) is a coin toss. An empty range returns min, which keeps the modulo from dividing by zero.
std::int32_t DynamicObjectSpawnComponent::RandomInt(std::int32_t min, std::int32_t max) {
    if (max <= min) {
        return min;
    }
    return min +
           static_cast<std::int32_t>(m_Random.NextUInt() % static_cast<std::uint32_t>(max - min));
}

// Without a car the origin stands in, and CarSpeed gives zero, so placement goes on around the
// origin.
glm::vec3 DynamicObjectSpawnComponent::CarPosition() const {
    const Engine::RigidBody* car = m_Car.Get();
    return car != nullptr ? car->GetTransform().Position() : glm::vec3(0.0f);
}

float DynamicObjectSpawnComponent::CarSpeed() const {
    const Engine::RigidBody* car = m_Car.Get();
    return car != nullptr ? glm::length(car->Velocity()) : 0.0f;
}

void DynamicObjectSpawnComponent::OnStart() {
    if (!m_Car) {
        Log::Error("DynamicObjectSpawnComponent: there is no car to place traffic around (m_Car).");
    }
    // One draw from the shared source seeds a private one; later draws here leave the shared
    // sequence alone.
    m_Random.SetSeed(Engine::Random::Shared().NextUInt());
    // Room for twice what is usually on the road (ten placed at a round's end beside those
    // still driving).
    ActiveOtherCar.reserve(2 * static_cast<std::size_t>(kOtherCarsMadeAhead));
    m_Flocks.reserve(kFlocksAtOnce);
    StartTask(StartUp());
}

// Waits for the asynchronous request to finish, then builds one inactive instance under the owner.
// Both references are written after a suspension, so they must outlive the task; StartUp passes
// members. On failure `instance` is left as it was, which is why users of it test Get().
Engine::Task DynamicObjectSpawnComponent::LoadInstance(
    const char* path, std::shared_ptr<const Engine::Template>& source,
    Engine::Ref<Engine::SceneObject>& instance) {
    const std::shared_ptr<const Engine::Assets::Request> request =
        Engine::Assets::LoadTextAsync(path);
    const Engine::WaitUntil done{[request] { return request->IsDone(); }};
    co_await done;
    source = Engine::Assets::LoadTemplate(path);
    if (source == nullptr) {
        Log::Error("DynamicObjectSpawnComponent: '{0}' cannot be loaded; it never shows.", path);
        co_return;
    }
    Engine::SceneObject* made = source->Instantiate(GetScene(), &Owner());
    if (made != nullptr) {
        made->GetTransform().SetPosition(kParked);
        made->SetActive(false);
        instance = made;
    }
}

// Runs in a fixed order: car reserves and pool, plane, flock, bird, then the tasks that use them,
// and last the people. The awaits spread the work over frames, so OnFrame can already run between
// the steps and has to cope with what is not made yet.
Engine::Task DynamicObjectSpawnComponent::StartUp() {
    Engine::SceneObject* carRoot = OtherCarRoot.Get();
    for (const std::string& path : Engine::Assets::ListFolder(kOtherCarFolder)) {
        if (auto loaded = Engine::Assets::LoadTemplate(path)) {
            m_OtherCarReserves.emplace_back(std::move(loaded),
                                            carRoot != nullptr ? *carRoot : Owner(),
                                            static_cast<std::size_t>(kOtherCarsMadeAhead));
        }
    }
    m_OtherCarObjectPool = NamedPool("OtherCarPool", -1.0f, kOtherCarsMadeAhead);
    if (m_OtherCarObjectPool != nullptr) {
        m_OtherCarObjectPool->OnRecycle(Deactivate);
        m_OtherCarObjectPool->Reserve(kOtherCarsMadeAhead);
    }

    co_await LoadInstance(kPlane, m_PlaneTemplate, Plane);

    co_await LoadInstance(kSeagullGroup, m_SeagullGroupTemplate, SeagullGroup);
    if (Engine::SceneObject* flock = SeagullGroup.Get()) {
        // Taken back when its flight ends (never by time), so a flock still in the air is never
        // handed out for a second flight.
        m_SeagullGroupPool = ObjectPoolExtensions::CreatePool(*flock, -1.0f, 10);
        if (m_SeagullGroupPool != nullptr) {
            m_SeagullGroupPool->Reserve(static_cast<std::int32_t>(kFlocksAtOnce));
            m_SeagullGroupPool->Register(flock);
            m_SeagullGroupPool->Recycle(flock);
        }
        // One fewer than kFlocksAtOnce, because the instance loaded above is already in the pool.
        m_SeagullGroupReserve = QuorvelFramework::Runtime::TemplateReserve(
            m_SeagullGroupTemplate, Owner(), kFlocksAtOnce - 1);
    }

    co_await LoadInstance(kBird, m_BirdTemplate, Bird);
    if (Engine::SceneObject* bird = Bird.Get()) {
        m_SittingBirdsPool = ObjectPoolExtensions::CreatePool(*bird, -1.0f, 10);
        if (m_SittingBirdsPool != nullptr) {
            m_SittingBirdsPool->OnRecycle(Deactivate);
            m_SittingBirdsPool->Register(bird);
            m_SittingBirdsPool->Recycle(bird);
        }
    }

    StartTask(Sky());
    // Has to follow the filling of the car reserves, since a pool with no free car falls back on
    // them.
    GenerateCloseOtherCar();
    m_Ready = true;
    // Started after the last reserve has been added, so the list it walks no longer grows.
    StartTask(MakeAhead());

    PeopleObjectPool = NamedPool("PeopleObjectPool", -1.0f, 20);
    std::vector<std::shared_ptr<const Engine::Template>> people;
    for (const std::string& path : Engine::Assets::ListFolder(kPeopleFolder)) {
        if (auto loaded = Engine::Assets::LoadTemplate(path)) {
            people.push_back(std::move(loaded));
        }
    }
    // With no people templates the pool stays in place but empty, and the task ends here.
    if (people.empty() || PeopleObjectPool == nullptr) {
        co_return;
    }
    DynamicObjectGenerator::ReserveWalks(GetScene(), kPeople);
    for (int i = 0; i < kPeople; ++i) {
        // Each person is drawn independently, so one template can appear several times while
        // another is left out.
        const auto& chosen = people[static_cast<std::size_t>(
            RandomInt(0, static_cast<std::int32_t>(people.size())))];
        Engine::SceneObject* person = chosen->Instantiate(GetScene(), &Owner());
        if (person == nullptr) {
            continue;
        }
        person->GetTransform().SetLocalScale(glm::vec3(2.0f));
        person->SetActive(false);
        person->SetName(std::to_string(i));
        // Spreads the instances over frames, one each. The person is already inactive and joins
        // the pool only after the wait, so no generator can take it before then.
        co_await Engine::WaitEndOfFrame{};
        PeopleObjectPool->Register(person);
        PeopleObjectPool->Recycle(person);
    }
}

Engine::Task DynamicObjectSpawnComponent::MakeAhead() {
    // A few a frame, beside the rest of the start-up, so that loading takes no longer.
    constexpr std::size_t kPerFrame = 2;
    bool more = true;
    while (more) {
        more = m_SeagullGroupReserve.Make(kPerFrame);
        for (QuorvelFramework::Runtime::TemplateReserve& cars : m_OtherCarReserves) {
            // Make stands first on purpose: with `more ||` in front, short-circuiting would skip
            // the remaining reserves as soon as one had work left.
            more = cars.Make(kPerFrame) || more;
        }
        co_await Engine::WaitEndOfFrame{};
    }
}

// Runs for as long as the component's tasks do. Both intervals start at zero, so the first frame
// with a positive time step launches a plane and a flock; after that each launch draws its next
// interval, 10 to 14 whole seconds for the plane.
Engine::Task DynamicObjectSpawnComponent::Sky() {
    float planeTimer = 0.0f;
    float planeInterval = 0.0f;
    float flockTimer = 0.0f;
    float flockInterval = 0.0f;
    while (true) {
        const float step = GetScene().GetTime().DeltaTime();
        planeTimer += step;
        flockTimer += step;
        if (planeTimer > planeInterval) {
            planeTimer = 0.0f;
            planeInterval = static_cast<float>(RandomInt(10, 15));
            GeneratePlane();
        }
        if (flockTimer > flockInterval) {
            flockTimer = 0.0f;
            flockInterval =
                static_cast<float>(RandomInt(kFlockIntervalShortest, kFlockIntervalLongest));
            GenerateSeagullGroup();
        }
        co_await Engine::WaitEndOfFrame{};
    }
}

// Reuses the single plane: a launch overwrites m_PlaneFlight, whatever state the former flight is
// in.
void DynamicObjectSpawnComponent::GeneratePlane() {
    Engine::SceneObject* plane = Plane.Get();
    if (plane == nullptr) {
        return;
    }
    const bool left = RandomInt(0, 2) == 1;
    const float heading = left ? 10.0f : -10.0f;
    // The start lies further ahead the faster the car goes: at z 500 and speed 40 it is 500 + 20 +
    // 100 = 620. The height taken from the car is replaced on the next line by 240 to 299.
    glm::vec3 position =
        CarPosition() + glm::vec3(left ? -100.0f : 100.0f, 0.0f, CarSpeed() * 0.5f + 100.0f);
    position.y = static_cast<float>(RandomInt(240, 300));
    Engine::Transform& transform = plane->GetTransform();
    transform.SetPosition(position);
    transform.SetEulerAngles(glm::vec3(m_Random.Range(-3.0f, 0.0f), heading, 0.0f));
    // Forward() depends on the angles just set, so the end point must be worked out after
    // SetEulerAngles.
    m_PlaneFlight =
        Flight{plane, position, position + 2000.0f * transform.Forward(), kPlaneSeconds, 0.0f};
    plane->SetActive(true);
}

void DynamicObjectSpawnComponent::GenerateSeagullGroup() {
    if (m_SeagullGroupPool == nullptr || m_SeagullGroupTemplate == nullptr) {
        return;
    }
    Engine::SceneObject* flock = m_SeagullGroupPool->Spawn();
    if (flock == nullptr) {
        flock = m_SeagullGroupReserve.Take();
        if (flock == nullptr) {
            return;
        }
        // A flock from the reserve is new to the pool and must be registered before FlyFlocks can
        // recycle it.
        m_SeagullGroupPool->Register(flock);
    }
    const auto birds = static_cast<std::int32_t>(flock->ChildCount());
    const std::int32_t shown = RandomInt(1, birds + 1);
    for (std::int32_t i = 0; i < birds; ++i) {
        flock->Child(static_cast<std::size_t>(i))->SetActive(i <= shown);
    }
    const bool left = RandomInt(0, 2) == 1;
    // The lead is six seconds of driving plus 100 units, so at speed 40 a flock starts 340 units
    // ahead of the car.
    glm::vec3 position =
        CarPosition() + glm::vec3(left ? -100.0f : 100.0f, 0.0f, CarSpeed() * 6.0f + 100.0f);
    position.y = static_cast<float>(RandomInt(50, 130));
    const float pitch = m_Random.Range(-3.0f, 0.0f);
    // The sign is opposite to that of the starting side, so the flock crosses over the road
    // instead of flying away from it.
    const auto heading = static_cast<float>(left ? RandomInt(20, 60) : RandomInt(-60, -20));
    Engine::Transform& transform = flock->GetTransform();
    transform.SetPosition(position);
    transform.SetEulerAngles(glm::vec3(pitch, heading, 0.0f));
    m_Flocks.push_back(
        Flight{flock, position, position + 600.0f * transform.Forward(), kFlockSeconds, 0.0f});
    flock->SetActive(true);
}

void DynamicObjectSpawnComponent::OnFixedStep() {
    if (!m_PlaneFlight.object) {
        return;
    }
    if (m_PlaneFlight.Advance(GetScene().GetTime().FixedDeltaTime())) {
        if (Engine::SceneObject* plane = m_PlaneFlight.object.Get()) {
            plane->SetActive(false);
        }
        // Clearing the flight empties its object reference, which makes the check at the top skip
        // the steps until the next launch.
        m_PlaneFlight = Flight{};
    }
}

void DynamicObjectSpawnComponent::OnFrame() {
    const float step = GetScene().GetTime().DeltaTime();
    FlyFlocks(step);
    if (m_OtherCarObjectPool == nullptr) {
        return;
    }
    // The countdown runs faster with the car's speed: at 50 the factor is 1 + 0.03 * 50 = 2.5, so
    // a 5 second interval passes in 2. Traffic thus keeps coming at a fitting density when the
    // player drives fast.
    GenerateOtherCarInterval -= step * (1.0f + 0.03f * CarSpeed());
    if (GenerateOtherCarInterval < 0.0f) {
        PlaceOtherCar(1000.0f);
        GenerateOtherCarInterval = m_Random.Range(3.0f, 5.0f);
    }
    DriveOtherCars(step);
}

void DynamicObjectSpawnComponent::FlyFlocks(float step) {
    // Walking backwards lets an entry be erased in place: only entries already visited move down.
    for (std::size_t i = m_Flocks.size(); i-- > 0;) {
        Flight& flight = m_Flocks[i];
        if (!flight.Advance(step)) {
            continue;
        }
        if (Engine::SceneObject* flock = flight.object.Get()) {
            // StartUp gives this pool no Deactivate hook, so the flock is hidden here. The pool
            // needs no null test, because GenerateSeagullGroup adds flights only when it exists.
            flock->SetActive(false);
            m_SeagullGroupPool->Recycle(flock);
        }
        m_Flocks.erase(m_Flocks.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Prefers a recycled car and otherwise takes one from a randomly chosen reserve. The caller must
// have checked that the car pool exists. Null means that nothing can be placed this time.
Engine::SceneObject* DynamicObjectSpawnComponent::TakeOtherCar() {
    Engine::SceneObject* car = m_OtherCarObjectPool->Spawn();
    if (car == nullptr) {
        if (m_OtherCarReserves.empty()) {
            return nullptr;
        }
        car = m_OtherCarReserves[static_cast<std::size_t>(RandomInt(
                                     0, static_cast<std::int32_t>(m_OtherCarReserves.size())))]
                  .Take();
        if (car == nullptr) {
            return nullptr;
        }
        m_OtherCarObjectPool->Register(car);
    }
    car->SetActive(true);
    return car;
}

// Puts a car `ahead` units in front of the player's, 7 to 13 units to the negative x side and
// turned by 180 degrees, so that it comes towards the player. Every value is set anew because a
// pooled car keeps its last pose.
void DynamicObjectSpawnComponent::PlaceOtherCar(float ahead) {
    Engine::SceneObject* car = TakeOtherCar();
    if (car == nullptr) {
        return;
    }
    const float side = m_Random.Range(7.0f, 13.0f);
    Engine::Transform& transform = car->GetTransform();
    transform.SetPosition(glm::vec3(-side, 0.0f, CarPosition().z + ahead));
    transform.SetEulerAngles(glm::vec3(0.0f, 180.0f, 0.0f));
    transform.SetLocalScale(glm::vec3(1.5f));
    ActiveOtherCar.emplace_back(car);
}

void DynamicObjectSpawnComponent::DriveOtherCars(float step) {
    const float playerZ = CarPosition().z;
    for (std::size_t i = ActiveOtherCar.size(); i-- > 0;) {
        Engine::SceneObject* car = ActiveOtherCar[i].Get();
        if (car != nullptr) {
            Engine::Transform& transform = car->GetTransform();
            transform.SetPosition(transform.Position() +
                                  transform.Forward() * (kOtherCarSpeed * step));
            // Positive when the car is behind the player. Cars are kept from 100 units behind to
            // 1100 ahead, so one placed at 1000 ahead starts inside the window with 100 to spare.
            const float gap = playerZ - transform.Position().z;
            if (gap <= 100.0f && gap >= -1100.0f) {
                continue;
            }
            m_OtherCarObjectPool->Recycle(car);
        }
        ActiveOtherCar.erase(ActiveOtherCar.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void DynamicObjectSpawnComponent::GenerateCloseOtherCar() {
    if (m_OtherCarObjectPool == nullptr) {
        return;
    }
    for (int i = 0; i < 10; ++i) {
        // Each car gets its own stretch of 100 units: the first lies 10 to 89 ahead, the last 910
        // to 989, so two neighbours start at least 21 apart.
        PlaceOtherCar(static_cast<float>(RandomInt(10, 90) + 100 * i));
        GenerateOtherCarInterval = m_Random.Range(1.0f, 5.0f);
    }
}

// Shifts traffic and flights by `distance` towards negative z. Cars need only their transform
// moved, since DriveOtherCars continues from the current position.
void DynamicObjectSpawnComponent::MoveBack(float distance) {
    const glm::vec3 back(0.0f, 0.0f, -distance);
    for (const Engine::Ref<Engine::SceneObject>& car : ActiveOtherCar) {
        if (Engine::SceneObject* object = car.Get()) {
            object->GetTransform().Translate(back);
        }
    }
    auto moveFlight = [&back](Flight& flight) {
        if (Engine::SceneObject* object = flight.object.Get()) {
            // Advance computes the position from both end points, so moving the object alone would
            // be undone at its next step.
            flight.from += back;
            flight.to += back;
            object->GetTransform().Translate(back);
        }
    };
    moveFlight(m_PlaneFlight);
    for (Flight& flock : m_Flocks) {
        moveFlight(flock);
    }
}

// Stops the running schedule first in every case, so a call with null only ends it.
void DynamicObjectSpawnComponent::GenerateSittingBirds(const Engine::SceneObject* birdPoints) {
    m_SittingBirdsTask.Stop();
    if (birdPoints == nullptr || !Owner().ActiveInHierarchy()) {
        return;
    }
    // The task that read the perches is stopped, so they can be written over.
    m_SittingBirdPoints.clear();
    for (std::size_t i = 0; i < birdPoints->ChildCount(); ++i) {
        m_SittingBirdPoints.emplace_back(birdPoints->Child(i));
    }
    m_SittingBirdsTask = StartTask(SittingBirds());
}

// Sends one bird per perch: the first after 30 seconds, the next at 90, then 150. A missing perch
// or a failed instance ends the whole schedule, not just that bird's turn.
Engine::Task DynamicObjectSpawnComponent::SittingBirds() {
    SittingOnTheCarBirds.clear();
    co_await Engine::WaitSeconds{30.0f};
    Engine::Tweens& tweens = Engine::Tweens::Of(GetScene());
    for (const Engine::Ref<Engine::SceneObject>& point : m_SittingBirdPoints) {
        const Engine::SceneObject* perch = point.Get();
        if (perch == nullptr || m_SittingBirdsPool == nullptr || m_BirdTemplate == nullptr) {
            co_return;
        }
        Engine::SceneObject* bird = m_SittingBirdsPool->Spawn();
        if (bird == nullptr) {
            bird = m_BirdTemplate->Instantiate(GetScene(), &Owner());
            if (bird == nullptr) {
                co_return;
            }
            m_SittingBirdsPool->Register(bird);
        }
        // A bird from the pool may still have tweens from its last use, which would pull against
        // the new ones.
        tweens.Kill(*bird);
        bird->GetTransform().SetPosition(
            glm::vec3(static_cast<float>(RandomInt(-10, 10)), 10.0f, -10.0f));
        bird->GetTransform().SetEulerAngles(glm::vec3(-45.0f, 0.0f, 0.0f));
        bird->SetActive(true);
        SittingOnTheCarBirds.emplace_back(bird);
        const glm::vec3 target = perch->GetTransform().Position();
        tweens.LookAt(*bird, target, 2.0f).SetEase(Engine::Ease::Linear);
        // Starts at 1.7 and lasts 0.3 seconds, so the bird is level at 2.0, just as the move ends.
        tweens.Rotate(*bird, glm::vec3(0.0f), 0.3f).SetDelay(1.7f).SetEase(Engine::Ease::Linear);
        const Engine::Ref<Engine::SceneObject> landing(bird);
        tweens.Move(*bird, target, 2.0f).SetEase(Engine::Ease::Linear).OnComplete([landing] {
            if (Engine::SceneObject* sitting = landing.Get()) {
                SetSitting(*sitting, true);
            }
        });
        co_await Engine::WaitSeconds{60.0f};
    }
}

// Stops further arrivals, then lets each bird fly off and return to the pool after 0.25 + 2.0 =
// 2.25 seconds, where the recycle hook hides it.
void DynamicObjectSpawnComponent::RemoveAllSittingBirds() {
    m_SittingBirdsTask.Stop();
    Engine::Tweens& tweens = Engine::Tweens::Of(GetScene());
    for (const Engine::Ref<Engine::SceneObject>& sitting : SittingOnTheCarBirds) {
        Engine::SceneObject* bird = sitting.Get();
        if (bird == nullptr) {
            continue;
        }
        // A bird still landing stops landing: two moves would fight over it.
        tweens.Kill(*bird);
        SetSitting(*bird, false);
        const glm::vec3 target(static_cast<float>(RandomInt(-10, 10)), 10.0f,
                               static_cast<float>(RandomInt(-10, 10)));
        tweens.LookAt(*bird, target, 2.0f).SetDelay(0.25f).SetEase(Engine::Ease::Linear);
        // The callback runs after this method has returned, so it takes copies of the pool pointer
        // and of the bird's reference. That is why the list can be cleared below while the birds
        // are still flying.
        Pool* pool = m_SittingBirdsPool;
        tweens.Move(*bird, target, 2.0f)
            .SetDelay(0.25f)
            .SetEase(Engine::Ease::Linear)
            .OnComplete([pool, sitting] {
                if (Engine::SceneObject* flown = sitting.Get();
                    flown != nullptr && pool != nullptr) {
                    pool->Recycle(flown);
                }
            });
    }
    SittingOnTheCarBirds.clear();
}

}  // namespace Skarden
