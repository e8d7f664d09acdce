#pragma once

#include <glm/glm.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"

namespace Engine {

// Moves and turns its object at constant rates, and after a delay (a frame-sliced task) hides
// a child: a small moving part for demonstration scenes.
class Mover : public Component {
  public:
    static const FieldList<Mover>& Fields();

  protected:
    void OnStart() override;
    void OnFrame() override;

  private:
    Task HideAfterDelay();

    glm::vec3 m_Velocity{0.0f};
    glm::vec3 m_DegreesPerSecond{0.0f};
    Ref<SceneObject> m_HideLater;
    float m_HideAfterSeconds = 0.0f;
};

}  // namespace Engine
