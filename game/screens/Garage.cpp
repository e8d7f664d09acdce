/*
 * Shows one car on the garage turntable and lets the player browse, choose or unlock it. Each
 * change of car goes through RefreshData, which rebuilds the model and texts, remembers the id in
 * m_CurrentId and sets m_Action; the arrows step from that id and the action button acts on it.
 * Choices and unlocks are written to the player's record and saved, and an unlock is followed by
 * another RefreshData so the button and conditions match the record.
 */
#include "game/screens/Garage.hpp"

#include <string>
#include <string_view>

#include "engine/assets/Assets.hpp"
#include "engine/assets/Template.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/ui/Image.hpp"
#include "framework/core/Log.hpp"
#include "framework/core/UtilityText.hpp"
#include "game/Game.hpp"
#include "game/RewardVideo.hpp"
#include "game/lobby/CarData.hpp"
#include "game/lobby/DataComponent.hpp"
#include "game/lobby/UserData.hpp"
#include "game/round/CentralControlComponent.hpp"
#include "game/screens/LobbyComponent.hpp"
#include "game/screens/ScreenTexts.hpp"

namespace Skarden {

namespace {

using QuorvelFramework::Log;
using QuorvelFramework::Runtime::AudioEnum;

// Without a localization part the key itself is returned, so car 3 would read "CarData.Name3"
// instead of being blank.
std::string Localized(std::string_view key) {
    QuorvelFramework::Runtime::LocalizationPart* localization = Game::LocalizationSlot().Find();
    return localization != nullptr ? localization->GetString(key) : std::string(key);
}

void PlayUiSound(AudioEnum sound) {
    if (QuorvelFramework::Runtime::AudioPart* audio = Game::AudioSlot().Find()) {
        audio->PlayUISound(sound);
    }
}

void SetActive(Engine::SceneObject* object, bool active) {
    if (object != nullptr) {
        object->SetActive(active);
    }
}

// This helper and the two around it accept null, so a scene that lacks a label or panel simply
// leaves that piece unset and the callers need no checks of their own.
Engine::SceneObject* Child(Engine::Component* component, std::string_view path) {
    return component != nullptr ? component->Owner().Find(path) : nullptr;
}

template <class T>
T* ChildComponent(Engine::SceneObject* object) {
    return object != nullptr ? object->GetComponent<T>() : nullptr;
}

// An exclusive car belongs to every player, whatever the record says.
bool Owned(const UserData& player, const CarData& car) {
    return car.UnlockType == UnlockType::Exclusive || player.HasUnlockCar(car.Id);
}

}  // namespace

const Engine::FieldList<Garage>& Garage::Fields() {
    static const auto fields = Engine::FieldList<Garage>()
                                   .Field("Name", &Garage::Name)
                                   .Field("Desc", &Garage::Desc)
                                   .Field("Use", &Garage::Use)
                                   .Field("Point", &Garage::Point)
                                   .Field("GarageAnimator", &Garage::GarageAnimator)
                                   .Field("LeftButton", &Garage::LeftButton)
                                   .Field("RightButton", &Garage::RightButton);
    return fields;
}

void Garage::OnCreate() {
    if (Engine::Ui::Button* use = Use.Get()) {
        use->OnClick().AddListener([this] { OnUseClicked(); });
    }
    if (Engine::Ui::Button* left = LeftButton.Get()) {
        left->OnClick().AddListener([this] { Left(); });
    }
    if (Engine::Ui::Button* right = RightButton.Get()) {
        right->OnClick().AddListener([this] { Right(); });
    }
}

void Garage::Enter() {
    RefreshData(Game::CentralControl()->UserData.CarId, true);
}

void Garage::SetScreenVisible(bool visible) {
    SetActive(Owner().Find("Data"), visible);
}

bool Garage::ScreenVisible() const {
    const Engine::SceneObject* screen = Owner().Find("Data");
    return screen != nullptr && screen->ActiveSelf();
}

void Garage::Left() {
    // Steps from the car on show, not the car in use; RefreshData then stores the new id, so
    // repeated presses keep walking through the list.
    RefreshData(Game::Data()->GetPreviousCar(m_CurrentId), true);
    PlayUiSound(AudioEnum::Switch);
    PlayUiSound(AudioEnum::Boot);
}

void Garage::Right() {
    RefreshData(Game::Data()->GetNextCar(m_CurrentId), true);
    PlayUiSound(AudioEnum::Switch);
    PlayUiSound(AudioEnum::Boot);
}

void Garage::RefreshData(std::int32_t id, bool playAnimation) {
    DataComponent* data = Game::Data();
    CentralControlComponent* central = Game::CentralControl();
    // An empty list has to stop here, because the fallback below takes the list's first entry.
    if (data == nullptr || central == nullptr || data->CarDataList.empty()) {
        Log::Error("The garage has no cars to show: {0} is missing.",
                   data == nullptr      ? "the data component"
                   : central == nullptr ? "the round owner"
                                        : "every car configuration");
        return;
    }
    const UserData& player = central->UserData;
    // Sorting comes before any CarData pointer is taken, so a reordering cannot leave car pointing
    // at a different entry. It also settles which car is first for the fallback.
    data->SortCarData(player);
    if (Engine::SceneObject* old = m_Car.Get()) {
        GetScene().Destroy(old);
    }
    // Cleared at once, so ShownCar() gives null rather than the old model if the new one cannot be
    // built.
    m_Car = {};
    if (playAnimation) {
        if (Engine::Animator* animator = GarageAnimator.Get()) {
            animator->SetTrigger("CarArrival0");
        }
    }

    const CarData* car = data->GetCarData(id);
    if (car == nullptr) {
        // A record naming a car that is no longer configured shows the first car instead of
        // leaving the garage with nothing to act on.
        car = &data->CarDataList.front();
        Log::Error(
            "The garage was asked for car {0}, which has no configuration; car {1} is "
            "shown.",
            id, car->Id);
        // The id follows the substitution, so the texts, m_CurrentId and the action button all
        // refer to the car chosen instead.
        id = car->Id;
    }
    const std::string number = std::to_string(id);
    if (Engine::Ui::Text* name = Name.Get()) {
        name->SetText(Localized("CarData.Name" + number));
    }
    if (Engine::Ui::Text* desc = Desc.Get()) {
        desc->SetText(Localized("CarData.Desc" + number));
    }

    auto model = Engine::Assets::LoadTemplate(car->Path);
    // A missing template or turntable point costs only the model: the conditions and action below
    // are still set, and the car can still be used or unlocked.
    Engine::SceneObject* point = Point.Get();
    if (Engine::SceneObject* shown = model != nullptr && point != nullptr
                                         ? model->Instantiate(GetScene(), point)
                                         : nullptr) {
        // Our car templates are built around the middle of their footprint, so a car of any
        // length stands centred on the turntable at the point itself.
        shown->GetTransform().SetLocalPosition(glm::vec3(0.0f));
        m_Car = shown;
    } else {
        Log::Error("The garage cannot show car {0}: its template {1} cannot be built.", id,
                   car->Path);
    }

    const bool owned = Owned(player, *car);
    // Decided here and only read on a click, so anything that changes ownership must call
    // RefreshData again or the button would keep its old action.
    m_Action = owned ? Action::UseCar : Action::UnlockCar;
    ShowConditions(*car, owned);
    m_CurrentId = id;
}

void Garage::ShowConditions(const CarData& car, bool owned) {
    Engine::SceneObject* useLabel = Child(Use.Get(), "UseLabel");
    Engine::SceneObject* adLabel = Child(Use.Get(), "AdLabel");
    Engine::SceneObject* tip = Owner().Find("Data/Border/Tip");
    Engine::SceneObject* ways = Owner().Find("Data/Border/Tip/UnlockWay");
    Engine::SceneObject* ads = ways != nullptr ? ways->Find("Ads") : nullptr;
    Engine::SceneObject* distance = ways != nullptr ? ways->Find("Distance") : nullptr;
    const auto showLabel = [&](std::string_view sourceText) {
        if (auto* text = ChildComponent<Engine::Ui::Text>(useLabel)) {
            text->SetText(ScreenTexts::Localized(sourceText));
        }
        SetActive(useLabel, true);
        SetActive(adLabel, false);
    };

    if (owned) {
        showLabel(ScreenTexts::UseCar);
        SetActive(tip, false);
        // The state of Ads and Distance is left alone here, as both sit under the hidden tip and
        // are set again before it is next shown.
        return;
    }
    if (car.UnlockType == UnlockType::Ads) {
        SetActive(adLabel, true);
        SetActive(useLabel, false);
        SetActive(ads, true);
        SetActive(distance, false);
        // Both counts go to the bar and the label: 2 videos watched of 5 needed fills 0.4 and
        // reads "2/5". The casts matter, as whole-number division would give 0 until the last
        // video.
        const std::int32_t watched = Game::CentralControl()->UserData.CheckAdTimesByCarId(car.Id);
        const std::int64_t needed = car.UnlockValue;
        if (auto* fill = ChildComponent<Engine::Ui::Image>(
                Owner().Find("Data/Border/Tip/UnlockWay/Ads/Progress/Fill"))) {
            // A car that needs no video at all reads as complete rather than as 0 / 0.
            fill->SetFillAmount(
                needed > 0 ? static_cast<float>(watched) / static_cast<float>(needed) : 1.0f);
        }
        if (auto* label = ChildComponent<Engine::Ui::Text>(
                Owner().Find("Data/Border/Tip/UnlockWay/Ads/Progress/Label"))) {
            label->SetText(
                QuorvelFramework::Runtime::Utility::Text::Format("{0}/{1}", watched, needed));
        }
    } else {
        // An unowned car of any type other than Ads ends up here and is presented as a distance:
        // an UnlockValue of 500 reads "500m".
        SetActive(distance, true);
        SetActive(ads, false);
        if (auto* label = ChildComponent<Engine::Ui::Text>(distance)) {
            label->SetText(std::to_string(car.UnlockValue) + "m");
        }
        showLabel(ScreenTexts::UnlockCar);
    }
    SetActive(tip, true);
}

void Garage::OnUseClicked() {
    if (m_Action == Action::UseCar) {
        UseCar();
    } else {
        UnlockCar();
    }
}

void Garage::UseCar() {
    CentralControlComponent* central = Game::CentralControl();
    central->UserData.CarId = m_CurrentId;
    central->GenerateCar();
    // Kept at once: a choice that waited for the next round's save would be lost to a crash
    // or a killed process before then.
    central->Save();
    if (LobbyComponent* lobby = LobbyComponent::Current()) {
        lobby->BackToMainByUseCar();
    }
}

void Garage::UnlockCar() {
    const CarData* car = Game::Data()->GetCarData(m_CurrentId);
    if (car == nullptr) {
        return;
    }
    CentralControlComponent* central = Game::CentralControl();
    if (car->UnlockType == UnlockType::Ads) {
        // The player may browse on, or the garage may be gone, before the video ends, so the
        // callback keeps the id of the car it was offered for and reaches the garage through a Ref
        // that it checks.
        const std::int32_t id = m_CurrentId;
        const Engine::Ref<Garage> self(this);
        OfferRewardVideo([self, id] {
            if (Garage* garage = self.Get()) {
                garage->OnRewardVideoWatched(id);
            }
        });
        return;
    }
    // Reaching the distance exactly is enough: for a value of 500, a best of 500 unlocks the car
    // and 499 gets the toast.
    if (central->UserData.BestScore < car->UnlockValue) {
        ScreenTexts::Toast(ScreenTexts::DistanceTooShort);
        return;
    }
    central->UserData.UnlockCar(car->Id);
    central->Save();
    Game::Lobby()->ShowUnlockCarPanel(car->Id);
    // No arrival animation, since the same car stays; the call switches the button from unlocking
    // to using.
    RefreshData(car->Id, false);
}

void Garage::OnRewardVideoWatched(std::int32_t id) {
    const CarData* car = Game::Data()->GetCarData(id);
    CentralControlComponent* central = Game::CentralControl();
    UserData& player = central->UserData;
    // A second video finishing for a car already won (two shown before either paid) neither
    // counts nor presents the car again.
    if (car == nullptr || Owned(player, *car)) {
        return;
    }
    const std::int32_t count = player.AddShowAdTimesByCarId(id);
    // With an UnlockValue of 3, a count of 1 or 2 only moves the progress bar and a count of 3
    // unlocks the car.
    if (count >= car->UnlockValue) {
        player.UnlockCar(id);
        Game::Lobby()->ShowUnlockCarPanel(id);
    }
    RefreshData(id, false);
    // Saved even when the car is still locked, so that progress towards it is not lost.
    central->Save();
}

}  // namespace Skarden
