// The window as the program uses it: opening or refusing, screenshots, F12, and handing the
// scene back when it closes.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <fstream>

#include "engine/platform/DataFolder.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/window/WindowHost.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/TempDir.hpp"

namespace {

// Gives the tests a small window that never shows and may use SDL's offscreen driver, so they can
// run on a machine without a display. The refusal test starts from the same options and turns only
// allowOffscreen off.
Engine::WindowOptions HiddenWindow() {
    Engine::WindowOptions options;
    options.width = 200;
    options.height = 150;
    options.hidden = true;
    options.allowOffscreen = true;
    return options;
}

// Reads the whole file into memory before decoding. A file that can't be opened gives an empty
// buffer, and the decode error is dropped, so callers only compare the result with null.
std::shared_ptr<Engine::Image> ReadPng(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::string error;
    return Engine::Image::Decode(bytes, error);
}

// A red box in front of a camera, in a scene with an input system, played through a host.
class WindowHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Engine::DataFolder::Use(m_Data.Path());
        m_Scene.MakeCurrent();
        m_Scene.AddSystem<Engine::Input>();
        Engine::SceneObject* camera = m_Scene.CreateObject("Camera");
        camera->GetTransform().SetPosition({0.0f, 0.0f, -4.0f});
        // A blue background behind a red box lets the screenshot test tell from single pixels
        // which of the two was drawn.
        camera->AddComponent<Engine::Camera>()->SetClearColor({0.0f, 0.0f, 1.0f, 1.0f});
        m_Box = m_Scene.CreateObject("Box")->AddComponent<Engine::MeshRenderer>();
        m_Box->GetMaterial().SetColor({1.0f, 0.0f, 0.0f, 1.0f});
        // The temporary stream closes at the end of this statement, so the bindings are on disk
        // before Open runs below. Written later, the tap key test could not count on them.
        std::ofstream(m_Data / Engine::InputBindings::kFileName) << R"({"tapKey": "X"})";

        std::string error;
        Engine::RunSettings settings;
        settings.verticalSync = false;
        m_Host = Engine::WindowHost::Open(m_Scene, HiddenWindow(), settings, error);
        if (m_Host == nullptr) {
            // The skip leaves SetUp and the test body does not run, but TearDown still does;
            // resetting the empty host there is harmless.
            GTEST_SKIP() << "no OpenGL window can be opened here: " << error;
        }
    }
    // Closes the host while the scene it draws and the data folder still exist.
    void TearDown() override { m_Host.reset(); }

    Testing::TempDir m_Data;
    Engine::Scene m_Scene;
    Engine::MeshRenderer* m_Box = nullptr;
    std::unique_ptr<Engine::WindowHost> m_Host;
};

TEST_F(WindowHostTest, AScreenshotIsAPngOfTheLastOfTheFrames) {
    Engine::Application application(m_Scene);
    const auto file = m_Data / "shots" / "frame.png";
    // An empty optional means success; otherwise it holds the error text. The call plays the three
    // frames itself, which the frame count below confirms, and nothing here creates the "shots"
    // folder beforehand.
    ASSERT_EQ(m_Host->RenderScreenshot(application, 3, file), std::nullopt);
    EXPECT_EQ(m_Scene.GetTime().FrameCount(), 3u);
    auto image = ReadPng(file);
    ASSERT_NE(image, nullptr);
    // Compared with the drawable size and not with 200 by 150, because a high-density display can
    // give a window more pixels than its nominal size.
    const glm::ivec2 size = m_Host->GetWindow().DrawableSize();
    EXPECT_EQ(image->Width(), size.x);
    EXPECT_EQ(image->Height(), size.y);
    const glm::u8vec4 centre = image->At(size.x / 2, size.y / 2);
    // The box is shaded, so its red is only bounded from below; blue under 30 rules out the
    // background. The corner shows the bare clear colour and can be compared exactly.
    EXPECT_GT(centre.r, 60);
    EXPECT_LT(centre.b, 30);
    const glm::u8vec4 corner = image->At(2, 2);
    EXPECT_EQ(corner, glm::u8vec4(0, 0, 255, 255));

    // A regular file now stands where the next path needs a folder, so the write has to fail, and
    // the message must name the path that was asked for.
    std::ofstream(m_Data / "frame.png") << "a file, not a folder";
    auto error = m_Host->RenderScreenshot(application, 1, m_Data / "frame.png" / "x.png");
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("x.png"), std::string::npos) << *error;
}

