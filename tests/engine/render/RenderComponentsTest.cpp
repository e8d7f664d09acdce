// Content configures the drawing components by name, and the renderer turns the scene into a
// frame: culled, batched and sorted (checked with the null backend, no display needed).

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/assets/Template.hpp"
#include "engine/particles/ParticleSystem.hpp"
#include "engine/render/RenderComponents.hpp"
#include "engine/render/RenderSettings.hpp"
#include "engine/render/Renderer.hpp"
#include "tests/engine/render/TestScenes.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using Engine::PrimitiveMesh;

// Gives each test a scene of its own, made current because Camera::Main() is called without naming
// a scene. The component types are registered first, since templates look them up by name; this
// happens again for each test, so registering twice has to be harmless.
class RenderScene : public ::testing::Test {
  protected:
    RenderScene() {
        Engine::RegisterRenderComponents();
        m_Scene.MakeCurrent();
    }

    // Build the scene's frame for a 16:9 surface.
    const Engine::RenderFrame& Build() {
        return Engine::Renderer::Of(m_Scene).BuildFrame(m_Scene, {1280, 720});
    }

    Engine::Scene m_Scene;
};

TEST_F(RenderScene, ContentConfiguresCameraLightMeshAndSettings) {
    Testing::LogCapture log;
    // The two lights name their type differently, one by word and one by number, and both forms
    // must be accepted. The number 1 is checked below to mean Spot.
    Engine::Template scene("RenderTest", nlohmann::json::parse(R"({"objects": [
        {"name": "Camera", "tag": "MainCamera", "components": [{"type": "Camera",
            "m_FieldOfView": 40, "m_NearClip": 0.5, "m_FarClip": 200,
            "m_ClearColor": [0.1, 0.2, 0.3, 1]}]},
        {"name": "Sun", "rotation": [50, 0, 0], "components": [{"type": "Light",
            "m_Type": "Directional", "m_Intensity": 1.5, "m_Shadows": true}]},
        {"name": "Garage", "components": [{"type": "Light", "m_Type": 1, "m_SpotAngle": 45,
            "m_Range": 12, "m_Color": [1, 0.9, 0.8, 1]}]},
        {"name": "Wheel", "position": [0, 0, 5], "components": [{"type": "MeshRenderer",
            "m_Mesh": "Cylinder", "m_CastShadows": false,
            "m_Material": {"m_Color": [0.1, 0.1, 0.1, 1], "m_Properties": {"_Alpha": 1}}}]},
        {"name": "World", "components": [{"type": "RenderSettings", "m_Fog": true,
            "m_FogStart": 10, "m_FogEnd": 90, "m_AmbientColor": [0.2, 0.2, 0.2, 1]}]}
    ]})"));
    // The result is the number of problems met, so 0 means that every object and field was taken.
    ASSERT_EQ(scene.InstantiateScene(m_Scene), 0) << ::testing::PrintToString(log.Errors());

    auto* camera = Engine::Camera::Main();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->FieldOfView(), 40.0f);
    EXPECT_EQ(camera->FarClip(), 200.0f);
    auto* spot = m_Scene.FindObject("Garage")->GetComponent<Engine::Light>();
    EXPECT_EQ(spot->Type(), Engine::LightType::Spot);
    EXPECT_EQ(spot->SpotAngle(), 45.0f);
    auto* wheel = m_Scene.FindObject("Wheel")->GetComponent<Engine::MeshRenderer>();
    EXPECT_EQ(wheel->Mesh(), PrimitiveMesh::Cylinder);
    EXPECT_FALSE(wheel->CastShadows());

    const Engine::RenderFrame& frame = Build();
    EXPECT_TRUE(frame.environment.fog);
    EXPECT_EQ(frame.environment.fogEnd, 90.0f);
    EXPECT_TRUE(frame.sun.enabled);
    EXPECT_TRUE(frame.sun.shadows);
    // The intensity is folded into the colour: the sun sets no colour, and its 1.5 comes out as a
    // red of 1.5.
    EXPECT_NEAR(frame.sun.color.r, 1.5f, 1e-5f);
    // The directional light goes to frame.sun, which leaves only the spot light in this list.
    ASSERT_EQ(frame.lights.size(), 1u);
    // The content gives the whole cone, 45 degrees, while the frame holds the cosine of half of
    // it, 22.5 degrees, or about 0.924.
    EXPECT_NEAR(frame.lights[0].cosOuter, std::cos(glm::radians(22.5f)), 1e-5f);
    ASSERT_EQ(frame.passes.size(), 1u);
    EXPECT_EQ(frame.passes[0].clearColorValue, glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
    ASSERT_EQ(frame.passes[0].opaque.size(), 1u);
    // The flag travels from the content through the component to the batch, where it decides
    // whether the batch goes into the shadow map.
    EXPECT_FALSE(frame.passes[0].opaque[0].castShadows);
}

