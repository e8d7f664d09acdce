#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene/Object.hpp"
#include "engine/scene/Task.hpp"
#include "game/world/ChunkData.hpp"
#include "game/world/ChunkType.hpp"

namespace Engine {
class Scene;
}

namespace Skarden {

struct ChunkDatabase;

// The chunk instances of one landscape that are not on the road (parked, inactive). Idle chunks are
// handed out in order; a chunk taken off the road is "passed" and becomes idle again only when the
// pool is next reset, so a landscape never hands out a chunk that may still be in view. Every
// instance is made once, when the pool loads, as a root of the scene. Main thread only.
class ChunkPool {
  public:
    // Where a chunk that is off the road waits, out of view.
    static constexpr glm::vec3 kParkedPosition{0.0f, -1000.0f, -1000.0f};
    // Take a chunk out of the world: parked and inactive, so the frame's walks over the scene
    // (drawing gathers every active mesh) skip the many chunks that are not on the road.
    static void Park(ChunkData& chunk);

    ChunkPool(Skarden::ChunkType type, Engine::Scene& scene, const ChunkDatabase& database);

    Skarden::ChunkType ChunkType;
    // The number of instances made (idle after loading); informational.
    std::int32_t Count = 0;

    // Make every instance of the landscape, one template load per frame. Ends at once when
    // loading has begun before.
    Engine::Task LoadAllChunkDataCo();
    // The same within the call. Either way new instances are parked until they are placed.
    void LoadAllChunkData();
    // The next idle chunk (loading the landscape first when needed), or null.
    ChunkData* GetChunk();
    // Take a chunk off the road; it is passed until the next reset.
    void ReleaseChunk(ChunkData& chunk);
    // Passed chunks become idle, ahead of those still idle.
    void ResetChunkPool();
    // Park every idle and passed chunk.
    void HideAllChunk();

    bool IsLoad() const { return m_IsLoad; }
    const std::vector<Engine::Ref<ChunkData>>& IdleChunks() const { return m_IdleChunk; }
    const std::vector<Engine::Ref<ChunkData>>& PassChunks() const { return m_PassChunk; }

  private:
    // The template paths of this landscape; null after the error line when it has none.
    const std::vector<std::string>* Paths() const;
    // Instantiate one template and enter its chunk as passed; false after an error line.
    bool AddInstance(const std::string& path);
    void Loaded();

    Engine::Scene& m_Scene;
    const ChunkDatabase& m_Database;
    std::vector<Engine::Ref<ChunkData>> m_IdleChunk;
    std::vector<Engine::Ref<ChunkData>> m_PassChunk;
    bool m_IsLoad = false;
};

}  // namespace Skarden