TEST_F(WindowHostTest, F12WritesAScreenshotIntoTheDataFolder) {
    Engine::Application application(m_Scene);
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = SDL_SCANCODE_F12;
    // SDL returns 1 when the event was queued, 0 when a filter dropped it and a negative number on
    // error, so anything else would make the rest of the test meaningless.
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    application.RunFrames(2, 1.0f / 30.0f);
    const auto folder = m_Data / "Screenshots";
    ASSERT_TRUE(std::filesystem::exists(folder));
    int pngs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // The conditional applies to the whole && expression: a file adds 1 only if it has the
        // extension and also decodes, so a truncated picture is not counted. Two frames ran, yet
        // one key press must leave one picture.
        pngs += entry.path().extension() == ".png" && ReadPng(entry.path()) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(pngs, 1);
}

TEST_F(WindowHostTest, TheTapKeyFromTheDataFolderDrivesTheInput) {
    EXPECT_EQ(m_Host->GetInput().Bindings().tapKey, "X");
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = SDL_SCANCODE_X;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    m_Scene.Frame(1.0f / 30.0f);
    // The press was X, but the game asks for Space: the bound tap key reaches it under that name.
    EXPECT_TRUE(Engine::Input::GetKeyDown(Engine::Key::Space));
}

TEST_F(WindowHostTest, ClosingTheHostLeavesTheSceneRunningHeadless) {
    // Draws once through OpenGL before closing, so the change of backend is tested on a renderer
    // that has already been used.
    m_Scene.Frame(1.0f / 30.0f);
    EXPECT_EQ(Engine::Renderer::Of(m_Scene).Backend().Name(), "gl");
    m_Host.reset();
    EXPECT_EQ(Engine::Renderer::Of(m_Scene).Backend().Name(), "null");
    m_Scene.Frame(1.0f / 30.0f);
    // The null backend still counts the one box as drawn, so the scene keeps its renderer and its
    // objects after the window has gone.
    EXPECT_EQ(Engine::Renderer::Of(m_Scene).LastStats().instances, 1u);
}

TEST_F(WindowHostTest, TheRunSettingsReachTheRendererWhenTheyChange) {
    Engine::Application application(m_Scene);
    m_Host->Follow(application);
    // Read from the backend actually in use, so the expected quality fits both a machine with a
    // graphics card and one that draws in software.
    const bool software = Engine::Renderer::Of(m_Scene).Backend().SoftwareRasteriser();
    for (int shadows : {0, 1, 2}) {
        Engine::RunSettings settings;
        settings.verticalSync = false;
        settings.antiAliasing = 4;
        settings.shadowQuality = shadows;
        // The new quality is checked before the next frame, so Follow must pass the change on
        // within this call. The frame after it then draws with that quality.
        application.SetRunSettings(settings);
        EXPECT_EQ(Engine::Renderer::Of(m_Scene).Quality(),
                  Engine::WindowHost::QualityFor(settings, software));
        m_Scene.Frame(1.0f / 30.0f);
    }
    // No new settings are sent here: the host must apply the choice to the last ones it got,
    // anti-aliasing 4 and shadow quality 2. Full makes the result the same with a software
    // rasteriser too.
    m_Host->SetQualityChoice(Engine::WindowHost::QualityChoice::Full);
    EXPECT_EQ(Engine::Renderer::Of(m_Scene).Quality().antiAliasing, 4);
    EXPECT_EQ(Engine::Renderer::Of(m_Scene).Quality().shadows, Engine::ShadowQuality::Soft);
}

