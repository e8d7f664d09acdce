/*
 * Keeps a row of chunks laid ahead of the car and moves the world back when the car has gone too
 * far. OnStart makes the pools and starts LoadChunk, which sets m_CanGenerate once enough
 * landscapes are in; until then OnFrame does nothing. From then on each frame lays road first and
 * shifts the origin second, both from the same car position. ActiveChunk is the shared state: its
 * last entry decides where the next chunk goes, and its first is the next to be taken away.
 */
#include "game/world/NewChunkComponent.hpp"

#include <limits>

#include "engine/particles/ParticleSystem.hpp"
#include "engine/physics/RigidBody.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/scene/Transform.hpp"
#include "framework/core/Log.hpp"
#include "game/Game.hpp"
#include "game/SplashComponent.hpp"
#include "game/lobby/DataComponent.hpp"
#include "game/world/ChunkDatabase.hpp"
#include "game/world/DynamicObjectGenerator.hpp"

namespace Skarden {

using QuorvelFramework::Log;

namespace {
// The road starts once this many entries of the landscape order have loaded.
constexpr std::size_t kLandscapesBeforeStart = 3;
}  // namespace

const Engine::FieldList<NewChunkComponent>& NewChunkComponent::Fields() {
    static const auto fields = Engine::FieldList<NewChunkComponent>()
                                   .Field("m_Car", &NewChunkComponent::m_Car)
                                   .Field("m_CameraRig", &NewChunkComponent::m_CameraRig)
                                   .Field("StartPos", &NewChunkComponent::StartPos)
                                   .Field("EndPos", &NewChunkComponent::EndPos)
                                   .Field("ChunkSize", &NewChunkComponent::ChunkSize)
                                   .Field("VisibleCount", &NewChunkComponent::VisibleCount);
    return fields;
}

void NewChunkComponent::OnStart() {
    if (!m_Car) {
        Log::Error("NewChunkComponent: there is no car to lay the road for (m_Car).");
    }
    ActiveChunk.clear();
    m_ChunkPoolDictionary.clear();
    // The step is fixed here, while LayRoad reads ChunkSize each time, so ChunkSize must not
    // change after the start.
    m_ChunkOffSet = glm::vec3(0.0f, 0.0f, static_cast<float>(ChunkSize));
    if (DataComponent* data = Game::Data()) {
        m_ChunkDatabase = data->GetDatabase<ChunkDatabase>();
    }
    if (m_ChunkDatabase == nullptr) {
        Log::Error("NewChunkComponent: there is no ChunkDatabase, so there is no road.");
        return;
    }
    if (EndPos.z <= StartPos.z) {
        Log::Error(
            "NewChunkComponent: EndPos.z must lie beyond StartPos.z; the world is "
            "never moved back.");
    }
    for (ChunkType type : m_ChunkDatabase->ChunkTypesOrder) {
        // A landscape may stand in the order several times; its entries share one pool. After this
        // loop PoolOf finds a pool for every entry, which LoadChunk and GetNextChunkData rely on
        // when they use its result unchecked.
        if (!m_ChunkPoolDictionary.contains(type)) {
            m_ChunkPoolDictionary.emplace(
                type, std::make_unique<ChunkPool>(type, GetScene(), *m_ChunkDatabase));
        }
    }
    StartTask(LoadChunk());
}

ChunkPool* NewChunkComponent::PoolOf(ChunkType type) {
    auto found = m_ChunkPoolDictionary.find(type);
    return found != m_ChunkPoolDictionary.end() ? found->second.get() : nullptr;
}

void NewChunkComponent::Release(ChunkData& chunk) {
    // A chunk whose landscape is not in the order has no pool to go back to; it stays parked.
    if (ChunkPool* pool = PoolOf(chunk.ChunkType)) {
        pool->ReleaseChunk(chunk);
    }
}

const ChunkPool* NewChunkComponent::Pool(ChunkType type) const {
    auto found = m_ChunkPoolDictionary.find(type);
    return found != m_ChunkPoolDictionary.end() ? found->second.get() : nullptr;
}

Engine::Task NewChunkComponent::LoadChunk() {
    const std::vector<ChunkType>& order = m_ChunkDatabase->ChunkTypesOrder;
    if (order.size() < kLandscapesBeforeStart) {
        Log::Error("ChunkDatabase: the landscape order needs at least three entries.");
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Each landscape is awaited before the next begins. Those after the third load while the
        // road is already in use.
        co_await PoolOf(order[i])->LoadAllChunkDataCo();
        if (i + 1 == kLandscapesBeforeStart) {
            m_CanGenerate = true;
            co_await Engine::WaitEndOfFrame{};
            if (SplashComponent* splash = Game::Splash()) {
                splash->HideSplash();
            }
        }
    }
}

glm::vec3 NewChunkComponent::GetNewPoint() const {
    if (ActiveChunk.empty()) {
        return glm::vec3(0.0f);
    }
    const ChunkData* last = ActiveChunk.back().Get();
    // With the last chunk at z 700 and a ChunkSize of 100, the next goes to 800. A last entry
    // whose chunk is gone counts as standing at the origin.
    return (last != nullptr ? last->GetTransform().Position() : glm::vec3(0.0f)) + m_ChunkOffSet;
}

ChunkData* NewChunkComponent::GetNextChunkData(std::int32_t& orderIndex) {
    const std::vector<ChunkType>& order = m_ChunkDatabase->ChunkTypesOrder;
    if (order.empty()) {
        return nullptr;
    }
    // Too few chunks for a full road would otherwise send this round the order forever.
    for (std::size_t attempt = 0; attempt <= order.size(); ++attempt) {
        if (orderIndex < 0 || static_cast<std::size_t>(orderIndex) >= order.size()) {
            orderIndex = 0;
        }
        if (ChunkData* chunk = PoolOf(order[static_cast<std::size_t>(orderIndex)])->GetChunk()) {
            return chunk;
        }
        orderIndex = static_cast<std::size_t>(orderIndex) + 1 < order.size() ? orderIndex + 1 : 0;
        // The landscape moved to is reset before it is asked for a chunk; the one that ran dry is
        // left alone until its turn comes round.
        PoolOf(order[static_cast<std::size_t>(orderIndex)])->ResetChunkPool();
    }
    return nullptr;
}

void NewChunkComponent::OnFrame() {
    Engine::SceneObject* car = m_Car.Get();
    if (!m_CanGenerate || car == nullptr) {
        return;
    }
    const float carZ = car->GetTransform().Position().z;
    LayRoad(carZ);
    // The second test matters when EndPos.z lies before StartPos.z: a car put back at the start
    // would still be past the mark and shift again every frame.
    if (carZ > EndPos.z && EndPos.z > StartPos.z) {
        ShiftOrigin(*car, carZ);
    }
}

void NewChunkComponent::LayRoad(float carZ) {
    // With 8 visible chunks of 100, the last chunk must be at least 700 ahead. A car at 0 gets
    // chunks at 0 to 700; at 1 it gets a ninth at 800; at 101 the chunk at 0 leaves and one at 900
    // is laid.
    const float ahead = static_cast<float>(ChunkSize * (VisibleCount - 1));
    auto lastZ = [this] {
        const ChunkData* last = ActiveChunk.empty() ? nullptr : ActiveChunk.back().Get();
        // An empty road reports the lowest float, so the loop always lays a first chunk.
        return last != nullptr ? last->GetTransform().Position().z
                               : std::numeric_limits<float>::lowest();
    };
    while (lastZ() < carZ + ahead) {
        if (ActiveChunk.size() > static_cast<std::size_t>(std::max(VisibleCount, 0))) {
            if (ChunkData* first = ActiveChunk.front().Get()) {
                ChunkPool::Park(*first);
                Release(*first);
            }
            // The entry goes even when its chunk no longer exists, so a dead reference cannot stay
            // at the front.
            ActiveChunk.erase(ActiveChunk.begin());
        }
        ChunkData* chunk = GetNextChunkData(CurrentOrderIndex);
        if (chunk == nullptr) {
            // Without a chunk the road stays short for now, and the next frame tries again.
            return;
        }
        // The chunk is placed before it is switched on and before its generators start, so neither
        // happens at its previous place.
        chunk->GetTransform().SetPosition(GetNewPoint());
        if (!chunk->Owner().ActiveSelf()) {
            chunk->Owner().SetActive(true);
        }
        for (const Engine::Ref<DynamicObjectGenerator>& generator :
             chunk->DynamicObjectGenerators) {
            if (DynamicObjectGenerator* people = generator.Get()) {
                people->StartGenerate();
            }
        }
        // The chunk joins the list last because GetNewPoint measures from the last entry, which
        // must still be the one before it.
        ActiveChunk.emplace_back(chunk);
    }
}

void NewChunkComponent::ShiftOrigin(Engine::SceneObject& car, float carZ) {
    // The shift is measured from the car, not from EndPos.z, so the overshoot is kept. With the
    // start at 0, the mark at 1000 and the car at 1003.5, the car goes to 0 and a chunk at 1000 to
    // -3.5, the same distance apart as before.
    const float shift = carZ - StartPos.z;
    // A z in the moved world plus this sum gives the z it would have without any shifts since the
    // last reset.
    m_OriginShift += static_cast<double>(shift);
    glm::vec3 carPosition = car.GetTransform().Position();
    carPosition.z = StartPos.z;
    if (Engine::RigidBody* body = car.GetComponent<Engine::RigidBody>()) {
        body->SetPosition(carPosition);
    } else {
        car.GetTransform().SetPosition(carPosition);
    }
    auto moveBack = [shift](Engine::Transform& transform) {
        glm::vec3 position = transform.Position();
        position.z -= shift;
        transform.SetPosition(position);
    };
    for (const Engine::Ref<ChunkData>& chunk : ActiveChunk) {
        if (ChunkData* data = chunk.Get()) {
            moveBack(data->GetTransform());
        }
    }
    if (Engine::SceneObject* rig = m_CameraRig.Get()) {
        moveBack(rig->GetTransform());
    }
    if (DynamicObjectSpawnPart* spawn = Game::DynamicObjectSpawnSlot().Find()) {
        spawn->MoveBack(shift);
    }
    // Tire marks, dust and flames left behind in the world go back with it.
    // The enabled systems are the ones with particles (a disabled one has cleared its own),
    // and their list is there already, where finding them all makes one.
    for (Engine::ParticleSystem* system : Engine::ParticleSystems::Of(GetScene()).Enabled()) {
        system->ShiftParticles(glm::vec3(0.0f, 0.0f, -shift));
    }
}

void NewChunkComponent::ResetChunk() {
    // The chunks go back to their pools before the pools are reset and the list is cleared, since
    // this loop finds them through the list. LayRoad parks a chunk before its release; here
    // HideAllChunk follows for every pool instead.
    for (const Engine::Ref<ChunkData>& chunk : ActiveChunk) {
        if (ChunkData* data = chunk.Get()) {
            Release(*data);
        }
    }
    for (auto& [type, pool] : m_ChunkPoolDictionary) {
        pool->ResetChunkPool();
        pool->HideAllChunk();
    }
    ActiveChunk.clear();
    // m_CanGenerate stays as it is, so loaded landscapes are not loaded again and the road can
    // return on the next frame.
    CurrentOrderIndex = 0;
    m_OriginShift = 0.0;
}

}  // namespace Skarden
