// The OpenGL renderer drawing real frames (Mesa's llvmpipe under Xvfb in CI): checks of
// pixels, not of whole images.

#include <gtest/gtest.h>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtx/string_cast.hpp>

#include <map>

#include "engine/particles/ParticleSystem.hpp"
#include "engine/render/RenderSettings.hpp"
#include "tests/engine/render/GlTestWindow.hpp"
#include "tests/engine/render/TestScenes.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using Engine::PrimitiveMesh;

const glm::vec4 kSky{0.5f, 0.7f, 0.9f, 1.0f};
const glm::vec4 kRed{0.9f, 0.05f, 0.05f, 1.0f};

glm::ivec3 Rgb(const Engine::Image& image, int x, int y) {
    return glm::ivec3(glm::u8vec3(image.At(x, y)));
}

bool Near(const glm::ivec3& a, const glm::vec4& expected, int tolerance = 6) {
    glm::ivec3 b(glm::vec3(expected) * 255.0f + 0.5f);
    return glm::all(glm::lessThanEqual(glm::abs(a - b), glm::ivec3(tolerance)));
}

bool Reddish(const glm::ivec3& c) {
    return c.r > 80 && c.r > 3 * c.g && c.r > 3 * c.b;
}

// Pixels of the image for which the test holds.
template <class Test>
int CountPixels(const Engine::Image& image, Test test) {
    int count = 0;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            count += test(Rgb(image, x, y)) ? 1 : 0;
        }
    }
    return count;
}

// A road-like ground, a red box at the origin, the sun and a camera behind and above.
class RenderPixelsTest : public Testing::GlTest {
  protected:
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        Engine::Scene& scene = GetScene();
        Testing::AddCamera(scene, {0.0f, 2.0f, -5.0f}, {0.0f, 0.5f, 0.0f}, kSky);
        m_Sun = Testing::AddSun(scene, {50.0f, 30.0f, 0.0f}, 1.0f, true);
        Testing::AddMesh(scene, PrimitiveMesh::Plane, {0.0f, 0.0f, 0.0f}, {20.0f, 1.0f, 40.0f},
                         {0.5f, 0.5f, 0.5f, 1.0f});
        m_Box =
            Testing::AddMesh(scene, PrimitiveMesh::Box, {0.0f, 0.5f, 0.0f}, glm::vec3(1.0f), kRed);
    }

    void SetShadows(Engine::ShadowQuality shadows) {
        Engine::RenderQuality quality = GetRenderer().Quality();
        quality.shadows = shadows;
        GetRenderer().SetQuality(quality);
    }

    void SetPerVertexLighting(bool perVertex) {
        Engine::RenderQuality quality = GetRenderer().Quality();
        quality.perVertexLighting = perVertex;
        GetRenderer().SetQuality(quality);
    }

    Engine::Light* m_Sun = nullptr;
    Engine::MeshRenderer* m_Box = nullptr;
};

// Pixels where the two images differ by more than `tolerance` in some channel.
int DifferentPixels(const Engine::Image& a, const Engine::Image& b, int tolerance) {
    int different = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            const glm::ivec3 d = glm::abs(Rgb(a, x, y) - Rgb(b, x, y));
            different += glm::any(glm::greaterThan(d, glm::ivec3(tolerance))) ? 1 : 0;
        }
    }
    return different;
}

TEST_F(RenderPixelsTest, SkyAboveTheGroundAndTheRedBoxAtTheCentre) {
    auto image = Frame();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), kWidth);
    EXPECT_EQ(image->Height(), kHeight);
    EXPECT_TRUE(Near(Rgb(*image, kWidth / 2, 3), kSky))
        << glm::to_string(Rgb(*image, kWidth / 2, 3));
    EXPECT_TRUE(Reddish(Rgb(*image, kWidth / 2, kHeight / 2)));
    // The ground fills the bottom and is grey, lit by sun and ambient light.
    glm::ivec3 ground = Rgb(*image, 10, kHeight - 5);
    EXPECT_NEAR(ground.r, ground.b, 12);
    EXPECT_GT(ground.r, 60);
    // The lit top and the front face in shade differ: the normals and the sun work.
    EXPECT_NE(Rgb(*image, kWidth / 2, kHeight / 2 - 30), Rgb(*image, kWidth / 2, kHeight / 2 + 20));
}