TEST(WindowQuality, ASoftwareRasteriserGetsTheCheapPictureUnlessTheFullOneIsAskedFor) {
    using Choice = Engine::WindowHost::QualityChoice;
    Engine::RunSettings soft;
    soft.antiAliasing = 4;
    soft.shadowQuality = 2;
    Engine::RunSettings none = soft;
    none.shadowQuality = 0;
    // The first three fields go into QualityFor, the others are what must come out of it.
    struct Case {
        Engine::RunSettings settings;
        bool software;
        Choice choice;
        int antiAliasing;
        Engine::ShadowQuality shadows;
        int shadowMapSize;
        bool perVertexLighting;
    };
    // The same settings give 4 samples, soft shadows and a 2048 map on hardware, but 0, no shadows
    // and 1024 in software. Full and Cheap override that detection either way. The last row shows
    // that the map size follows the cheap or full picture and not the shadow setting: shadows are
    // off, yet it stays 2048.
    const Case cases[] = {
        {soft, false, Choice::Auto, 4, Engine::ShadowQuality::Soft, 2048, false},
        {soft, true, Choice::Auto, 0, Engine::ShadowQuality::Off, 1024, true},
        {soft, true, Choice::Full, 4, Engine::ShadowQuality::Soft, 2048, false},
        {soft, false, Choice::Cheap, 0, Engine::ShadowQuality::Off, 1024, true},
        {none, true, Choice::Auto, 0, Engine::ShadowQuality::Off, 1024, true},
        {none, false, Choice::Auto, 4, Engine::ShadowQuality::Off, 2048, false},
    };
    for (const Case& c : cases) {
        const Engine::RenderQuality quality =
            Engine::WindowHost::QualityFor(c.settings, c.software, c.choice);
        EXPECT_EQ(quality.antiAliasing, c.antiAliasing);
        EXPECT_EQ(quality.shadows, c.shadows);
        EXPECT_EQ(quality.shadowMapSize, c.shadowMapSize);
        EXPECT_EQ(quality.perVertexLighting, c.perVertexLighting);
        EXPECT_EQ(quality.meshDetail,
                  c.perVertexLighting ? Engine::MeshDetail::Coarse : Engine::MeshDetail::Full);
        // Even the cheap picture is drawn at full resolution; it saves on the other values only.
        EXPECT_EQ(quality.renderScale, 1.0f);
    }
}

TEST(WindowWithoutDisplay, OpeningIsRefusedWithAReasonUnlessOffscreenIsAllowed) {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        GTEST_SKIP() << "a window opened earlier in this process keeps its video driver; CTest "
                        "runs this test in a process of its own";
    }
    // SDL's offscreen driver stands for a machine without a display.
    const char* previous = std::getenv("SDL_VIDEODRIVER");
    // Copied because setenv may invalidate the text getenv returned. Afterwards the old pointer
    // serves only to tell whether the variable was set.
    std::string saved = previous != nullptr ? previous : "";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string reason;
    // From here to the restore below only non-fatal checks are used; a failing ASSERT would return
    // early and leave the changed variable to later tests in the process.
    EXPECT_FALSE(Engine::WindowHost::DisplayAvailable(&reason));
    EXPECT_NE(reason.find("offscreen"), std::string::npos) << reason;
    Engine::Scene scene;
    std::string error;
    Engine::WindowOptions options = HiddenWindow();
    options.allowOffscreen = false;
    EXPECT_EQ(Engine::WindowHost::Open(scene, options, {}, error), nullptr);
    EXPECT_NE(error.find("no display"), std::string::npos) << error;
    EXPECT_EQ(Engine::Renderer::Of(scene).Backend().Name(), "null") << "the scene is untouched";
    // Tests the pointer and not the saved text, since a variable that was set but empty must come
    // back as empty, not be removed.
    if (previous != nullptr) {
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    } else {
        unsetenv("SDL_VIDEODRIVER");
    }
}

}  // namespace
