#pragma once

#include "engine/scene/Object.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"

namespace Skarden {

// Keys for the interface while its screens are still to come: L switches to the next
// supported language (every label on screen changes, and a toast names the language), Q asks
// in a dialog whether to quit (Yes ends the program).
class InterfaceKeys : public Engine::SceneSystem {
  public:
    Engine::SystemOrder Order() const override { return Engine::SystemOrder::Controls; }
    void BeginFrame(Engine::Scene& scene) override;

  private:
    void NextLanguage();
    void AskToQuit();

    Engine::Ref<Engine::SceneObject> m_QuitDialog;
};

}  // namespace Skarden