TEST_F(RenderPixelsTest, FramesDifferWhileTheBoxMoves) {
    auto before = Frame();
    m_Box->GetTransform().SetLocalPosition({1.2f, 0.5f, 0.0f});
    auto after = Frame();
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_NE(before->Pixels().size(), 0u);
    EXPECT_FALSE(
        std::equal(before->Pixels().begin(), before->Pixels().end(), after->Pixels().begin()));
    EXPECT_GT(CountPixels(*after, Reddish), 200);
    // The box left the centre to the right (+x is right on screen).
    int rightHalf = 0;
    for (int x = kWidth / 2; x < kWidth; ++x) {
        rightHalf += Reddish(Rgb(*after, x, kHeight / 2)) ? 1 : 0;
    }
    EXPECT_GT(rightHalf, 20);
}

TEST_F(RenderPixelsTest, TheSunCastsAShadowOnlyWhenShadowsAreOn) {
    // The very first frame has its shadow too, and so does one after text was drawn.
    GetRenderer().DrawDebugText(0.0f, 0.0f, " ");
    auto first = Frame();
    auto shadowed = Frame();
    SetShadows(Engine::ShadowQuality::Off);
    auto plain = Frame();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(plain, nullptr);
    auto darkerPixels = [&](const Engine::Image& image) {
        int darker = 0;
        for (int y = kHeight / 4; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                glm::ivec3 a = Rgb(*plain, x, y);
                glm::ivec3 b = Rgb(image, x, y);
                darker += (a.r + a.g + a.b) - (b.r + b.g + b.b) > 60 ? 1 : 0;
            }
        }
        return darker;
    };
    EXPECT_GT(darkerPixels(*first), 120);
    EXPECT_GT(darkerPixels(*shadowed), 120);
    // Hard shadows darken the same ground.
    SetShadows(Engine::ShadowQuality::Hard);
    EXPECT_GT(darkerPixels(*Frame()), 120);
    // A light that may not cast shadows casts none.
    SetShadows(Engine::ShadowQuality::Soft);
    m_Sun->SetShadows(false);
    auto unlit = Frame();
    EXPECT_EQ(darkerPixels(*unlit), 0);
}

TEST_F(RenderPixelsTest, AMissingTextureDrawsAMagentaChecker) {
    Testing::LogCapture log;
    m_Box->GetMaterial().SetTexturePath("Img/NoSuchTexture");
    m_Box->GetMaterial().SetColor({1.0f, 1.0f, 1.0f, 1.0f});
    auto image = Frame();
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(log.Contains("Img/NoSuchTexture"));
    auto magenta = [](const glm::ivec3& c) { return c.r > 100 && c.b > 100 && c.g < c.r / 3; };
    EXPECT_GT(CountPixels(*image, magenta), 100);
}

TEST_F(RenderPixelsTest, TransparentSurfacesBlendWithWhatIsBehind) {
    m_Box->GetMaterial().SetFloat(Engine::Material::kAlpha, 0.5f);
    m_Box->GetMaterial().SetColor({0.0f, 0.0f, 1.0f, 1.0f});
    Testing::AddMesh(GetScene(), PrimitiveMesh::Box, {0.0f, 0.5f, 3.0f}, {2.0f, 4.0f, 0.5f}, kRed);
    auto image = Frame();
    ASSERT_NE(image, nullptr);
    glm::ivec3 centre = Rgb(*image, kWidth / 2, kHeight / 2);
    EXPECT_GT(centre.r, 40) << "the red wall behind shows through";
    EXPECT_GT(centre.b, 40) << "the blue box in front tints it";
}

TEST_F(RenderPixelsTest, FogTurnsDistantGroundToTheFogColour) {
    auto* settings = GetScene().CreateObject("Settings")->AddComponent<Engine::RenderSettings>();
    settings->SetFog(true);
    settings->SetFogColor({0.0f, 1.0f, 0.0f, 1.0f});
    settings->SetFogRange(0.0f, 6.0f);
    auto image = Frame();
    ASSERT_NE(image, nullptr);
    // The far ground, just under the horizon, is all fog.
    glm::ivec3 far = Rgb(*image, 10, kHeight / 2 - 25);
    EXPECT_TRUE(Near(far, {0.0f, 1.0f, 0.0f, 1.0f}, 20)) << glm::to_string(far);
}