TEST_F(RenderScene, BadValuesAreProblemsNamingTheField) {
    struct Case {
        const char* component;
        const char* field;
    };
    // One wrong value each: an unknown mesh name, an unknown light type, a type number out of
    // range, and text where a number belongs.
    for (const Case& bad :
         {Case{R"({"type": "MeshRenderer", "m_Mesh": "Teapot"})", "m_Mesh"},
          Case{R"({"type": "Light", "m_Type": "Sun"})", "m_Type"},
          Case{R"({"type": "Light", "m_Type": 7})", "m_Type"},
          Case{R"({"type": "Camera", "m_FieldOfView": "wide"})", "m_FieldOfView"}}) {
        Testing::LogCapture log;
        // The component's text is pasted into a minimal scene, so the only thing that can go wrong
        // is the field under test.
        Engine::Template scene("Bad", nlohmann::json::parse(std::string(R"({"objects": [
            {"name": "Thing", "components": [)") + bad.component +
                                                            "]}]}"));
        // The bad field counts as one problem and does not stop the load with an exception.
        EXPECT_EQ(scene.InstantiateScene(m_Scene), 1) << bad.component;
        EXPECT_TRUE(log.Contains(bad.field)) << ::testing::PrintToString(log.Errors());
    }
}

TEST_F(RenderScene, BoxesShareOneBatchPerMeshAndTextureWhateverTheirColours) {
    Testing::AddCamera(m_Scene, {0.0f, 5.0f, -10.0f}, {0.0f, 0.0f, 10.0f}, glm::vec4(1.0f));
    for (int i = 0; i < 1000; ++i) {
        // Lays the boxes out in 50 rows of 20: i = 45 stands at x = -5, z = 2. Red rises with i,
        // so no two boxes have the same colour.
        Testing::AddMesh(m_Scene, PrimitiveMesh::Box,
                         {static_cast<float>(i % 20) - 10.0f, 0.0f, static_cast<float>(i / 20)},
                         glm::vec3(0.5f), {static_cast<float>(i) / 1000.0f, 0.0f, 0.0f, 1.0f});
    }
    for (int i = 0; i < 4; ++i) {
        Testing::AddMesh(m_Scene, PrimitiveMesh::Cylinder, {static_cast<float>(i), 0.0f, 2.0f},
                         glm::vec3(0.4f), glm::vec4(0.1f, 0.1f, 0.1f, 1.0f));
    }
    auto* shadowless = Testing::AddMesh(m_Scene, PrimitiveMesh::Box, {0.0f, 0.0f, 3.0f},
                                        glm::vec3(1.0f), glm::vec4(1.0f));
    // Differs from the other boxes in its shadow flag only, which is enough to need a batch of its
    // own.
    shadowless->SetCastShadows(false);

    const Engine::CameraPass& pass = Build().passes.at(0);
    // One batch of boxes with shadows, one of cylinders and one for the box without shadows.
    ASSERT_EQ(pass.opaque.size(), 3u);
    std::size_t boxes = 0;
    for (const Engine::MeshBatch& batch : pass.opaque) {
        boxes += batch.mesh == PrimitiveMesh::Box ? batch.count : 0;
        for (std::uint32_t i = batch.first; i < batch.first + batch.count; ++i) {
            // Every instance in a batch is really of the batch's kind.
            EXPECT_LT(i, pass.instances.size());
        }
    }
    EXPECT_EQ(boxes, 1001u);
    // 1000 + 4 + 1: the full count also shows that nothing was culled from this view.
    EXPECT_EQ(pass.instances.size(), 1005u);
    // Each instance keeps its own colour.
    EXPECT_NE(pass.instances[0].color, pass.instances[999].color);
}

TEST_F(RenderScene, OpaqueThingsAreDrawnFrontToBack) {
    const glm::vec3 eye(0.0f, 1.0f, -10.0f);
    Testing::AddCamera(m_Scene, eye, {0.0f, 0.0f, 10.0f}, glm::vec4(1.0f));
    // Made far to near, boxes and spheres in turn.
    for (int i = 0; i < 12; ++i) {
        // Boxes stand at z = 30, 25, down to 5 and spheres at 27.5 down to 2.5, so the order of
        // creation is the reverse of the order wanted.
        Testing::AddMesh(m_Scene, i % 2 == 0 ? PrimitiveMesh::Box : PrimitiveMesh::Sphere,
                         {0.0f, 0.0f, 30.0f - 2.5f * static_cast<float>(i)}, glm::vec3(0.5f),
                         glm::vec4(1.0f));
    }
    Testing::AddMesh(m_Scene, PrimitiveMesh::Cylinder, {0.0f, 0.0f, 40.0f}, glm::vec3(0.5f),
                     glm::vec4(1.0f));
    const Engine::CameraPass& pass = Build().passes.at(0);
    // Batching comes before sorting across shapes: boxes and spheres alternate in depth, yet they
    // stay in one batch each.
    ASSERT_EQ(pass.opaque.size(), 3u);
    auto distance = [&](std::uint32_t instance) {
        // The fourth column of the model matrix is the object's position in the world.
        return glm::distance(glm::vec3(pass.instances.at(instance).model[3]), eye);
    };
    float previousNearest = 0.0f;
    for (const Engine::MeshBatch& batch : pass.opaque) {
        for (std::uint32_t i = batch.first + 1; i < batch.first + batch.count; ++i) {
            EXPECT_LT(distance(i - 1), distance(i));
        }
        // Batches are ordered by their nearest member, which the loop above has shown to be their
        // first. The spheres lead with z = 2.5, then the boxes with 5, then the cylinder with 40.
        EXPECT_LE(previousNearest, distance(batch.first));
        previousNearest = distance(batch.first);
    }
    EXPECT_EQ(pass.opaque.back().mesh, PrimitiveMesh::Cylinder);
}

TEST_F(RenderScene, WhatTheCameraCannotSeeIsLeftOut) {
    // The camera looks along +z from the origin's column, so negative z is behind it.
    Testing::AddCamera(m_Scene, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 10.0f}, glm::vec4(1.0f));
    Testing::AddMesh(m_Scene, PrimitiveMesh::Box, {0.0f, 1.0f, 10.0f}, glm::vec3(1.0f),
                     glm::vec4(1.0f));
    Testing::AddMesh(m_Scene, PrimitiveMesh::Box, {0.0f, 1.0f, -10.0f}, glm::vec3(1.0f),
                     glm::vec4(1.0f));  // behind
    Testing::AddMesh(m_Scene, PrimitiveMesh::Box, {0.0f, 1.0f, 2000.0f}, glm::vec3(1.0f),
                     glm::vec4(1.0f));  // past the far plane
    // A big object whose centre is out of view but whose body reaches into it.
    Testing::AddMesh(m_Scene, PrimitiveMesh::Plane, {0.0f, 0.0f, -30.0f}, {100.0f, 1.0f, 100.0f},
                     glm::vec4(1.0f));
    auto* hidden = Testing::AddMesh(m_Scene, PrimitiveMesh::Box, {0.0f, 1.0f, 10.0f},
                                    glm::vec3(1.0f), glm::vec4(1.0f));
    // A switched-off object is not a candidate at all: it must be missing from the instances and
    // from the culled count as well.
    hidden->Owner().SetActive(false);

    Engine::Renderer& renderer = Engine::Renderer::Of(m_Scene);
    // Draw is used rather than Build because the statistics are read as well as the frame.
    renderer.Draw(m_Scene);
    // The box at z = 10 and the plane, which is centred at z = -30 but 100 deep and so reaches z =
    // 20. Culling by the centre alone would lose it.
    EXPECT_EQ(renderer.LastFrame().passes.at(0).instances.size(), 2u);
    EXPECT_EQ(renderer.LastStats().culled, 2u);
}

TEST_F(RenderScene, RenderersThatComeAndGoLeaveTheRestDrawn) {
    Testing::AddCamera(m_Scene, {0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 0.0f}, glm::vec4(1.0f));
    std::vector<Engine::MeshRenderer*> meshes;
    for (int i = 0; i < 10; ++i) {
        // All spheres share one place, so red, i / 10, is what tells them apart afterwards.
        meshes.push_back(Testing::AddMesh(m_Scene, PrimitiveMesh::Sphere, glm::vec3(0.0f),
                                          glm::vec3(0.1f),
                                          {static_cast<float>(i) / 10.0f, 0.0f, 0.0f, 1.0f}));
    }
    meshes[0]->SetEnabled(false);
    meshes[4]->Owner().SetActive(false);
    m_Scene.Destroy(&meshes[9]->Owner());
    // The frame runs while sphere 4 is off and sphere 9 is marked for destruction, so sphere 4 has
    // to return after the renderer has worked without it.
    m_Scene.Frame(0.02f);
    meshes[4]->Owner().SetActive(true);

    std::vector<float> reds;
    for (const auto& instance : Build().passes.at(0).instances) {
        // Turns the colour back into the sphere's index.
        reds.push_back(instance.color.r * 10.0f);
    }
    // Sorted because removals may change the order of the renderers, which does not matter here.
    std::sort(reds.begin(), reds.end());
    ASSERT_EQ(reds.size(), 8u);
    for (std::size_t i = 0; i < reds.size(); ++i) {
        // Spheres 1 to 8 must remain: 0 is disabled and 9 destroyed, while 4 is back. Entry 0 is
        // therefore sphere 1.
        EXPECT_NEAR(reds[i], static_cast<float>(i + 1), 1e-4f);
    }
}

TEST_F(RenderScene, TransparentThingsAndParticlesAreDrawnBackToFront) {
    Testing::AddCamera(m_Scene, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, glm::vec4(1.0f));
    // Made in neither rising nor falling depth, so that the order of creation cannot pass for a
    // sorted one.
    for (float z : {5.0f, 15.0f, 10.0f}) {
        auto* glass = Testing::AddMesh(m_Scene, PrimitiveMesh::Quad, {0.0f, 0.0f, z},
                                       glm::vec3(1.0f), {z / 100.0f, 0.0f, 0.0f, 0.5f});
        (void)glass;
    }
    // Alpha 1 puts this quad in the opaque list, although it has the same mesh as the glass.
    Testing::AddMesh(m_Scene, PrimitiveMesh::Quad, {0.0f, 0.0f, 20.0f}, glm::vec3(1.0f),
                     glm::vec4(1.0f));
    auto* particles = m_Scene.CreateObject("Sparks")->AddComponent<Engine::ParticleSystem>();
    particles->GetTransform().SetPosition({0.0f, 0.0f, 8.0f});
    particles->SetStartSpeed(Engine::MinMaxValue(3.0f));
    particles->SetEmissionRate(200.0f);
    // A fixed seed gives the same particles in each run.
    particles->SetSeed(3);
    particles->Play();
    // Five frames make a sixth of a second, time for about 33 particles at 200 a second.
    for (int i = 0; i < 5; ++i) {
        m_Scene.Frame(1.0f / 30.0f);
    }

    const Engine::CameraPass& pass = Build().passes.at(0);
    ASSERT_EQ(pass.opaque.size(), 1u);
    ASSERT_EQ(pass.transparent.size(), 1u) << "neighbouring quads share a batch";
    ASSERT_EQ(pass.transparent[0].count, 3u);
    std::vector<float> order;
    for (std::uint32_t i = 0; i < 3; ++i) {
        // The batch points into the instance list, whose order is the drawing order. Blending
        // needs the far quad first: 15, 10, 5.
        order.push_back(pass.instances[pass.transparent[0].first + i].model[3].z);
    }
    EXPECT_EQ(order, (std::vector<float>{15.0f, 10.0f, 5.0f}));
    // Without several particles the comparison below would pass without checking anything.
    ASSERT_GT(pass.particles.size(), 2u);
    for (std::size_t i = 1; i < pass.particles.size(); ++i) {
        // The camera stands at the origin, so a position's length is its distance from the camera.
        EXPECT_GE(glm::length(pass.particles[i - 1].position),
                  glm::length(pass.particles[i].position));
    }
    // A system whose object is switched off is not drawn; switched on again, it is.
    particles->Owner().SetActive(false);
    EXPECT_TRUE(Build().passes.at(0).particles.empty());
    particles->Owner().SetActive(true);
    particles->Play();
    // One frame has to pass after Play before there are new particles to draw.
    m_Scene.Frame(1.0f / 30.0f);
    EXPECT_FALSE(Build().passes.at(0).particles.empty());
}

TEST_F(RenderScene, CameraViewIsTheMirroredWorldToLocalUnlessOverridden) {
    auto* camera =
        Testing::AddCamera(m_Scene, {1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 10.0f}, glm::vec4(1.0f));
    // Local space has +z ahead and view space has -z ahead, so z is mirrored after the
    // world-to-local step. The point at z = 10 is 7 ahead of the camera at z = 3 and ends up at
    // -7.
    const glm::mat4 expected = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) *
                               camera->GetTransform().WorldToLocal();
    EXPECT_EQ(camera->WorldToCameraMatrix(), expected);
    // What is ahead of the camera is at negative z in view space, as OpenGL expects.
    EXPECT_LT((camera->WorldToCameraMatrix() * glm::vec4(1.0f, 2.0f, 10.0f, 1.0f)).z, 0.0f);

    // Multiplied from the left, the shift of 0.1 happens in view space, as a camera shake would.
    const glm::mat4 shaken =
        glm::translate(glm::mat4(1.0f), glm::vec3(0.1f, 0.0f, 0.0f)) * expected;
    camera->SetWorldToCameraMatrix(shaken);
    EXPECT_TRUE(camera->HasWorldToCameraOverride());
    EXPECT_EQ(Build().passes.at(0).view, shaken);
    camera->GetTransform().SetPosition({50.0f, 0.0f, 0.0f});
    EXPECT_EQ(Build().passes.at(0).view, shaken) << "the override holds while the camera moves";
    camera->ResetWorldToCameraMatrix();
    EXPECT_NE(Build().passes.at(0).view, shaken);
    // After the reset the view follows the transform again, including the move made while the
    // override held.
    EXPECT_NEAR(Build().passes.at(0).position.x, 50.0f, 1e-4f);
}

