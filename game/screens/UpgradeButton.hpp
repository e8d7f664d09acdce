#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <glm/vec4.hpp>

#include "engine/particles/ParticleSystem.hpp"
#include "engine/scene/Object.hpp"
#include "engine/tween/Tween.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Shadow.hpp"
#include "engine/ui/Text.hpp"
#include "game/screens/StereoscopicButton.hpp"

namespace Skarden {

// One upgrade's raised button: its icon, name, level and price ("Cost" with its "Coin"
// picture), the drop shadow that gives it depth, the idle bubbles and the press burst, and a
// mask hidden while a lobby dialog is open. The enabled look (the button's own colours, white
// texts, effects on) or the disabled one (the shared disabled colour of the data component)
// is set only by the lobby; while disabled a press does not animate.
//   {"type": "UpgradeButton", "Delta": 20}
class UpgradeButton : public StereoscopicButton {
  public:
    static constexpr glm::vec2 kShadowUp{15.0f, -20.0f};
    static constexpr glm::vec2 kShadowDown{15.0f, 0.0f};
    static constexpr float kPressedScale = 1.05f;
    static constexpr float kShineSeconds = 1.0f;

    static const Engine::FieldList<UpgradeButton>& Fields();

    // Bubbles per second max(1, level / 2); the level label reads `content`.
    void SetLevel(std::int32_t level, std::string_view content);
    void SetCost(std::int64_t cost);
    void SetEnable(bool enable);
    bool Enabled() const { return m_Enable; }
    void Down() override;
    void Up() override;
    void PlayShineEffect();
    void SetMaskVisible(bool visible);

    // The shine's sweep across the button and its icon, 0 to 1: "_WaveSlider" of their enabled
    // look's material (the "UI/Shine" material draws it).
    float WaveSlider() const { return m_WaveSlider; }
    void SetWaveSlider(float value);

  protected:
    void OnCreate() override;

  private:
    void ScaleFace(float to, float seconds);
    void MoveShadow(glm::vec2 to, float seconds);

    Engine::Ref<Engine::Ui::Image> m_Image;
    Engine::Ref<Engine::Ui::Image> m_Icon;
    Engine::Ref<Engine::Ui::Shadow> m_Shadow;
    Engine::Ref<Engine::ParticleSystem> m_LowPolyBurstParticleSystem;
    Engine::Ref<Engine::ParticleSystem> m_BubbleParticleSystem;
    Engine::Ref<Engine::Ui::Text> m_Level;
    Engine::Ref<Engine::Ui::Text> m_Name;
    Engine::Ref<Engine::Ui::Text> m_Cost;
    Engine::Ref<Engine::Ui::Image> m_Coin;
    Engine::Ref<Engine::SceneObject> m_SpriteMask;
    // The enabled look as authored: the colours of the button, its icon and the coin.
    glm::vec4 m_ShineColor{1.0f};
    glm::vec4 m_IconColor{1.0f};
    glm::vec4 m_CoinColor{1.0f};
    std::string m_ShineMaterial;
    float m_WaveSlider = 0.0f;
    Engine::Tween m_ShineTween;
    bool m_Enable = true;
};

}  // namespace Skarden