TEST_F(RenderPixelsTest, LightingPerVertexDrawsFlatFacesAsLightingPerPixelDoes) {
    // A far wall for the fog to cover (all of it beyond the fog's end).
    Testing::AddMesh(GetScene(), PrimitiveMesh::Box, {0.0f, 1.0f, 30.0f}, {40.0f, 6.0f, 1.0f},
                     {0.9f, 0.9f, 0.2f, 1.0f});
    auto* settings = GetScene().CreateObject("Settings")->AddComponent<Engine::RenderSettings>();
    settings->SetFog(true);
    settings->SetFogColor({0.0f, 1.0f, 0.0f, 1.0f});
    settings->SetFogRange(26.0f, 30.0f);
    for (auto shadows : {Engine::ShadowQuality::Off, Engine::ShadowQuality::Hard}) {
        SCOPED_TRACE(static_cast<int>(shadows));
        SetShadows(shadows);
        SetPerVertexLighting(false);
        auto perPixel = Frame();
        SetPerVertexLighting(true);
        auto perVertex = Frame();
        ASSERT_NE(perPixel, nullptr);
        ASSERT_NE(perVertex, nullptr);
        // The sun, the ambient light and the shadow: the same on the ground, the box and the
        // wall, up to rounding.
        EXPECT_LT(DifferentPixels(*perPixel, *perVertex, 3), kWidth * kHeight / 200);
        EXPECT_TRUE(Reddish(Rgb(*perVertex, kWidth / 2, kHeight / 2)));
        EXPECT_NE(Rgb(*perVertex, kWidth / 2, kHeight / 2 - 30),
                  Rgb(*perVertex, kWidth / 2, kHeight / 2 + 20));
    }
    // The wall is all fog.
    settings->SetFogRange(0.0f, 6.0f);
    auto fogged = Frame();
    ASSERT_NE(fogged, nullptr);
    int green = CountPixels(*fogged, [](const glm::ivec3& c) {
        return Near(c, {0.0f, 1.0f, 0.0f, 1.0f}, 3);
    });
    EXPECT_GT(green, kWidth * 4);
}

TEST_F(RenderPixelsTest, ASpotLightBrightensTheGroundInItsCone) {
    m_Sun->SetIntensity(0.0f);
    auto* settings = GetScene().CreateObject("Settings")->AddComponent<Engine::RenderSettings>();
    settings->SetAmbientColor({0.05f, 0.05f, 0.05f, 1.0f});
    Engine::SceneObject* lamp = GetScene().CreateObject("Lamp");
    lamp->GetTransform().SetPosition({-2.0f, 3.0f, 0.0f});
    lamp->GetTransform().SetEulerAngles({90.0f, 0.0f, 0.0f});
    auto* spot = lamp->AddComponent<Engine::Light>();
    spot->SetType(Engine::LightType::Spot);
    spot->SetRange(8.0f);
    spot->SetSpotAngle(40.0f);
    spot->SetIntensity(2.0f);
    // Lit per vertex, local lights stay per pixel: the ground's corners lie outside the cone.
    for (const bool perVertex : {false, true}) {
        SCOPED_TRACE(perVertex);
        SetPerVertexLighting(perVertex);
        auto image = Frame();
        ASSERT_NE(image, nullptr);
        auto bright = [](const glm::ivec3& c) { return c.r + c.g + c.b > 240; };
        int leftBright = 0;
        int rightBright = 0;
        for (int y = kHeight / 2; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                (x < kWidth / 2 ? leftBright : rightBright) += bright(Rgb(*image, x, y)) ? 1 : 0;
            }
        }
        EXPECT_GT(leftBright, 200);
        EXPECT_LT(rightBright, leftBright / 4);
    }
}

TEST_F(RenderPixelsTest, ParticlesShowAsBillboardsInTheirColour) {
    Engine::SceneObject* emitter = GetScene().CreateObject("Flame");
    emitter->GetTransform().SetPosition({-1.5f, 1.0f, -1.0f});
    auto* particles = emitter->AddComponent<Engine::ParticleSystem>();
    particles->SetStartColor(glm::vec4(0.0f, 1.0f, 0.0f, 1.0f));
    particles->SetStartSpeed(Engine::MinMaxValue(0.2f));
    particles->SetStartSize(Engine::MinMaxValue(0.4f));
    particles->SetStartLifetime(Engine::MinMaxValue(5.0f));
    particles->SetEmissionRate(60.0f);
    particles->SetSeed(7);
    particles->Play();
    for (int i = 0; i < 10; ++i) {
        GetScene().Frame(1.0f / 30.0f);
    }
    auto image = Frame();
    ASSERT_NE(image, nullptr);
    EXPECT_GT(GetRenderer().LastStats().particles, 5u);
    auto green = [](const glm::ivec3& c) { return c.g > 150 && c.r < 90 && c.b < 140; };
    EXPECT_GT(CountPixels(*image, green), 30);
}

