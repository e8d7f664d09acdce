#pragma once

#include "engine/scene/Object.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/ui/Text.hpp"

namespace Skarden {

// The debug lines over the picture: the distance, the best distance, the coins and what the
// player can do now, written into the main scene's labels "DebugCanvas/SafeArea/Round" and
// ".../Hint" in the interface language. They sit where the screens have their own buttons (the
// garage's Back), so a player's window hides them; they show only when asked for at launch.
class RoundText : public Engine::SceneSystem {
  public:
    explicit RoundText(bool shown) : m_Shown(shown) {}
    Engine::SystemOrder Order() const override { return Engine::SystemOrder::Overlay; }
    void Animate(Engine::Scene& scene) override;

  private:
    Engine::Ref<Engine::Ui::Text> m_Round;
    Engine::Ref<Engine::Ui::Text> m_Hint;
    bool m_Shown;
    bool m_Looked = false;
};

}  // namespace Skarden