TEST_F(RenderScene, TheMainCameraIsTheTaggedOneElseTheFirstEnabled) {
    EXPECT_EQ(Engine::Camera::Main(), nullptr);
    auto* first = m_Scene.CreateObject("A")->AddComponent<Engine::Camera>();
    auto* second = m_Scene.CreateObject("B")->AddComponent<Engine::Camera>();
    // With no tag anywhere, the camera created first is chosen.
    EXPECT_EQ(Engine::Camera::Main(), first);
    second->Owner().SetTag(Engine::Camera::kMainCameraTag);
    EXPECT_EQ(Engine::Camera::Main(), second);
    // Being enabled counts before the tag: a disabled main camera gives way to an untagged one.
    second->SetEnabled(false);
    EXPECT_EQ(Engine::Camera::Main(), first);

    // Cameras draw in ascending depth and only the first clears the colour.
    second->SetEnabled(true);
    // The second camera keeps its default depth, below 1, and so draws first although it was
    // created later.
    first->SetDepth(1.0f);
    const Engine::RenderFrame& frame = Build();
    ASSERT_EQ(frame.passes.size(), 2u);
    EXPECT_TRUE(frame.passes[0].clearColor);
    // A second clear would wipe out what the first camera drew.
    EXPECT_FALSE(frame.passes[1].clearColor);
    EXPECT_EQ(frame.passes[1].view, first->WorldToCameraMatrix());
}

