#pragma once

#include <string>
#include <vector>

#include "engine/assets/FieldCodec.hpp"
#include "engine/input/Input.hpp"
#include "engine/scene/Component.hpp"

namespace Skarden {

// Binds the button on its object to one of the lobby's operations by name, and gives it
// keyboard shortcuts: a shortcut presses the button exactly as a click would, so it works only
// while the button does (shown, interactable, not behind a dialog, the game not paused).
//   {"type": "LobbyAction", "Action": "UpgradeN2OSystem", "Keys": ["N"]}
// Actions: RoundStart, UpgradeN2OSystem, UpgradePropeller, UpgradeOfflineEarn, GoToGarage,
// BackToMain, BackToMainByUseCar, HideUnlockCarPanel, ShowSettingPanel, ShowLeaderBoardPanel.
class LobbyAction : public Engine::Component {
  public:
    static const Engine::FieldList<LobbyAction>& Fields();

    std::string Action;
    std::vector<std::string> Keys;

    // Run the bound operation (what a click does).
    void Invoke() const;

  protected:
    void OnCreate() override;
    void OnFrame() override;

  private:
    std::vector<Engine::Key> m_Keys;
};

}  // namespace Skarden
