/*
 * Checks that tweens on lights and materials move with the right clock, start from the value in
 * effect, and end with the component they belong to. A shared fixture builds the objects, steps
 * the scene in equal frames, and the tests read the light or material back afterwards. Linear
 * easing makes the value halfway through a tween the plain midpoint of its two ends.
 */
#include <gtest/gtest.h>

#include "engine/render/RenderTweens.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/tween/Tweens.hpp"

namespace {

using Engine::Ease;
using Engine::TweenUpdate;

// An eighth of a second is exact in binary, so frame times add up without rounding: 8 frames are
// exactly 1 s.
constexpr float kStep = 0.125f;

// A component that keeps a material of its own, as a button keeps its shine.
class ShineButton : public Engine::Component {
  public:
    Engine::Material shine;
};

class RenderTweensTest : public ::testing::Test {
  protected:
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            scene.Frame(kStep);
        }
    }
    template <class T>
    T* Add(const char* name) {
        return scene.CreateObject(name)->AddComponent<T>();
    }

    Engine::Scene scene;
};

TEST_F(RenderTweensTest, LightTweensFollowTheirClockWhileTheGameIsStopped) {
    auto* sun = Add<Engine::Light>("Sun");
    auto* lamp = Add<Engine::Light>("Lamp");
    Engine::LightIntensity(*sun, 3.0f, 1.0f).SetEase(Ease::Linear);
    Engine::LightIntensity(*lamp, 3.0f, 1.0f).SetEase(Ease::Linear).SetUpdate(TweenUpdate::Real);
    Engine::LightColor(*lamp, {0.0f, 0.5f, 1.0f, 1.0f}, 1.0f)
        .SetEase(Ease::Linear)
        .SetUpdate(TweenUpdate::Real);
    scene.GetTime().SetTimeScale(0.0f);
    // Four frames are 0.5 s of real time, half of the tween: intensity 1 to 3 stands at 2, green 1
    // to 0.5 at 0.75.
    Run(4);
    EXPECT_EQ(sun->Intensity(), 1.0f);
    EXPECT_FLOAT_EQ(lamp->Intensity(), 2.0f);
    EXPECT_EQ(lamp->Color(), glm::vec4(0.5f, 0.75f, 1.0f, 1.0f));
    Run(4);
    EXPECT_EQ(sun->Intensity(), 1.0f);
    EXPECT_EQ(lamp->Intensity(), 3.0f);

    // The stopped second did not count for the sun, which still needs its full 8 frames.
    scene.GetTime().SetTimeScale(1.0f);
    Run(8);
    EXPECT_EQ(sun->Intensity(), 3.0f);
}

TEST_F(RenderTweensTest, MaterialTweensStartFromTheValueTheRendererDraws) {
    // Neither value was ever set: the fade starts from opaque and the glow from black.
    auto* fader = Add<Engine::MeshRenderer>("Fader");
    const Engine::Material& material = fader->GetMaterial();
    Engine::MaterialFloat(*fader, "_Alpha", 0.0f, 0.5f).SetEase(Ease::Linear);
    Engine::MaterialColor(*fader, "_EmissionColor", {1.0f, 0.5f, 0.0f, 1.0f}, 0.5f)
        .SetEase(Ease::Linear);
    // 0.25 s of 0.5 s: alpha goes from 1 to 0.5.
    Run(2);
    EXPECT_FLOAT_EQ(material.GetFloat("_Alpha"), 0.5f);
    EXPECT_TRUE(material.IsTransparent());
    EXPECT_EQ(material.Emission(), glm::vec4(0.5f, 0.25f, 0.0f, 1.0f));
    Run(2);
    EXPECT_EQ(material.GetFloat("_Alpha"), 0.0f);
    EXPECT_EQ(material.Emission(), glm::vec4(1.0f, 0.5f, 0.0f, 1.0f));
}

TEST_F(RenderTweensTest, AMaterialTweenEndsWithTheComponentThatHoldsTheMaterial) {
    auto* button = Add<ShineButton>("Button");
    const Engine::Material& shine = button->shine;
    auto* fader = Add<Engine::MeshRenderer>("Fader");
    Engine::MaterialFloat(*button, button->shine, "_WaveSlider", 1.0f, 1.0f).SetEase(Ease::Linear);
    Engine::MaterialFloat(*fader, "_Alpha", 0.0f, 1.0f);
    Run(4);
    EXPECT_FLOAT_EQ(shine.GetFloat("_WaveSlider"), 0.5f);

    Engine::Tweens& tweens = Engine::Tweens::Of(scene);
    EXPECT_TRUE(tweens.IsTweening(*fader));
    // Kill answers with the number of tweens it ended, here the one bound to the button.
    EXPECT_EQ(tweens.Kill(*button), 1);
    scene.Destroy(fader);
    Run(8);
    EXPECT_FLOAT_EQ(shine.GetFloat("_WaveSlider"), 0.5f);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

}  // namespace
