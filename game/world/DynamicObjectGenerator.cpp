#include "game/world/DynamicObjectGenerator.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/tween/Tweens.hpp"
#include "framework/core/Game.hpp"
#include "game/world/DynamicObjectSpawnComponent.hpp"

namespace Skarden {

namespace {

// The spawner that owns the people's pool, from the component registry (generators live in chunk
// templates, which cannot refer to scene objects).
DynamicObjectSpawnComponent* Spawner() {
    return QuorvelFramework::Runtime::Game::GetComponent<DynamicObjectSpawnComponent>();
}

}  // namespace

const Engine::FieldList<DynamicObjectGenerator>& DynamicObjectGenerator::Fields() {
    static const auto fields =
        Engine::FieldList<DynamicObjectGenerator>()
            .Field("m_WayPoints", &DynamicObjectGenerator::m_WayPoints)
            .Field("GeneratorInterval", &DynamicObjectGenerator::GeneratorInterval);
    return fields;
}

Engine::PathOptions DynamicObjectGenerator::WalkOptions() {
    Engine::PathOptions options;
    options.speedBased = true;
    options.local = true;
    options.orient = true;
    options.startAtCurrent = false;
    return options;
}

void DynamicObjectGenerator::ReserveWalks(Engine::Scene& scene, std::size_t walkers) {
    // The chunks' walks run from one end of a pavement to the other; a walk of another length
    // takes its storage from the heap the first time only.
    constexpr std::size_t kWayPoints = 2;
    Engine::Tweens::Of(scene).ReservePaths(walkers, kWayPoints, WalkOptions());
}

std::size_t DynamicObjectGenerator::MostOut() const {
    float length = 0.0f;
    for (std::size_t i = 1; i < m_WayPoints.size(); ++i) {
        length += glm::distance(m_WayPoints[i - 1], m_WayPoints[i]);
    }
    const float interval = std::max(GeneratorInterval.x, 0.1f);
    const float most = std::ceil(length / kWalkSpeed / interval) + 1.0f;
    return static_cast<std::size_t>(std::min(most, 64.0f));
}

void DynamicObjectGenerator::OnCreate() {
    // Room for everyone who can be out at once, in the list and under the parent they walk in,
    // made with the chunk, so that sending people never grows either in play.
    const std::size_t most = MostOut();
    m_DynamicObjects.reserve(most);
    if (Engine::SceneObject* parent = Owner().Parent()) {
        parent->ReserveChildren(most);
    }
}

void DynamicObjectGenerator::StartGenerate() {
    m_RunTask.Stop();
    m_IsRunning = true;
    if (Owner().ActiveInHierarchy()) {
        m_RunTask = StartTask(Generate());
    }
}

Engine::Task DynamicObjectGenerator::Generate() {
    while (m_IsRunning) {
        DynamicObjectSpawnComponent* spawner = Spawner();
        if (spawner == nullptr) {
            co_return;
        }
        auto* pool = spawner->PeopleObjectPool;
        Engine::SceneObject* person = pool != nullptr ? pool->Spawn() : nullptr;
        if (person != nullptr && m_WayPoints.size() >= 2) {
            person->SetParent(Owner().Parent(), false);
            const Engine::Ref<DynamicObjectGenerator> self(this);
            const Engine::Ref<Engine::SceneObject> walker(person);
            Engine::Tween walk = Engine::Tweens::Of(GetScene())
                                     .Path(*person, m_WayPoints, kWalkSpeed, WalkOptions())
                                     .OnComplete([self, walker] {
                                         if (DynamicObjectGenerator* generator = self.Get()) {
                                             generator->Arrived(walker.Get());
                                         }
                                     });
            person->SetActive(true);
            m_DynamicObjects.push_back(Walker{walker, walk});
            co_await Engine::WaitEndOfFrame{};
            // The first walker of a freshly placed chunk starts part-way, so the pavement is
            // not empty until the next one comes.
            if (m_DynamicObjects.size() <= 1 && walk.IsActive()) {
                walk.Goto(5.0f, true);
            }
        } else if (person != nullptr) {
            pool->Recycle(person);
        }
        co_await Engine::WaitSeconds{
            spawner->AmbientRandom().Range(GeneratorInterval.x, GeneratorInterval.y)};
    }
}

void DynamicObjectGenerator::Arrived(Engine::SceneObject* person) {
    auto found = std::find_if(m_DynamicObjects.begin(), m_DynamicObjects.end(),
                              [person](const Walker& w) { return w.person.Get() == person; });
    if (found == m_DynamicObjects.end() || person == nullptr) {
        return;
    }
    m_DynamicObjects.erase(found);
    person->SetActive(false);
    if (DynamicObjectSpawnComponent* spawner = Spawner()) {
        person->SetParent(&spawner->Owner(), false);
        if (spawner->PeopleObjectPool != nullptr) {
            spawner->PeopleObjectPool->Recycle(person);
        }
    }
}

void DynamicObjectGenerator::RecycleAll() {
    m_RunTask.Stop();
    m_IsRunning = false;
    CallBack(true);
}

void DynamicObjectGenerator::OnDisable() {
    m_RunTask.Stop();
    m_IsRunning = false;
    CallBack(false);
}

void DynamicObjectGenerator::CallBack(bool reparent) {
    DynamicObjectSpawnComponent* spawner = Spawner();
    for (Walker& walker : m_DynamicObjects) {
        walker.walk.Kill();
        Engine::SceneObject* person = walker.person.Get();
        if (person == nullptr) {
            continue;
        }
        person->SetActive(false);
        if (spawner != nullptr) {
            if (reparent) {
                person->SetParent(&spawner->Owner(), false);
            }
            if (spawner->PeopleObjectPool != nullptr) {
                spawner->PeopleObjectPool->Recycle(person);
            }
        }
    }
    m_DynamicObjects.clear();
}

}  // namespace Skarden
