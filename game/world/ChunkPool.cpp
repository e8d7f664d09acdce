/*
 * Makes the chunk instances of one landscape and passes them round. AddInstance enters each new
 * chunk as passed, and Loaded resets the pool to make them idle. GetChunk takes a chunk out of the
 * idle list, after which it is in neither list until ReleaseChunk enters it as passed. The next
 * ResetChunkPool makes it idle again.
 */
#include "game/world/ChunkPool.hpp"

#include <map>
#include <memory>
#include <string>

#include "engine/assets/Assets.hpp"
#include "engine/assets/Template.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "framework/core/Log.hpp"
#include "game/world/ChunkDatabase.hpp"
#include "game/world/DynamicObjectGenerator.hpp"

namespace Skarden {

using QuorvelFramework::Log;

// Keeps references to the scene and the database, so both must outlive the pool.
ChunkPool::ChunkPool(Skarden::ChunkType type, Engine::Scene& scene, const ChunkDatabase& database)
    : ChunkType(type), m_Scene(scene), m_Database(database) {}

const std::vector<std::string>* ChunkPool::Paths() const {
    auto found = m_Database.ChunkPath.find(ChunkType);
    if (found == m_Database.ChunkPath.end()) {
        // "There is no <type> map chunk data."
        Log::Error("没有" +
                   std::string(QuorvelFramework::Runtime::EnumName(ChunkType).value_or("?")) +
                   "地图块数据");
        return nullptr;
    }
    return &found->second;
}

bool ChunkPool::AddInstance(const std::string& path) {
    auto chunkTemplate = Engine::Assets::LoadTemplate(path);
    if (chunkTemplate == nullptr) {
        Log::Error("Chunk template '{0}' of {1} cannot be loaded; the landscape stops loading.",
                   path, QuorvelFramework::Runtime::EnumName(ChunkType).value_or("?"));
        return false;
    }
    Engine::SceneObject* instance = chunkTemplate->Instantiate(m_Scene);
    if (instance == nullptr) {
        return false;
    }
    auto* chunk = instance->GetComponent<ChunkData>();
    if (chunk == nullptr) {
        Log::Error(
            "Chunk template '{0}' has no ChunkData on its root; the landscape stops "
            "loading.",
            path);
        // The instance is already in the scene, so it has to be removed when it cannot be used as
        // a chunk.
        m_Scene.Destroy(instance);
        return false;
    }
    for (DynamicObjectGenerator* generator :
         instance->GetComponentsInChildren<DynamicObjectGenerator>(true)) {
        chunk->DynamicObjectGenerators.emplace_back(generator);
    }
    // Out of the world until it is placed: a new instance would stand at the origin, in the
    // lobby's view, on top of the road.
    Park(*chunk);
    m_PassChunk.emplace_back(chunk);
    return true;
}

void ChunkPool::Park(ChunkData& chunk) {
    chunk.GetTransform().SetPosition(kParkedPosition);
    chunk.Owner().SetActive(false);
}

// Also runs when a template failed, so the chunks made before it stay usable: if the second of
// three paths fails, Count is 1.
void ChunkPool::Loaded() {
    ResetChunkPool();
    Count = static_cast<std::int32_t>(m_IdleChunk.size());
}

Engine::Task ChunkPool::LoadAllChunkDataCo() {
    if (m_IsLoad) {
        co_return;
    }
    // Set before the first wait, so a second call during loading does not make the instances
    // twice. It therefore means that loading has begun, not that it is done: until Loaded runs,
    // GetChunk finds nothing idle and returns null.
    m_IsLoad = true;
    const std::vector<std::string>* paths = Paths();
    if (paths == nullptr) {
        co_return;
    }
    // Remembers the paths already waited for. The list A, B, A waits twice but still makes three
    // instances.
    std::map<std::string, bool> loaded;
    for (const std::string& path : *paths) {
        if (!loaded.contains(path)) {
            // One template load per frame, so start-up stays responsive.
            const std::shared_ptr<const Engine::Assets::Request> request =
                Engine::Assets::LoadTextAsync(path);
            const Engine::WaitUntil done{[request] { return request->IsDone(); }};
            co_await done;
            loaded[path] = true;
        }
        if (!AddInstance(path)) {
            break;
        }
    }
    Loaded();
}

void ChunkPool::LoadAllChunkData() {
    if (m_IsLoad) {
        return;
    }
    m_IsLoad = true;
    if (const std::vector<std::string>* paths = Paths()) {
        for (const std::string& path : *paths) {
            if (!AddInstance(path)) {
                break;
            }
        }
    }
    Loaded();
}

ChunkData* ChunkPool::GetChunk() {
    if (!m_IsLoad) {
        LoadAllChunkData();
    }
    // Chunks destroyed in the meantime are dropped from the list on the way to the first one that
    // still exists.
    while (!m_IdleChunk.empty()) {
        ChunkData* chunk = m_IdleChunk.front().Get();
        m_IdleChunk.erase(m_IdleChunk.begin());
        if (chunk != nullptr) {
            return chunk;
        }
    }
    return nullptr;
}

void ChunkPool::ReleaseChunk(ChunkData& chunk) {
    // The walking people are called back before the chunk is passed. The chunk itself is neither
    // moved nor switched off here; that is left to Park.
    for (const Engine::Ref<DynamicObjectGenerator>& generator : chunk.DynamicObjectGenerators) {
        if (DynamicObjectGenerator* people = generator.Get()) {
            people->RecycleAll();
        }
    }
    m_PassChunk.emplace_back(&chunk);
}

// With A and B passed and C idle, the idle list becomes A, B, C.
void ChunkPool::ResetChunkPool() {
    // The passed chunks go before the idle ones; both lists keep their storage for the next
    // round.
    m_IdleChunk.insert(m_IdleChunk.begin(), m_PassChunk.begin(), m_PassChunk.end());
    // Without this the same chunks would be in both lists and be handed out again after the next
    // reset.
    m_PassChunk.clear();
}

// Chunks on the road are in neither list, so they stay where they are unless released first.
void ChunkPool::HideAllChunk() {
    for (const auto* list : {&m_IdleChunk, &m_PassChunk}) {
        for (const Engine::Ref<ChunkData>& chunk : *list) {
            if (ChunkData* data = chunk.Get()) {
                Park(*data);
            }
        }
    }
}

}  // namespace Skarden
