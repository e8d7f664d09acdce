/*
 * Connects the UI classes to the content loader and to animation. RegisterUiComponents ties each
 * type name to its class and registers the anchoredPosition property with a resolver. For an
 * object that has a UiRect, the resolver returns a binding that writes one axis of its anchored
 * position.
 */
#include "engine/ui/UiComponents.hpp"

#include "engine/animation/AnimationProperties.hpp"
#include "engine/assets/ComponentTypes.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/LayoutGroup.hpp"
#include "engine/ui/RectMask.hpp"
#include "engine/ui/ScrollView.hpp"
#include "engine/ui/Shadow.hpp"
#include "engine/ui/Slider.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Toggle.hpp"
#include "engine/ui/UiRect.hpp"

namespace Engine {

namespace {

// Holds the rectangle by handle: a clip may outlive the rectangle it animates.
class AnchoredPositionBinding final : public PropertyBinding {
  public:
    AnchoredPositionBinding(UiRect& rect, int axis) : m_Rect(&rect), m_Axis(axis) {}

    // Reads the position back and replaces one axis, so separate x and y bindings on the same
    // rectangle keep each other's values: (10, 20) with axis 1 and value 35 becomes (10, 35). Does
    // nothing once the rectangle is gone.
    void Write(float value) override {
        if (UiRect* rect = m_Rect.Get()) {
            glm::vec2 position = rect->AnchoredPosition();
            position[m_Axis] = value;
            rect->SetAnchoredPosition(position);
        }
    }

  private:
    Ref<UiRect> m_Rect;
    // Index into the vector: 0 for x, 1 for y.
    int m_Axis;
};

// On failure returns null with the reason in `error`; `error` is left alone on success.
std::unique_ptr<PropertyBinding> ResolveAnchoredPosition(SceneObject& object,
                                                         std::string_view member,
                                                         std::string& error) {
    auto* rect = object.GetComponent<UiRect>();
    if (rect == nullptr) {
        error = "no UiRect";
        return nullptr;
    }
    // Only "x" and "y" are registered for this property, so whatever is not "x" counts as y.
    return std::make_unique<AnchoredPositionBinding>(*rect, member == "x" ? 0 : 1);
}

}  // namespace

void RegisterUiComponents() {
    ComponentTypes& types = ComponentTypes::Global();
    types.Register<UiRect>("UiRect");
    types.Register<Ui::Canvas>("Canvas");
    types.Register<Ui::CanvasGroup>("CanvasGroup");
    types.Register<Ui::Text>("Text");
    types.Register<Ui::Image>("Image");
    types.Register<Ui::Button>("Button");
    types.Register<Ui::Toggle>("Toggle");
    types.Register<Ui::Slider>("Slider");
    types.Register<Ui::InputField>("InputField");
    types.Register<Ui::ToggleGroup>("ToggleGroup");
    types.Register<Ui::HorizontalLayoutGroup>("HorizontalLayoutGroup");
    types.Register<Ui::SafeArea>("SafeArea");
    types.Register<Ui::RectMask>("RectMask");
    types.Register<Ui::ScrollView>("ScrollView");
    types.Register<Ui::Shadow>("Shadow");
    types.Register<Ui::Outline>("Outline");
    // The member names listed here must stay in step with the test in ResolveAnchoredPosition,
    // where a third name would drive y.
    AnimationProperties::Register("anchoredPosition", {"x", "y"}, ResolveAnchoredPosition);
}

}  // namespace Engine
