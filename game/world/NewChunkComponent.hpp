#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/scene/Task.hpp"
#include "framework/core/QuorvelFrameworkComponent.hpp"
#include "game/parts/ChunkPart.hpp"
#include "game/world/ChunkData.hpp"
#include "game/world/ChunkPool.hpp"
#include "game/world/ChunkType.hpp"

namespace Skarden {

struct ChunkDatabase;

// Streams the road: a row of equal chunks along +z, laid ahead of the car from the landscapes
// in their authored order and taken away behind it, every instance made once at start-up and
// reused through one ChunkPool per landscape. When the car passes EndPos.z, the whole world
// that matters (the car, the chunks on the road, the camera rig, the traffic and what flies in
// the sky, particles left in the world)
// moves back along z so the car
// stands at StartPos.z again: coordinates stay small however far a round goes. The splash
// screen goes when the first three landscapes of the order have loaded. The car and the rig
// are configured fields, so the world needs nothing of the round. Main thread only.
class NewChunkComponent : public QuorvelFramework::Runtime::QuorvelFrameworkComponent,
                          public ChunkPart {
  public:
    static const Engine::FieldList<NewChunkComponent>& Fields();

    // The car the road is laid for, and the camera rig that moves back with it.
    Engine::Ref<Engine::SceneObject> m_Car;
    Engine::Ref<Engine::SceneObject> m_CameraRig;

    // The chunks on the road, by z (the first is the farthest behind).
    std::vector<Engine::Ref<ChunkData>> ActiveChunk;
    // Only z is used: where the shift puts the car, and the mark that triggers it.
    glm::vec3 StartPos{0.0f};
    glm::vec3 EndPos{0.0f};
    // The length of every chunk along z.
    std::int32_t ChunkSize = 100;
    // How many chunk lengths of road lie ahead of the car.
    std::int32_t VisibleCount = 8;
    // The entry of the landscape order being laid.
    std::int32_t CurrentOrderIndex = 0;

    // Take every chunk off the road and reset all pools, so the next frame lays the road
    // afresh from the origin and the first landscape (the round's end, with the car at 0).
    void ResetChunk() override;
    double OriginShift() const override { return m_OriginShift; }
    // Where the next chunk goes: the origin on an empty road, else one step past the last.
    glm::vec3 GetNewPoint() const;
    // The next chunk in landscape order, moving `orderIndex` on when a landscape runs dry;
    // null after one full turn of the order without a chunk.
    ChunkData* GetNextChunkData(std::int32_t& orderIndex);
    // Load the landscapes one after another; the road starts once the first three stand.
    Engine::Task LoadChunk();

    bool CanGenerate() const { return m_CanGenerate; }
    // The pool of a landscape in the order, or null.
    const ChunkPool* Pool(ChunkType type) const;

  protected:
    void OnStart() override;
    void OnFrame() override;

  private:
    ChunkPool* PoolOf(ChunkType type);
    void Release(ChunkData& chunk);
    void LayRoad(float carZ);
    void ShiftOrigin(Engine::SceneObject& car, float carZ);

    glm::vec3 m_ChunkOffSet{0.0f};
    double m_OriginShift = 0.0;
    std::map<ChunkType, std::unique_ptr<ChunkPool>> m_ChunkPoolDictionary;
    const ChunkDatabase* m_ChunkDatabase = nullptr;
    bool m_CanGenerate = false;
};

}  // namespace Skarden
