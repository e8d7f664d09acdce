#pragma once

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Object.hpp"
#include "engine/ui/Image.hpp"

namespace Skarden {

// Sweeps a shine over the image on its object: every frame its Progress (0 to 1, moved by an
// animation clip through "UIShineController.Progress") becomes the "_WaveSlider" value of the
// image's material, which the "UI/Shine" material draws as a light band. It is written late in
// the frame, after the clips, so the picture drawn shows this frame's progress.
//   {"type": "UIShineController", "Progress": 0}
class UIShineController : public Engine::Component {
  public:
    static constexpr const char* kProgressProperty = "UIShineController.Progress";

    static const Engine::FieldList<UIShineController>& Fields();
    // Lets animation clips move Progress; once, at start-up.
    static void RegisterAnimationProperty();

    float Progress = 0.0f;

  protected:
    void OnCreate() override;
    void OnLateFrame() override;

  private:
    Engine::Ref<Engine::Ui::Image> m_Material;
};

}  // namespace Skarden
