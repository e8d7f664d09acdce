#include "engine/ui/UiComponents.hpp"

#include "engine/animation/AnimationProperties.hpp"
#include "engine/assets/ComponentTypes.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/UiRect.hpp"

namespace Engine {

namespace {

// Holds the rectangle by handle: a clip may outlive the rectangle it animates.
class AnchoredPositionBinding final : public PropertyBinding {
  public:
    AnchoredPositionBinding(UiRect& rect, int axis) : m_Rect(&rect), m_Axis(axis) {}

    void Write(float value) override {
        if (UiRect* rect = m_Rect.Get()) {
            glm::vec2 position = rect->AnchoredPosition();
            position[m_Axis] = value;
            rect->SetAnchoredPosition(position);
        }
    }

  private:
    Ref<UiRect> m_Rect;
    int m_Axis;
};

std::unique_ptr<PropertyBinding> ResolveAnchoredPosition(SceneObject& object,
                                                         std::string_view member,
                                                         std::string& error) {
    auto* rect = object.GetComponent<UiRect>();
    if (rect == nullptr) {
        error = "no UiRect";
        return nullptr;
    }
    return std::make_unique<AnchoredPositionBinding>(*rect, member == "x" ? 0 : 1);
}

}  // namespace

void RegisterUiComponents() {
    ComponentTypes::Global().Register<UiRect>("UiRect");
    AnimationProperties::Register("anchoredPosition", {"x", "y"}, ResolveAnchoredPosition);
}

}  // namespace Engine