TEST_F(RenderPixelsTest, AdditiveParticlesAddTheirLightToWhatLiesBehind) {
    Engine::SceneObject* emitter = GetScene().CreateObject("Sparks");
    emitter->GetTransform().SetPosition({0.0f, 0.6f, -0.8f});
    auto* particles = emitter->AddComponent<Engine::ParticleSystem>();
    particles->SetStartColor(glm::vec4(0.0f, 0.8f, 0.0f, 1.0f));
    particles->SetStartSpeed(Engine::MinMaxValue(0.0f));
    particles->SetStartSize(Engine::MinMaxValue(0.5f));
    particles->SetStartLifetime(Engine::MinMaxValue(30.0f));
    particles->SetEmissionRate(60.0f);
    particles->SetSeed(3);
    particles->Play();
    for (int i = 0; i < 10; ++i) {
        GetScene().Frame(1.0f / 30.0f);
    }
    // Green over the red box: covering it stays green, adding to it turns it yellow.
    auto yellow = [](const glm::ivec3& c) { return c.r > 150 && c.g > 150 && c.b < 100; };
    auto green = [](const glm::ivec3& c) { return c.g > 150 && c.r < 90; };
    for (const bool additive : {false, true}) {
        SCOPED_TRACE(additive);
        particles->SetAdditive(additive);
        auto image = Frame();
        ASSERT_NE(image, nullptr);
        EXPECT_GT(GetRenderer().LastStats().particles, 5u);
        EXPECT_EQ(CountPixels(*image, yellow) > 30, additive);
        if (!additive) {
            EXPECT_GT(CountPixels(*image, green), 30);
        }
    }
}

TEST_F(RenderPixelsTest, DebugTextIsDrawnOverTheScene) {
    auto without = Frame();
    GetRenderer().DrawDebugText(8.0f, 8.0f, "Distance 123 m");
    auto with = Frame();
    ASSERT_NE(with, nullptr);
    auto white = [](const glm::ivec3& c) { return c.r > 220 && c.g > 220 && c.b > 220; };
    int inText = 0;
    for (int y = 8; y < 8 + 20; ++y) {
        for (int x = 8; x < 160; ++x) {
            inText += white(Rgb(*with, x, y)) ? 1 : 0;
        }
    }
    EXPECT_GT(inText, 40);
    EXPECT_EQ(CountPixels(*without, white), 0);
    // Queued text lasts one frame.
    auto after = Frame();
    EXPECT_EQ(CountPixels(*after, white), 0);
}

TEST_F(RenderPixelsTest, InstancedBoxesCostOneDrawCallPerMeshAndTexture) {
    for (int i = 0; i < 2000; ++i) {
        Testing::AddMesh(GetScene(), PrimitiveMesh::Box,
                         {static_cast<float>(i % 40) - 20.0f, 0.2f, static_cast<float>(i / 40)},
                         glm::vec3(0.3f), {0.1f, 0.2f, 0.9f, 1.0f});
    }
    SetShadows(Engine::ShadowQuality::Off);
    auto image = Frame();
    ASSERT_NE(image, nullptr);
    // Ground, the red box and the 2000 blue boxes: planes in one call, boxes in another.
    EXPECT_EQ(GetRenderer().LastStats().drawCalls, 2);
    auto blue = [](const glm::ivec3& c) { return c.b > 2 * c.r && c.b > 60; };
    EXPECT_GT(CountPixels(*image, blue), 500);
}

// The same shader bodies built as GLSL ES 3.00 (what a browser build uses); desktop Mesa
// accepts ES shaders through its ES 3 compatibility.
TEST_F(RenderPixelsTest, TheShadersAlsoBuildAsGlslEs) {
    std::string error;
    Engine::GlRenderOptions options;
    options.dialect = Engine::ShaderDialect::GlslEs300;
    auto backend = Engine::CreateGlRenderBackend(*s_Window, error, options);
    if (backend == nullptr && error.find("version") != std::string::npos) {
        GTEST_SKIP() << "this driver takes no GLSL ES shaders: " << error;
    }
    ASSERT_NE(backend, nullptr) << error;
    GetRenderer().SetBackend(std::move(backend));
    // Every form of the mesh shader: each shadow quality, without and with a local light, lit
    // per pixel and per vertex.
    Testing::LogCapture log;
    for (bool localLight : {false, true}) {
        if (localLight) {
            Engine::SceneObject* lamp = GetScene().CreateObject("Lamp");
            lamp->GetTransform().SetPosition({0.0f, 2.0f, -1.0f});
            auto* light = lamp->AddComponent<Engine::Light>();
            light->SetType(Engine::LightType::Point);
            light->SetColor({0.0f, 0.0f, 1.0f, 1.0f});
        }
        for (const bool perVertex : {false, true}) {
            SetPerVertexLighting(perVertex);
            for (auto shadows : {Engine::ShadowQuality::Off, Engine::ShadowQuality::Hard,
                                 Engine::ShadowQuality::Soft}) {
                SetShadows(shadows);
                auto image = Frame();
                ASSERT_NE(image, nullptr);
                EXPECT_TRUE(Near(Rgb(*image, kWidth / 2, 3), kSky));
                EXPECT_TRUE(Reddish(Rgb(*image, kWidth / 2, kHeight / 2)) || localLight);
            }
        }
    }
    EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
}

