// Animation clips drive UI rectangles, materials and lights through the property groups the UI
// and the renderer register.

#include <gtest/gtest.h>

#include "engine/animation/Animator.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/RenderAnimation.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/UiComponents.hpp"
#include "engine/ui/UiRect.hpp"
#include "tests/engine/animation/AnimationContent.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using nlohmann::json;

// An eighth is exact in binary, so eight steps add up to exactly one second and the sampled values
// carry no drift from the clock.
constexpr float kStep = 0.125f;

class UiAnimationTest : public Testing::AnimationContent {
  protected:
    // The member initialisers have run by now, so panel and fader are valid. The property groups
    // are registered before a test plays a clip that names them. The starting y of 12 and the
    // white colour are what the tests compare untouched channels against.
    UiAnimationTest() {
        Engine::RegisterUiComponents();
        Engine::RegisterRenderAnimationProperties();
        panel->SetAnchoredPosition({0.0f, 12.0f});
        fader->GetMaterial().SetColor({1.0f, 1.0f, 1.0f, 1.0f});
    }
    // Play a one-state controller whose clip has these curves. Clips and controllers are loaded
    // once per path, so each clip needs a name of its own.
    void Play(const std::string& name, const json& curves) {
        // The controller's path is derived from the clip's, so one unique name keeps both files
        // apart from those of earlier calls.
        const std::string clip = "Animations/" + name;
        const std::string controller = clip + "Controller";
        Write(clip, {{"curves", curves}});
        Write(controller, {{"states", {{{"name", "Show"}, {"clip", clip}}}}});
        // Each call adds another Animator to menu, so a test that plays twice has to destroy the
        // previous one first.
        EXPECT_TRUE(menu->AddComponent<Engine::Animator>()->SetController(controller));
        Run(1, kStep);  // the state is entered; its time runs from the next frame
    }

    // Declared before the others because their initialisers create children of it. The scene owns
    // all these objects; the pointers only refer to them.
    Engine::SceneObject* menu = scene.CreateObject("Menu");
    Engine::UiRect* panel = menu->CreateChild("Panel")->AddComponent<Engine::UiRect>();
    Engine::MeshRenderer* fader = menu->CreateChild("Fader")->AddComponent<Engine::MeshRenderer>();
    Engine::Light* lamp = menu->CreateChild("Lamp")->AddComponent<Engine::Light>();
};

TEST_F(UiAnimationTest, ClipAnimatesAnchoredPositionMaterialColourAndLight) {
    Testing::LogCapture log;
    Play("Show",
         json::array({
             {{"path", "Panel"}, {"property", "anchoredPosition.x"}, {"keys", {{0, 0}, {1, 100}}}},
             {{"path", "Fader"}, {"property", "material._Alpha"}, {"keys", {{0, 1}, {1, 0}}}},
             {{"path", "Fader"},
              {"property", "material._EmissionColor.r"},
              {"keys", {{0, 0}, {1, 1}}}},
             {{"path", "Fader"}, {"property", "color.g"}, {"keys", {{0, 1}, {1, 0.5}}}},
             {{"path", "Lamp"}, {"property", "light.intensity"}, {"keys", {{0, 0}, {1, 2}}}},
             {{"path", "Lamp"}, {"property", "light.color.b"}, {"keys", {{0, 1}, {1, 0}}}},
         }));
    // A curve that could not be bound would have been reported when the state was entered, which
    // Play has already done.
    EXPECT_TRUE(log.Errors().empty());
    // Four steps of 0.125 reach 0.5 s, halfway between the keys: x is 50, the alpha 0.5, green
    // 0.75 and the light's intensity 1.
    Run(4, kStep);
    const Engine::Material& material = fader->GetMaterial();
    EXPECT_FLOAT_EQ(panel->AnchoredPosition().x, 50.0f);
    // The clip has a curve for x alone, so y keeps the value the fixture set.
    EXPECT_EQ(panel->AnchoredPosition().y, 12.0f);
    EXPECT_FLOAT_EQ(material.GetFloat("_Alpha"), 0.5f);
    // Animating the alpha factor below one must also change how the material is drawn, not just
    // the stored number.
    EXPECT_TRUE(material.IsTransparent());
    EXPECT_EQ(material.Emission(), glm::vec4(0.5f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(material.Color(), glm::vec4(1.0f, 0.75f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(lamp->Intensity(), 1.0f);
    EXPECT_EQ(lamp->Color(), glm::vec4(1.0f, 1.0f, 0.5f, 1.0f));

    // A component destroyed under a playing clip is skipped; the others play on to the end.
    scene.Destroy(panel);
    // The clip's time goes from 0.5 s to 1.25 s, past the last keys at 1 s, so the values rest
    // exactly on those keys.
    Run(6, kStep);
    EXPECT_EQ(material.GetFloat("_Alpha"), 0.0f);
    EXPECT_EQ(lamp->Intensity(), 2.0f);
}

TEST_F(UiAnimationTest, PropertiesTheObjectCannotTakeAreReportedAndSkipped) {
    struct Case {
        const char* path;
        const char* property;
        const char* error;
    };
    // The first three name a component the object lacks. The others reach the right component but
    // name a value the material does not have, or has as another type.
    const Case cases[] = {
        {"Fader", "anchoredPosition.x", "no UiRect"},
        {"Panel", "material._Alpha", "no MeshRenderer"},
        {"Panel", "light.intensity", "no Light"},
        {"Fader", "material._Alpah", "has no value '_Alpah'"},
        // The colour is not a float, nor the alpha factor a colour.
        {"Fader", "material._Color", "has no value '_Color'"},
        {"Fader", "material._Alpha.r", "has no value '_Alpha'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        Testing::LogCapture log;
        // The property serves as the clip's name, since it differs in every case. A single key
        // makes each curve constant, so the good curve shows 5 as soon as the state is entered.
        Play(c.property,
             json::array(
                 {{{"path", c.path}, {"property", c.property}, {"keys", {{0, 5}}}},
                  {{"path", "Panel"}, {"property", "anchoredPosition.y"}, {"keys", {{0, 5}}}}}));
        // One error in all: the refused curve is reported once and the valid curve beside it adds
        // none.
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find(c.error), std::string::npos) << log.Errors()[0];
        EXPECT_NE(log.Errors()[0].find(c.property), std::string::npos);
        EXPECT_EQ(panel->AnchoredPosition().y, 5.0f);
        // The next case adds its own Animator to menu, so this one must go. Putting y back to 12
        // means that a 5 seen later can only come from the next clip.
        scene.Destroy(menu->GetComponent<Engine::Animator>());
        panel->SetAnchoredPosition({0.0f, 12.0f});
        Run(1, kStep);
    }
}

}  // namespace