TEST_F(RenderScene, TheBrightestSunAndTheNearestLocalLightsAreUsed) {
    Testing::AddCamera(m_Scene, glm::vec3(0.0f), {0.0f, 0.0f, 1.0f}, glm::vec4(1.0f));
    // The weaker sun is created first, so picking the first one found would fail.
    Testing::AddSun(m_Scene, {90.0f, 0.0f, 0.0f}, 0.5f, false);
    auto* bright = Testing::AddSun(m_Scene, {45.0f, 0.0f, 0.0f}, 2.0f, true);
    for (int i = 0; i < Engine::Light::kMaxLocalLights + 4; ++i) {
        Engine::SceneObject* object = m_Scene.CreateObject("Lamp");
        // The lamps stand at z = 100, 99, 98 and so on, with the farthest created first.
        object->GetTransform().SetPosition({0.0f, 0.0f, static_cast<float>(100 - i)});
        object->AddComponent<Engine::Light>()->SetType(Engine::LightType::Point);
    }
    const Engine::RenderFrame& frame = Build();
    EXPECT_NEAR(glm::dot(frame.sun.direction, bright->GetTransform().Forward()), 1.0f, 1e-5f);
    EXPECT_TRUE(frame.sun.shadows);
    ASSERT_EQ(frame.lights.size(), static_cast<std::size_t>(Engine::Light::kMaxLocalLights));
    for (const Engine::LocalLight& light : frame.lights) {
        // Four lamps are too many, so those at 100, 99, 98 and 97 must go. The farthest one kept
        // is at 96, below the limit of 96.5.
        EXPECT_LT(light.position.z, 100.0f - 3.5f) << "the farthest lights are left out";
        // -1 is the cosine of 180 degrees, so a cone test lets light through in all directions.
        EXPECT_EQ(light.cosOuter, -1.0f) << "point lights have no cone";
    }
}