// Whether a pixel is neither the box's colour nor the ground's nor the sky's, as along the
// box's edges when they are anti-aliased.
int BlendedEdgePixels(const Engine::Image& image, const Engine::Image& reference) {
    int blended = 0;
    for (int y = 1; y < image.Height() - 1; ++y) {
        for (int x = 1; x < image.Width() - 1; ++x) {
            // Only where the un-smoothed picture has an edge.
            if (Reddish(Rgb(reference, x, y)) == Reddish(Rgb(reference, x - 1, y))) {
                continue;
            }
            const glm::ivec3 c = Rgb(image, x, y);
            const glm::ivec3 left = Rgb(image, x - 1, y);
            const glm::ivec3 right = Rgb(image, x + 1, y);
            blended += c != left && c != right ? 1 : 0;
        }
    }
    return blended;
}

TEST_F(RenderPixelsTest, AntiAliasingAndRenderScaleKeepThePictureAndTheTextSharp) {
    auto WhiteTextPixels = [](const Engine::Image& image) {
        int white = 0;
        for (int y = kHeight - 24; y < kHeight; ++y) {
            for (int x = 0; x < 100; ++x) {
                white += Rgb(image, x, y) == glm::ivec3(255) ? 1 : 0;
            }
        }
        return white;
    };
    SetShadows(Engine::ShadowQuality::Off);
    GetRenderer().DrawDebugText(4.0f, kHeight - 24.0f, "Distance");
    auto plain = Frame();
    ASSERT_NE(plain, nullptr);
    const int plainWhite = WhiteTextPixels(*plain);
    EXPECT_GT(plainWhite, 10);
    struct Case {
        int antiAliasing;
        float renderScale;
    };
    for (const Case& c : {Case{4, 1.0f}, Case{0, 0.5f}, Case{4, 0.5f}, Case{0, 1.0f}}) {
        SCOPED_TRACE(testing::Message() << c.antiAliasing << "x, scale " << c.renderScale);
        Engine::RenderQuality quality = GetRenderer().Quality();
        quality.antiAliasing = c.antiAliasing;
        quality.renderScale = c.renderScale;
        GetRenderer().SetQuality(quality);
        GetRenderer().DrawDebugText(4.0f, kHeight - 24.0f, "Distance");
        auto image = Frame();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Width(), kWidth);
        EXPECT_TRUE(Near(Rgb(*image, kWidth / 2, 3), kSky));
        EXPECT_TRUE(Reddish(Rgb(*image, kWidth / 2, kHeight / 2)));
        const int red = CountPixels(*image, Reddish);
        const int plainRed = CountPixels(*plain, Reddish);
        EXPECT_NEAR(red, plainRed, plainRed / 8);
        // Text is drawn at the surface's own size: the same white pixels, whatever the scale.
        EXPECT_EQ(WhiteTextPixels(*image), plainWhite);
        if (c.antiAliasing > 0 && c.renderScale == 1.0f) {
            EXPECT_GT(BlendedEdgePixels(*image, *plain), 10);
        }
        if (c.antiAliasing == 0 && c.renderScale == 1.0f) {
            EXPECT_EQ(BlendedEdgePixels(*image, *plain), 0);
        }
    }
}

TEST_F(RenderPixelsTest, SoftShadowsHaveAPenumbraAndHardOnesNone) {
    auto shades = [&](Engine::ShadowQuality shadows) {
        SetShadows(shadows);
        auto image = Frame();
        // The ground's shades right of the box, where its shadow falls.
        std::map<int, int> counts;
        for (int y = kHeight / 2; y < kHeight * 2 / 3; ++y) {
            for (int x = kWidth / 2; x < kWidth * 3 / 4; ++x) {
                const glm::ivec3 c = Rgb(*image, x, y);
                if (!Reddish(c)) {
                    ++counts[c.r + c.g + c.b];
                }
            }
        }
        return counts.size();
    };
    const std::size_t hard = shades(Engine::ShadowQuality::Hard);
    const std::size_t soft = shades(Engine::ShadowQuality::Soft);
    // Hard: lit ground and shadowed ground; soft: the shades between them as well.
    EXPECT_LE(hard, 3u);
    EXPECT_GE(soft, hard + 3);
}

}  // namespace
