#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/animation/CameraPath.hpp"
#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Text.hpp"
#include "framework/core/QuorvelFrameworkComponent.hpp"
#include "game/parts/LobbyPart.hpp"
#include "game/round/Upgrade.hpp"
#include "game/screens/LobbyAnimator.hpp"
#include "game/screens/UpgradeButton.hpp"

namespace Skarden {

// The lobby between rounds: the coins and the best distance (counted up as they change), the
// three upgrade buttons, the way to the garage, and the dialogs that open over the lobby (the
// result and offline-earnings panels, the settings panel, the leaderboard, the new-car panel).
// Every dialog sits under one shared backdrop, which stays open while any dialog is; while one
// is open the upgrade buttons' masks are hidden and the lobby's own buttons (and their keys)
// do nothing. Its buttons are bound in content (LobbyAction). Fills the hub's Lobby slot.
// Main thread only.
class LobbyComponent : public QuorvelFramework::Runtime::QuorvelFrameworkComponent,
                       public LobbyPart {
  public:
    static constexpr float kCountSeconds = 0.8f;
    static constexpr float kRewardDelaySeconds = 1.0f;
    static constexpr float kRewardCountSeconds = 1.0f;

    static const Engine::FieldList<LobbyComponent>& Fields();
    // The lobby of the running scene, or null (with the hub's error) when it has none.
    static LobbyComponent* Current();

    Engine::Ref<Engine::Ui::Text> CoinLabel;
    Engine::Ref<Engine::Ui::Text> BestScoreLabel;
    Engine::Ref<UpgradeButton> N2OSystemUpgradeButton;
    Engine::Ref<UpgradeButton> PropellerUpgradeButton;
    Engine::Ref<UpgradeButton> OfflineUpgradeButton;
    Engine::Ref<Engine::CameraPath> GoToGarageAnimator;
    Engine::Ref<Engine::CameraPath> BackToMainPartOneAnimator;
    Engine::Ref<Engine::CameraPath> BackToMainPartTwoAnimator;
    Engine::Ref<Skarden::LobbyAnimator> LobbyAnimator;
    Engine::Ref<Engine::SceneObject> Garage;
    Engine::Ref<Engine::SceneObject> ResultDialog;
    Engine::Ref<Engine::SceneObject> OfflineEarnDialog;
    Engine::Ref<Engine::SceneObject> SettingDialog;
    Engine::Ref<Engine::SceneObject> LeaderBoardPanel;
    Engine::Ref<Engine::SceneObject> NewCarCamera;
    Engine::Ref<Engine::SceneObject> NewCarPanel;
    Engine::Ref<Engine::SceneObject> NewCarRoot;
    Engine::Ref<Engine::SceneObject> NewCarObj;

    void RefreshData();
    void UpdateCoin();
    void UpdateBestScore();
    void UpdateUpgradeLevel();
    // Show or hide the lobby screen (the lobby animator's object).
    void SetVisible(bool visible);
    void UpgradeN2OSystem() { BuyUpgrade(UpgradeKind::N2OSystem); }
    void UpgradePropeller() { BuyUpgrade(UpgradeKind::Propeller); }
    void UpgradeOfflineEarn() { BuyUpgrade(UpgradeKind::OfflineEarn); }

    // The garage's moves (LobbyGarage.cpp).
    void GoToGarage();
    void BackToMain();
    void BackToMainByUseCar();
    void ShowUnlockCarPanel(std::int32_t carId) override;
    void HideUnlockCarPanel();

    void ShowSettingPanel() { OpenDialog(SettingDialog.Get()); }
    void ShowLeaderBoardPanel() { OpenDialog(LeaderBoardPanel.Get()); }
    // Open a dialog over the lobby: the dialog and the backdrop it sits under.
    void OpenDialog(Engine::SceneObject* dialog);
    // Close one dialog; the backdrop closes (and the lobby's buttons come back) when no other
    // dialog under it is open. The collect steps and every panel's close button call it.
    void HideDialog(Engine::SceneObject* dialog);
    // Whether any dialog is open over the lobby.
    bool DialogOpen() const;

    // The round's calls.
    void GameStart() override;
    void GameEnd() override;
    void ShowResultPanel(std::int64_t value, bool newRecord) override;
    bool ScreenOpen() const override { return DialogOpen() || GarageShown(); }
    void ShowOfflineEarnPanel(std::int64_t value) override;

  protected:
    void OnCreate() override;
    void OnStart() override;
    // Escape presses the open screen's close button, as a click would.
    void OnFrame() override;

  private:
    bool GarageShown() const;
    // The button Escape closes the open screen with: the new car's Close, the rename panel's
    // over the ranking, the ranking's, the settings' or the garage's Back; null while none of
    // them is open.
    Engine::Ui::Button* EscapeButton() const;
    // What one opening of a reward panel pays; spent once collected or when the panel opens
    // again, so a late video reward of an old opening pays nothing.
    struct RewardOpening {
        std::int64_t Amount = 0;
        bool Offline = false;
        bool Collected = false;
        Engine::Ref<Engine::SceneObject> Dialog;
    };

    void BuyUpgrade(UpgradeKind kind);
    void StopGarageCameraMoves();
    // What both ways back from the garage share: the lobby's animator and controls back, the
    // garage hidden, its camera moves stopped.
    void LeaveGarage();
    void SetMasksVisible(bool visible);
    void OpenRewardPanel(Engine::SceneObject* dialog, std::int64_t value, bool offline);
    std::shared_ptr<RewardOpening>& Opening(bool offline) {
        return offline ? m_OfflineOpening : m_ResultOpening;
    }
    void Collect(RewardOpening& opening, std::int64_t amount);
    void Receive(const std::shared_ptr<RewardOpening>& opening);
    void Double(const std::shared_ptr<RewardOpening>& opening);
    // Counts a label from the number it shows to `to` (a trailing "m" with `metres`).
    void CountLabel(Engine::Ui::Text* label, std::int64_t to, bool metres);

    std::shared_ptr<RewardOpening> m_ResultOpening;
    std::shared_ptr<RewardOpening> m_OfflineOpening;
};

}  // namespace Skarden
