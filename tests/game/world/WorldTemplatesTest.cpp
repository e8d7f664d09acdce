/*
 * Loads the world's prefab templates, instantiates them in a scene and checks the properties that
 * the game code relies on. Component types are registered once for the suite, and each test gets a
 * fresh scene. The tests go through Build, which reports a template that does not load or that has
 * problems while being instantiated, then inspect the components of the root it returns. The chunk
 * and people tests take their paths from the database and from a folder listing, so newly added
 * assets are covered without a change here.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/animation/AnimationComponents.hpp"
#include "engine/animation/Animator.hpp"
#include "engine/assets/Assets.hpp"
#include "engine/assets/Template.hpp"
#include "engine/audio/AudioComponents.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/PhysicsComponents.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/RenderComponents.hpp"
#include "engine/scene/Scene.hpp"
#include "framework/camera/CameraComponents.hpp"
#include "framework/camera/CameraShake.hpp"
#include "game/world/CameraTracker.hpp"
#include "game/world/ChunkData.hpp"
#include "game/world/ChunkDatabase.hpp"
#include "game/world/Road.hpp"
#include "game/world/WorldComponents.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

class WorldTemplates : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Engine::RegisterPhysicsComponents();
        Engine::RegisterRenderComponents();
        Engine::RegisterAudioComponents();
        Engine::RegisterAnimationComponents();
        Skarden::RegisterWorldComponents();
        QuorvelFramework::Runtime::RegisterCameraComponents();
    }

    // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    // A failed load returns null, so callers that go on to use the root must assert on it first.
    // Problems during instantiation fail the test but still return the root, which lets the later
    // checks run.
    Engine::SceneObject* Build(const std::string& path) {
        auto world = Engine::Assets::LoadTemplate(path);
        EXPECT_NE(world, nullptr) << path;
        if (world == nullptr) {
            return nullptr;
        }
        int problems = 0;
        Engine::SceneObject* root = world->Instantiate(scene, nullptr, problems);
        EXPECT_EQ(problems, 0) << path;
        return root;
    }

    Engine::Scene scene;
};

TEST_F(WorldTemplates, TheRoadFollowsTheCarAndReachesPastAShiftOfTheWorldWithItsTopAtZero) {
    Engine::SceneObject* road = Build("Prefabs/World/Road");
    ASSERT_NE(road, nullptr);
    EXPECT_TRUE(road->CompareTag("Road"));
    EXPECT_NE(road->GetComponent<Skarden::Road>(), nullptr);
    const auto* box = road->GetComponent<Engine::BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->IsTrigger());
    // The corners are half the size either side of the centre, in the collider's own space. For
    // the top to be at 0, the centre must sit half the height below it: a box 1 high needs a
    // centre y of -0.5.
    const glm::vec3 low = box->Center() - box->Size() / 2.0f;
    const glm::vec3 high = box->Center() + box->Size() / 2.0f;
    // The world moves back 2000 along z in one frame, and the road catches up only at the next
    // physics step: the car must still be over it.
    EXPECT_LT(low.z, -2000.0f);
    EXPECT_GT(high.z, 2000.0f);
    EXPECT_FLOAT_EQ(high.x - low.x, 20.0f);
    EXPECT_FLOAT_EQ(high.y, 0.0f);
}

TEST_F(WorldTemplates, EveryChunkOfTheDatabaseBuildsAsItsLandscape) {
    auto json = Engine::Assets::LoadJson("Database/ChunkDatabase");
    ASSERT_TRUE(json);
    Skarden::ChunkDatabase database;
    std::string error;
    // The database is read through its field description, and a failed read prints the reader's
    // own error text.
    ASSERT_TRUE(
        Skarden::ChunkDatabase::Fields().Read(database, *json, Engine::FieldContext{}, error))
        << error;
    EXPECT_EQ(database.ChunkPath.size(), 10u) << "every landscape has its chunks";
    std::size_t instances = 0;
    for (const auto& [type, paths] : database.ChunkPath) {
        for (const std::string& path : paths) {
            Engine::SceneObject* chunk = Build(path);
            ASSERT_NE(chunk, nullptr);
            const auto* data = chunk->GetComponent<Skarden::ChunkData>();
            ASSERT_NE(data, nullptr) << path;
            // The type stored in the chunk must match the key it is listed under, otherwise a
            // chunk filed under the wrong landscape would go unnoticed.
            EXPECT_EQ(data->ChunkType, type) << path;
            ++instances;
        }
    }
    // The road holds VisibleCount + 1 = 9 chunks; there must be more to hand out.
    EXPECT_GT(instances, 9u);
}

TEST_F(WorldTemplates, TheRigCarriesTheTrackerAndTheMainCamera) {
    Engine::SceneObject* rig = Build("Prefabs/World/CameraRig");
    ASSERT_NE(rig, nullptr);
    const auto* tracker = rig->GetComponent<Skarden::CameraTracker>();
    ASSERT_NE(tracker, nullptr);
    EXPECT_GT(tracker->DefaultOffset, 0.0f);
    // Equal limits are allowed and would pin the offset to one value.
    EXPECT_LE(tracker->MinOffset, tracker->MaxOffset);
    // The template leaves the tracker switched off, so it must be enabled at run time before it
    // can follow anything.
    EXPECT_FALSE(tracker->CanUpdate);
    const auto* camera = rig->GetComponentInChildren<Engine::Camera>();
    ASSERT_NE(camera, nullptr);
    // The tag is compared with the camera class's own constant, so the template and the code
    // cannot drift apart unnoticed.
    EXPECT_TRUE(camera->Owner().CompareTag(Engine::Camera::kMainCameraTag));
    EXPECT_NE(camera->Owner().GetComponent<QuorvelFramework::Runtime::CameraShake>(), nullptr)
        << "the shake sits on the camera it shakes";
}

// People walk and seagulls flap: each model carries an animator whose controller loads and
// whose clips find every limb they turn.
TEST_F(WorldTemplates, TheAmbientModelsCarryTheirAnimations) {
    // Created before anything is built, so errors logged while loading and those logged during the
    // frames both reach the check at the end.
    Testing::LogCapture log;
    // Each number is how many animators the model must hold: 1 for a single figure, 5 for the
    // group.
    std::vector<std::pair<std::string, int>> models = {
        {"Prefabs/World/DynamicObject/Seagull", 1},
        {"Prefabs/World/DynamicObject/SeagullGroup", 5},
    };
    for (const std::string& path :
         Engine::Assets::ListFolder("Prefabs/World/DynamicObject/People")) {
        models.emplace_back(path, 1);
    }
    // More than the two seagull entries means that the folder gave at least one person; an empty
    // listing would otherwise pass without testing any.
    ASSERT_GT(models.size(), 2u);
    // Animators from all models are collected first, so one short run of frames serves them all.
    // The path is kept alongside to name the model in a failure.
    std::vector<std::pair<std::string, Engine::Animator*>> animators;
    for (const auto& [path, expected] : models) {
        Engine::SceneObject* root = Build(path);
        ASSERT_NE(root, nullptr);
        const auto found = root->GetComponentsInChildren<Engine::Animator>();
        EXPECT_EQ(static_cast<int>(found.size()), expected) << path;
        for (Engine::Animator* animator : found) {
            animators.emplace_back(path, animator);
        }
    }
    // Controllers and states are read only after three frames, which gives every animator time to
    // start and to log clips that miss a limb.
    for (int frame = 0; frame < 3; ++frame) {
        scene.Frame(0.05f);
    }
    for (const auto& [path, animator] : animators) {
        EXPECT_NE(animator->Controller(), nullptr) << path;
        EXPECT_FALSE(animator->CurrentState().empty()) << path;
    }
    EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

TEST_F(WorldTemplates, TheStartLineAndTheCheerleaderBuild) {
    EXPECT_NE(Build("Prefabs/World/StartLine"), nullptr);
    Engine::SceneObject* cheerleader = Build("Prefabs/World/Cheerleader");
    ASSERT_NE(cheerleader, nullptr);
    // The child is looked up by its exact name, so renaming it in the template fails here.
    EXPECT_NE(cheerleader->Find("Bany_Bikini_004"), nullptr);
}

}  // namespace
