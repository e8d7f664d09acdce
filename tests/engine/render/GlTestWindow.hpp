#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/render/Image.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/gl/GlRenderBackend.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/window/Window.hpp"

namespace Testing {

// One hidden OpenGL window shared by a test suite, and a fresh scene drawn into it by the
// OpenGL backend for each test. Without a display or OpenGL 3.3 the tests skip, naming why.
class GlTest : public ::testing::Test {
  protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    static void SetUpTestSuite() {
        Engine::WindowOptions options;
        options.width = kWidth;
        options.height = kHeight;
        options.hidden = true;
        options.verticalSync = false;
        // Tests run under Xvfb in CI; SDL's offscreen driver serves a developer without one.
        options.allowOffscreen = true;
        s_Window = Engine::Window::Open(options, s_Error);
    }
    static void TearDownTestSuite() { s_Window.reset(); }

    void SetUp() override {
        if (s_Window == nullptr) {
            GTEST_SKIP() << "no OpenGL window can be opened here: " << s_Error;
        }
        // The window has an OpenGL 3.3 context, so a backend that fails now (a shader that
        // does not build) is a fault, not a missing platform.
        std::string error;
        auto backend = Engine::CreateGlRenderBackend(*s_Window, error);
        ASSERT_NE(backend, nullptr) << error;
        m_Scene = std::make_unique<Engine::Scene>();
        m_Scene->MakeCurrent();
        Engine::Renderer::Of(*m_Scene).SetBackend(std::move(backend));
    }
    void TearDown() override {
        // The backend's GL objects go while the context is still there.
        m_Scene.reset();
    }

    Engine::Scene& GetScene() { return *m_Scene; }
    Engine::Renderer& GetRenderer() { return Engine::Renderer::Of(*m_Scene); }

    // Run one frame of the scene and return what it drew.
    std::shared_ptr<Engine::Image> Frame(float seconds = 1.0f / 30.0f) {
        GetRenderer().CaptureNextFrame();
        m_Scene->Frame(seconds);
        return GetRenderer().TakeCapture();
    }

    static inline std::unique_ptr<Engine::Window> s_Window;
    static inline std::string s_Error;

  private:
    std::unique_ptr<Engine::Scene> m_Scene;
};

}  // namespace Testing
