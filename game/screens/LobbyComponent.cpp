/*
 * Shows the player's record in the lobby and manages the dialogs over it. The Update methods read
 * UserData from the central control and push it to the labels and upgrade buttons; a purchase
 * changes the record first and then runs the same updates. OpenDialog and HideDialog are a pair
 * that share the backdrop, the upgrade masks and the interactable flag of the lobby's CanvasGroup,
 * so dialogs should be opened and closed through them. OnFrame turns Escape into a press of the
 * close button that EscapeButton picks.
 */
#include "game/screens/LobbyComponent.hpp"

#include <charconv>
#include <string>

#include "engine/input/Input.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/tween/Tweens.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "framework/core/Log.hpp"
#include "game/Game.hpp"
#include "game/round/CentralControlComponent.hpp"
#include "game/round/Formula.hpp"

namespace Skarden {

namespace {

using QuorvelFramework::Log;

// The number a counting label shows: its digits (with a sign), 0 when it is not a number.
std::int64_t ShownNumber(std::string_view text, bool metres) {
    std::string digits;
    for (char c : text) {
        // With metres the unit is skipped, so "1250m" is read as 1250.
        if (!metres || c != 'm') {
            digits += c;
        }
    }
    std::int64_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    // The whole text must be a number that fits: an empty label, "12a" or a value too large for 64
    // bits all give 0.
    return error == std::errc() && stop == end ? value : 0;
}

}  // namespace

const Engine::FieldList<LobbyComponent>& LobbyComponent::Fields() {
    using L = LobbyComponent;
    static const auto fields =
        Engine::FieldList<L>()
            .Field("CoinLabel", &L::CoinLabel)
            .Field("BestScoreLabel", &L::BestScoreLabel)
            .Field("N2OSystemUpgradeButton", &L::N2OSystemUpgradeButton)
            .Field("PropellerUpgradeButton", &L::PropellerUpgradeButton)
            .Field("OfflineUpgradeButton", &L::OfflineUpgradeButton)
            .Field("GoToGarageAnimator", &L::GoToGarageAnimator)
            .Field("BackToMainPartOneAnimator", &L::BackToMainPartOneAnimator)
            .Field("BackToMainPartTwoAnimator", &L::BackToMainPartTwoAnimator)
            .Field("LobbyAnimator", &L::LobbyAnimator)
            .Field("Garage", &L::Garage)
            .Field("ResultDialog", &L::ResultDialog)
            .Field("OfflineEarnDialog", &L::OfflineEarnDialog)
            .Field("SettingDialog", &L::SettingDialog)
            .Field("LeaderBoardPanel", &L::LeaderBoardPanel)
            .Field("NewCarCamera", &L::NewCarCamera)
            .Field("NewCarPanel", &L::NewCarPanel)
            .Field("NewCarRoot", &L::NewCarRoot)
            .Field("NewCarObj", &L::NewCarObj);
    return fields;
}

LobbyComponent* LobbyComponent::Current() {
    // The cast gives null both for an empty slot and for a lobby of another type, so callers must
    // check the result.
    return dynamic_cast<LobbyComponent*>(Game::Lobby());
}

void LobbyComponent::OnCreate() {
    QuorvelFrameworkComponent::OnCreate();
    // The second camera leg follows the first once, for the whole run.
    if (Engine::CameraPath* first = BackToMainPartOneAnimator.Get()) {
        const Engine::Ref<LobbyComponent> self(this);
        first->AddFinishedListener([self] {
            LobbyComponent* lobby = self.Get();
            if (Engine::CameraPath* second =
                    lobby != nullptr ? lobby->BackToMainPartTwoAnimator.Get() : nullptr) {
                // The path may still stand at its end from an earlier trip, so it is rewound
                // before it plays.
                second->SeekToStart();
                second->Play();
            }
        });
    }
}

void LobbyComponent::OnStart() {
    // The round owner, which comes before the lobby in the scene, has loaded the record by now.
    RefreshData();
}

void LobbyComponent::RefreshData() {
    UpdateCoin();
    UpdateBestScore();
    UpdateUpgradeLevel();
    // The buttons are found by this fixed path, and just the direct children are visited; if the
    // node is renamed or moved, this step is skipped without an error.
    if (Engine::SceneObject* function = Owner().Find("UIAdapter/Main/Function")) {
        for (std::size_t i = 0; i < function->ChildCount(); ++i) {
            if (auto* button = function->Child(i)->GetComponent<StereoscopicButton>()) {
                button->GetValue();
            }
        }
    }
}

void LobbyComponent::CountLabel(Engine::Ui::Text* label, std::int64_t to, bool metres) {
    if (label == nullptr) {
        return;
    }
    // Counting starts from what the label shows now, even in the middle of a count: a label at 130
    // on its way from 100 to 200 that is now sent to 300 goes on from 130 without a jump back.
    const std::int64_t from = ShownNumber(label->GetText(), metres);
    const Engine::Ref<Engine::Ui::Text> target(label);
    // A newer count is not stopped by an older one; it ends later, so the newest value stays.
    Engine::Tweens::Of(GetScene())
        .Value<double>(
            static_cast<double>(from), static_cast<double>(to), kCountSeconds,
            [target, metres](const double& value) {
                if (Engine::Ui::Text* text = target.Get()) {
                    // The fraction is cut off, not rounded, so 129.9 is shown as 129.
                    const std::string shown = std::to_string(static_cast<std::int64_t>(value));
                    text->SetText(metres ? shown + "m" : shown);
                }
            },
            label);
}

void LobbyComponent::UpdateCoin() {
    if (CentralControlComponent* central = Game::CentralControl()) {
        CountLabel(CoinLabel.Get(), central->UserData.Coin, false);
    }
    // Whether an upgrade can be afforded depends on the coins, so the buttons are refreshed along
    // with them.
    UpdateUpgradeLevel();
}

void LobbyComponent::UpdateBestScore() {
    if (CentralControlComponent* central = Game::CentralControl()) {
        CountLabel(BestScoreLabel.Get(), central->UserData.BestScore, true);
    }
}

void LobbyComponent::UpdateUpgradeLevel() {
    CentralControlComponent* central = Game::CentralControl();
    if (central == nullptr) {
        return;
    }
    UserData& record = central->UserData;
    const struct {
        UpgradeButton* button;
        UpgradeKind kind;
    } upgrades[] = {{N2OSystemUpgradeButton.Get(), UpgradeKind::N2OSystem},
                    {PropellerUpgradeButton.Get(), UpgradeKind::Propeller},
                    {OfflineUpgradeButton.Get(), UpgradeKind::OfflineEarn}};
    for (const auto& upgrade : upgrades) {
        if (upgrade.button == nullptr) {
            continue;
        }
        const std::int32_t level = Upgrade::Level(record, upgrade.kind);
        // The offline upgrade shows its earning rate instead of its level: level 5 reads "25¥/min"
        // there and "Lv.5" on the other two.
        upgrade.button->SetLevel(level, upgrade.kind == UpgradeKind::OfflineEarn
                                            ? std::to_string(level + 20) + "¥/min"
                                            : "Lv." + std::to_string(level));
        const std::int64_t cost = Upgrade::Cost(record, upgrade.kind);
        upgrade.button->SetCost(cost);
        // The look follows the purchase rule, so a button that would buy looks like it.
        upgrade.button->SetEnable(record.Afford(cost));
    }
}

void LobbyComponent::BuyUpgrade(UpgradeKind kind) {
    CentralControlComponent* central = Game::CentralControl();
    if (central == nullptr) {
        return;
    }
    // Without enough coins nothing changes and nothing is said; the look was the hint.
    Upgrade::Buy(central->UserData, kind);
    // Also refreshes the levels, costs and looks of all three buttons, since UpdateCoin ends with
    // UpdateUpgradeLevel.
    UpdateCoin();
}

void LobbyComponent::SetVisible(bool visible) {
    if (Skarden::LobbyAnimator* animator = LobbyAnimator.Get()) {
        animator->Owner().SetActive(visible);
    }
}

void LobbyComponent::GameStart() {
    if (Skarden::LobbyAnimator* animator = LobbyAnimator.Get()) {
        animator->GameStart();
    }
}

void LobbyComponent::GameEnd() {
    RefreshData();
    // The end of the "GameStart" state switched this object off, so it is made active again before
    // its return animation is played.
    SetVisible(true);
    if (Skarden::LobbyAnimator* animator = LobbyAnimator.Get()) {
        animator->GameEnd();
    }
}

void LobbyComponent::SetMasksVisible(bool visible) {
    for (const auto* button :
         {&N2OSystemUpgradeButton, &PropellerUpgradeButton, &OfflineUpgradeButton}) {
        if (UpgradeButton* upgrade = button->Get()) {
            upgrade->SetMaskVisible(visible);
        }
    }
}

void LobbyComponent::OpenDialog(Engine::SceneObject* dialog) {
    if (dialog == nullptr) {
        Log::Error("The lobby has no such dialog to open.");
        return;
    }
    dialog->SetActive(true);
    // The parent is taken to be the shared backdrop, so a dialog must be its direct child.
    if (Engine::SceneObject* backdrop = dialog->Parent()) {
        backdrop->SetActive(true);
    }
    SetMasksVisible(false);
    // The lobby behind the backdrop takes neither clicks nor keys.
    if (Skarden::LobbyAnimator* animator = LobbyAnimator.Get()) {
        if (auto* group = animator->Owner().GetComponent<Engine::Ui::CanvasGroup>()) {
            group->SetInteractable(false);
        }
    }
}

Engine::Ui::Button* LobbyComponent::EscapeButton() const {
    // Null counts as not shown, so the result of a Find can be passed straight in.
    const auto shown = [](const Engine::SceneObject* object) {
        return object != nullptr && object->ActiveInHierarchy();
    };
    const Engine::SceneObject* close = nullptr;
    // The new car's panel lies over the garage it may come from.
    if (const Engine::SceneObject* newCar = NewCarPanel.Get(); shown(newCar)) {
        close = newCar->Find("Close");
    } else if (const Engine::SceneObject* board = LeaderBoardPanel.Get(); shown(board)) {
        const Engine::SceneObject* rename = board->Find("ModifyPanel");
        // The rename panel lies inside the ranking and goes first: one Escape closes it and the
        // next closes the ranking.
        close = shown(rename) ? rename->Find("Background/Close") : board->Find("Window/Close");
    } else if (const Engine::SceneObject* settings = SettingDialog.Get(); shown(settings)) {
        close = settings->Find("Window/Close");
    } else if (GarageShown()) {
        // Garage can be used without a check here, because GarageShown is true only when the
        // reference resolves.
        close = Garage->Find("Data/Back");
    }
    return close != nullptr ? close->GetComponent<Engine::Ui::Button>() : nullptr;
}

void LobbyComponent::OnFrame() {
    if (Game::PlayerPaused() || !Engine::Input::GetKeyDown(Engine::Key::Escape)) {
        return;
    }
    // Escape is claimed only when the press will act; with no close button, or one that is not
    // interactable, it stays unclaimed.
    if (Engine::Ui::Button* close = EscapeButton(); close != nullptr && close->IsInteractable()) {
        Engine::Input::ClaimKey(Engine::Key::Escape);
        close->Submit();
    }
}

bool LobbyComponent::DialogOpen() const {
    for (const auto* dialog :
         {&ResultDialog, &OfflineEarnDialog, &SettingDialog, &LeaderBoardPanel, &NewCarPanel}) {
        // The state in the hierarchy is what counts, so a dialog left active under a hidden
        // backdrop is not open.
        if (const Engine::SceneObject* object = dialog->Get();
            object != nullptr && object->ActiveInHierarchy()) {
            return true;
        }
    }
    return false;
}

void LobbyComponent::HideDialog(Engine::SceneObject* dialog) {
    if (dialog == nullptr) {
        return;
    }
    // Must come before the scan below, which would otherwise find this dialog still active and
    // keep the backdrop open.
    dialog->SetActive(false);
    Engine::SceneObject* backdrop = dialog->Parent();
    if (backdrop == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < backdrop->ChildCount(); ++i) {
        // Any active child holds the backdrop open. With the new-car panel over the result panel,
        // closing the first returns here, and closing the second then goes on to restore the
        // lobby.
        if (backdrop->Child(i)->ActiveSelf()) {
            return;
        }
    }
    backdrop->SetActive(false);
    SetMasksVisible(true);
    if (Skarden::LobbyAnimator* animator = LobbyAnimator.Get()) {
        if (auto* group = animator->Owner().GetComponent<Engine::Ui::CanvasGroup>()) {
            // This does not look at whether the garage is shown. HideUnlockCarPanel therefore
            // disables the controls again after its call when the garage is still up, and that
            // order must be kept.
            group->SetInteractable(true);
        }
    }
}

}  // namespace Skarden
