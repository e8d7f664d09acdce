/*
 * Lets an animation drive a material value of an image through one float. A ProgressBinding, made
 * when an animation binds the registered property, writes into Progress, and OnLateFrame copies
 * Progress to the material of the Image found in OnCreate.
 */
#include "game/screens/UIShineController.hpp"

#include <memory>
#include <string>

#include "engine/animation/AnimationProperties.hpp"
#include "engine/scene/SceneObject.hpp"

namespace Skarden {

namespace {

class ProgressBinding final : public Engine::PropertyBinding {
  public:
    explicit ProgressBinding(UIShineController& shine) : m_Shine(&shine) {}
    void Write(float value) override {
        // The binding holds a Ref, so a write after the component is gone does nothing.
        if (UIShineController* shine = m_Shine.Get()) {
            shine->Progress = value;
        }
    }

  private:
    Engine::Ref<UIShineController> m_Shine;
};

}  // namespace

const Engine::FieldList<UIShineController>& UIShineController::Fields() {
    static const Engine::FieldList<UIShineController> fields = [] {
        Engine::FieldList<UIShineController> list;
        list.Field<float>("Progress", &UIShineController::Progress);
        return list;
    }();
    return fields;
}

void UIShineController::RegisterAnimationProperty() {
    Engine::AnimationProperties::Register(
        "UIShineController", {"Progress"},
        [](Engine::SceneObject& object, std::string_view,
           std::string& error) -> std::unique_ptr<Engine::PropertyBinding> {
            auto* shine = object.GetComponent<UIShineController>();
            // An object without the component gets no binding; the null result comes with the
            // reason in error.
            if (shine == nullptr) {
                error = "no UIShineController";
                return nullptr;
            }
            return std::make_unique<ProgressBinding>(*shine);
        });
}

void UIShineController::OnCreate() {
    m_Material = Owner().GetComponent<Engine::Ui::Image>();
}

void UIShineController::OnLateFrame() {
    // The value is copied each late frame, changed or not; without an Image nothing is written.
    if (Engine::Ui::Image* image = m_Material.Get()) {
        image->MaterialValues().SetFloat("_WaveSlider", Progress);
    }
}

}  // namespace Skarden