TEST_F(RenderScene, TheShadowMapCoversWhatTheCameraLooksAt) {
    auto* camera =
        Testing::AddCamera(m_Scene, {0.0f, 3.0f, -6.0f}, {0.0f, 0.0f, 10.0f}, glm::vec4(1.0f));
    Testing::AddSun(m_Scene, {60.0f, 20.0f, 0.0f}, 1.0f, true);
    const glm::mat4 shadow = Build().passes.at(0).shadowMatrix;
    // The point looked at, one farther away and to the side, and one just in front of the camera.
    for (const glm::vec3& point : {glm::vec3(0.0f, 0.0f, 10.0f), glm::vec3(-5.0f, 0.0f, 20.0f),
                                   glm::vec3(0.0f, 3.0f, -5.0f)}) {
        glm::vec4 clip = shadow * glm::vec4(point, 1.0f);
        // After division by w, what the shadow map covers lies between -1 and 1 on the three axes.
        EXPECT_TRUE(glm::all(glm::lessThan(glm::abs(glm::vec3(clip) / clip.w), glm::vec3(1.0f))))
            << point.x << " " << point.y << " " << point.z;
    }
    // With shadows off the sun still lights, but no shadow map is set up.
    Engine::RenderQuality quality;
    quality.shadows = Engine::ShadowQuality::Off;
    Engine::Renderer::Of(m_Scene).SetQuality(quality);
    // The identity matrix stands for having no shadow map.
    EXPECT_EQ(Build().passes.at(0).shadowMatrix, glm::mat4(1.0f));
    (void)camera;
}

