// The lobby's reward panels: the result of a round and the earnings while away.
#include <string>

#include "engine/scene/Scene.hpp"
#include "engine/tween/Tweens.hpp"
#include "engine/ui/Button.hpp"
#include "framework/core/Log.hpp"
#include "game/Game.hpp"
#include "game/RewardVideo.hpp"
#include "game/round/CentralControlComponent.hpp"
#include "game/screens/LobbyComponent.hpp"

namespace Skarden {

namespace {

using QuorvelFramework::Log;

template <class T>
T* ChildComponent(const Engine::SceneObject& owner, std::string_view path) {
    Engine::SceneObject* child = owner.Find(path);
    return child != nullptr ? child->GetComponent<T>() : nullptr;
}

}  // namespace

void LobbyComponent::ShowResultPanel(std::int64_t value, bool newRecord) {
    Engine::SceneObject* dialog = ResultDialog.Get();
    OpenRewardPanel(dialog, value, false);
    if (dialog != nullptr) {
        if (Engine::SceneObject* tip = dialog->Find("NewRecordTip")) {
            tip->SetActive(newRecord);
        }
    }
}

void LobbyComponent::ShowOfflineEarnPanel(std::int64_t value) {
    OpenRewardPanel(OfflineEarnDialog.Get(), value, true);
}

void LobbyComponent::OpenRewardPanel(Engine::SceneObject* dialog, std::int64_t value,
                                     bool offline) {
    if (dialog == nullptr) {
        Log::Error("The lobby has no {0} panel; {1} coins are not offered.",
                   offline ? "offline-earnings" : "result", value);
        return;
    }
    auto* receive = ChildComponent<Engine::Ui::Button>(*dialog, "Receive");
    auto* twice = ChildComponent<Engine::Ui::Button>(*dialog, "Double");
    // The buttons let go of the earlier opening; a video still running for it keeps it.
    for (Engine::Ui::Button* button : {receive, twice}) {
        if (button != nullptr) {
            button->OnClick().RemoveAllListeners();
        }
    }
    std::shared_ptr<RewardOpening>& current = Opening(offline);
    if (current != nullptr && current.use_count() == 1) {
        // Held by nothing else, the earlier opening is spent by being written over.
        *current = RewardOpening{};
    } else {
        // The amount of an earlier opening is gone, also for a video still running for it.
        if (current != nullptr) {
            current->Collected = true;
        }
        current = std::make_shared<RewardOpening>();
    }
    current->Amount = 2 * value;
    current->Offline = offline;
    current->Dialog = dialog;

    if (auto* label = ChildComponent<Engine::Ui::Text>(*dialog, "Reward")) {
        label->SetText(std::to_string(value));
        Engine::Tweens& tweens = Engine::Tweens::Of(GetScene());
        tweens.Kill(*label);
        tweens.Kill(label->Owner(), true);
        const Engine::Ref<Engine::Ui::Text> target(label);
        tweens
            .Value<double>(
                static_cast<double>(value), static_cast<double>(2 * value), kRewardCountSeconds,
                [target](const double& shown) {
                    if (Engine::Ui::Text* text = target.Get()) {
                        text->SetText(std::to_string(static_cast<std::int64_t>(shown)));
                    }
                },
                label)
            .SetDelay(kRewardDelaySeconds);
        tweens.PunchScale(label->Owner(), glm::vec3(0.5f), kRewardCountSeconds)
            .SetDelay(kRewardDelaySeconds);
    }
    if (Engine::SceneObject* tip = dialog->Find("DoubleTip")) {
        tip->SetActive(true);
    }
    // The buttons act on the panel's opening of the moment: the one made here until the panel
    // opens again, when they are given anew.
    const Engine::Ref<LobbyComponent> self(this);
    if (receive != nullptr) {
        receive->OnClick().AddListener([self, offline] {
            if (LobbyComponent* lobby = self.Get()) {
                const std::shared_ptr<RewardOpening> opening = lobby->Opening(offline);
                lobby->Receive(opening);
            }
        });
    }
    if (twice != nullptr) {
        twice->OnClick().AddListener([self, offline] {
            if (LobbyComponent* lobby = self.Get()) {
                const std::shared_ptr<RewardOpening> opening = lobby->Opening(offline);
                lobby->Double(opening);
            }
        });
    }
    OpenDialog(dialog);
    // The keys start on the button that takes the reward as shown.
    if (receive != nullptr) {
        receive->Select();
    }
}

void LobbyComponent::Collect(RewardOpening& opening, std::int64_t amount) {
    CentralControlComponent* central = Game::CentralControl();
    if (central == nullptr) {
        return;
    }
    opening.Collected = true;
    if (opening.Offline) {
        central->UserData.LastPlayTime = CentralControlComponent::NowTicks();
    }
    central->UserData.AddCoin(amount);
    UpdateCoin();
    HideDialog(opening.Dialog.Get());
    central->Save();
}

void LobbyComponent::Receive(const std::shared_ptr<RewardOpening>& opening) {
    if (!opening->Collected) {
        Collect(*opening, opening->Amount);
    }
}

void LobbyComponent::Double(const std::shared_ptr<RewardOpening>& opening) {
    if (opening->Collected) {
        return;
    }
    const Engine::Ref<LobbyComponent> self(this);
    OfferRewardVideo([self, opening] {
        LobbyComponent* lobby = self.Get();
        // A reward for an opening already collected (or replaced) pays nothing.
        if (lobby == nullptr || opening->Collected) {
            return;
        }
        lobby->Collect(*opening, 2 * opening->Amount);
        if (QuorvelFramework::Runtime::AudioPart* audio = Game::AudioSlot().Find()) {
            audio->PlayUISound(QuorvelFramework::Runtime::AudioEnum::Double);
        }
    });
}

}  // namespace Skarden
