#pragma once

#include <glm/vec2.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Object.hpp"
#include "engine/ui/PointerHandler.hpp"
#include "engine/ui/UiRect.hpp"

namespace Skarden {

// A button that looks raised: pressed, it sinks Delta units; released, it rises back. The
// rest and pressed positions are read from its rectangle a frame after it first becomes
// active (layout has settled by then) and again whenever the lobby refreshes.
//   {"type": "StereoscopicButton", "Delta": 20}
class StereoscopicButton : public Engine::Component, public Engine::Ui::PointerHandler {
  public:
    static constexpr float kDownSeconds = 0.1f;
    static constexpr float kUpSeconds = 0.05f;

    static const Engine::FieldList<StereoscopicButton>& Fields();

    glm::vec2 DownVector2{0.0f};
    glm::vec2 UpVector2{0.0f};
    float Delta = 20.0f;

    // Re-read the rest position and the pressed one below it.
    void GetValue();
    void OnPointerDown(const Engine::Ui::PointerEvent&) override { Down(); }
    void OnPointerUp(const Engine::Ui::PointerEvent&) override { Up(); }
    virtual void Down();
    virtual void Up();

  protected:
    template <class T>
    static Engine::FieldList<T>& AddStereoscopicFields(Engine::FieldList<T>& fields) {
        return fields.template Field<float>("Delta", &T::Delta);
    }
    void OnEnable() override;
    Engine::UiRect* Rect() const { return m_RectTransform.Get(); }

  private:
    // Completes the running move of the rectangle and starts one to `to`.
    void MoveTo(const glm::vec2& to, float seconds);

    Engine::Ref<Engine::UiRect> m_RectTransform;
    bool m_ValueRead = false;
};

}  // namespace Skarden