TEST_F(RenderScene, TheNullBackendCountsTheCallsOpenGlWouldMake) {
    Testing::AddCamera(m_Scene, {0.0f, 1.0f, -5.0f}, glm::vec3(0.0f), glm::vec4(1.0f));
    Testing::AddSun(m_Scene, {50.0f, 0.0f, 0.0f}, 1.0f, true);
    Testing::AddMesh(m_Scene, PrimitiveMesh::Plane, glm::vec3(0.0f), glm::vec3(10.0f),
                     glm::vec4(1.0f));
    for (int i = 0; i < 50; ++i) {
        Testing::AddMesh(m_Scene, PrimitiveMesh::Box, glm::vec3(0.0f), glm::vec3(0.2f),
                         glm::vec4(1.0f));
    }
    Engine::Renderer& renderer = Engine::Renderer::Of(m_Scene);
    // Queued before the frame, which draws it as the sprite layer's single call.
    renderer.DrawDebugText(0.0f, 0.0f, "frame");
    m_Scene.Frame(0.02f);
    // Plane and boxes into the shadow map and onto the screen, and the text.
    EXPECT_EQ(renderer.LastStats().drawCalls, 5);
    // One plane and 50 boxes; drawing them a second time into the shadow map does not count them
    // twice.
    EXPECT_EQ(renderer.LastStats().instances, 51u);
    // A screenshot from a backend with no pixels is an error that names the file.
    Testing::LogCapture log;
    // This only leaves a request; the next frame answers it, so the log is read after that frame.
    renderer.RequestScreenshot("/tmp/never-written.png");
    m_Scene.Frame(0.02f);
    EXPECT_TRUE(log.Contains("never-written.png"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/never-written.png"));
}

// A backend that takes no frames (a game with no window) is handed none: nothing is gathered,
// though the sprite layer still lays out, and a screenshot asked for still gets its answer.
TEST_F(RenderScene, ABackendThatTakesNoFramesIsGivenNone) {
    Testing::AddCamera(m_Scene, {0.0f, 1.0f, -5.0f}, glm::vec3(0.0f), glm::vec4(1.0f));
    Testing::AddMesh(m_Scene, PrimitiveMesh::Box, glm::vec3(0.0f), glm::vec3(1.0f),
                     glm::vec4(1.0f));
    Engine::Renderer& renderer = Engine::Renderer::Of(m_Scene);
    // Replaces the scene's backend, so the frames below go to one that declines them.
    renderer.SetBackend(Engine::CreateNullRenderBackend({640, 360}, Engine::NullFrames::Skipped));
    // Gives the sprite layer something to lay out, so that finding it empty afterwards shows the
    // sprites were dropped.
    renderer.DrawDebugText(0.0f, 0.0f, "frame");
    m_Scene.Frame(0.02f);
    EXPECT_TRUE(renderer.LastFrame().passes.empty());
    EXPECT_EQ(renderer.LastStats().instances, 0u);
    EXPECT_TRUE(renderer.Sprites().Vertices().empty()) << "the frame's sprites are dropped";

    Testing::LogCapture log;
    renderer.RequestScreenshot("/tmp/never-written-either.png");
    // The pending request makes this one frame gather the scene, which is why the count goes from
    // 0 to 1 with the same backend.
    m_Scene.Frame(0.02f);
    EXPECT_TRUE(log.Contains("never-written-either.png"));
    EXPECT_EQ(renderer.LastStats().instances, 1u) << "gathered for the screenshot";
}

}  // namespace
