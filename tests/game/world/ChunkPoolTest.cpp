/*
 * Checks the pool that lends out one landscape's chunks and the database that lists their
 * templates. A pool loads its chunks at the first request, hands them out from the front of the
 * idle list, sets released ones aside as passed, and makes those available again at a reset. The
 * failure cases follow: a landscape without templates, a template that is no chunk, and database
 * text with unknown landscape names or numbers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/PhysicsComponents.hpp"
#include "engine/render/RenderComponents.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "game/world/ChunkDatabase.hpp"
#include "game/world/ChunkPool.hpp"
#include "game/world/WorldComponents.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

class ChunkPoolTest : public ::testing::Test {
  protected:
    // Chunk templates are built from components by type name, so the types have to be registered
    // before a pool loads one; once is enough for the whole suite.
    static void SetUpTestSuite() {
        Engine::RegisterPhysicsComponents();
        Engine::RegisterRenderComponents();
        Skarden::RegisterWorldComponents();
    }

    // Turns a list into its chunks' names, in list order, so that contents and order are compared
    // together.
    static std::vector<std::string> Names(
        const std::vector<Engine::Ref<Skarden::ChunkData>>& list) {
        std::vector<std::string> names;
        for (const auto& chunk : list) {
            names.push_back(chunk->Owner().Name());
        }
        return names;
    }

    Engine::Scene scene;
    // City0 is listed twice on purpose: each entry makes a chunk of its own. Forest is in the
    // order but has no paths, which the test of an empty landscape uses.
    Skarden::ChunkDatabase database{
        {{Skarden::ChunkType::City,
          {"Prefabs/World/Chunks/City0", "Prefabs/World/Chunks/City1",
           "Prefabs/World/Chunks/City0"}}},
        {Skarden::ChunkType::City, Skarden::ChunkType::Forest, Skarden::ChunkType::City}};
};

TEST_F(ChunkPoolTest, HandsOutInOrderAndTakesPassedChunksBackFirstAtTheNextReset) {
    Skarden::ChunkPool pool(Skarden::ChunkType::City, scene, database);
    Skarden::ChunkData* first = pool.GetChunk();
    ASSERT_NE(first, nullptr) << "a pool not loaded yet loads at once";
    EXPECT_EQ(pool.Count, 3);
    EXPECT_FALSE(first->Owner().ActiveSelf()) << "placing activates it, not loading";
    EXPECT_EQ(first->GetTransform().Position(), Skarden::ChunkPool::kParkedPosition);
    EXPECT_EQ(first->Owner().Name(), "City0");
    // The first entry has been handed out; the other two wait in the order of the path list.
    EXPECT_EQ(Names(pool.IdleChunks()), (std::vector<std::string>{"City1", "City0"}));

    pool.ReleaseChunk(*first);
    EXPECT_EQ(Names(pool.PassChunks()), (std::vector<std::string>{"City0"}));
    EXPECT_EQ(pool.IdleChunks().size(), 2u) << "a passed chunk is not idle before the reset";
    Skarden::ChunkData* second = pool.GetChunk();
    pool.ReleaseChunk(*second);
    // Passed chunks go in front of the idle ones, in the order they were released: City0, City1,
    // then the City0 that was never handed out.
    pool.ResetChunkPool();
    EXPECT_TRUE(pool.PassChunks().empty());
    std::vector<Skarden::ChunkData*> order;
    // Ends because an exhausted pool returns null; it does not make a further chunk.
    while (Skarden::ChunkData* chunk = pool.GetChunk()) {
        order.push_back(chunk);
    }
    ASSERT_EQ(order.size(), 3u);
    // Compared by pointer, because two of the chunks share the name City0.
    EXPECT_EQ(order[0], first);
    EXPECT_EQ(order[1], second);
}

TEST_F(ChunkPoolTest, ALandscapeWithoutTemplatesSaysSoOnceAndStaysEmpty) {
    Skarden::ChunkPool pool(Skarden::ChunkType::Forest, scene, database);
    Testing::LogCapture log;
    EXPECT_EQ(pool.GetChunk(), nullptr);
    // The second request finds nothing either and must not log again, which the count of one error
    // checks.
    EXPECT_EQ(pool.GetChunk(), nullptr);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors().front().find("没有Forest地图块数据"), std::string::npos);
    EXPECT_EQ(pool.Count, 0);
}

TEST_F(ChunkPoolTest, ABrokenTemplateStopsItsLandscapeWithAnError) {
    // The middle path leads to a template that does not serve as a chunk. Loading stops there, so
    // City1 after it is not loaded although its own template works.
    database.ChunkPath[Skarden::ChunkType::City] = {
        "Prefabs/World/Chunks/City0", "Prefabs/World/Road", "Prefabs/World/Chunks/City1"};
    Skarden::ChunkPool pool(Skarden::ChunkType::City, scene, database);
    Testing::LogCapture log;
    pool.LoadAllChunkData();
    EXPECT_EQ(pool.Count, 1) << "the chunk before the broken one is kept";
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors().front().find("Prefabs/World/Road"), std::string::npos);
}

TEST_F(ChunkPoolTest, TheDatabaseNamesLandscapesAndRefusesUnknownOnes) {
    struct Case {
        const char* json;
        bool good;
    };
    // A landscape may be given by name or by number: 9 is accepted and reads as SciFiCity, while
    // 10 and the name Jungle are refused.
    const Case cases[] = {
        {R"({"ChunkPath": {"Forest": ["a", "a"]}, "ChunkTypesOrder": ["Forest", 9]})", true},
        {R"({"ChunkPath": {"Jungle": ["a"]}, "ChunkTypesOrder": []})", false},
        {R"({"ChunkPath": {}, "ChunkTypesOrder": ["City", 10]})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // A fresh object for each case, so nothing read earlier can carry over.
        Skarden::ChunkDatabase read;
        std::string error;
        EXPECT_EQ(Skarden::ChunkDatabase::Fields().Read(read, nlohmann::json::parse(c.json),
                                                        Engine::FieldContext{}, error),
                  c.good)
            << error;
    }
    Skarden::ChunkDatabase read;
    std::string error;
    ASSERT_TRUE(Skarden::ChunkDatabase::Fields().Read(read, nlohmann::json::parse(cases[0].json),
                                                      Engine::FieldContext{}, error));
    // The repeated path is kept, since each entry stands for one more chunk.
    EXPECT_EQ(read.ChunkPath[Skarden::ChunkType::Forest].size(), 2u);
    EXPECT_EQ(read.ChunkTypesOrder,
              (std::vector<Skarden::ChunkType>{Skarden::ChunkType::Forest,
                                               Skarden::ChunkType::SciFiCity}));
}

}  // namespace
