#pragma once

#include <cstdint>

#include "engine/animation/Animator.hpp"
#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Text.hpp"

namespace Skarden {

struct CarData;

// The garage screen: one car at a time on the turntable point, stepped through in garage order
// (owned cars first, then by OrderId) with the arrows. Its one action button uses an owned car,
// unlocks a distance car whose threshold the best distance has reached, or plays a rewarded
// video towards an ad car. Below its object: "Data/Border/Tip" (the unlock conditions, hidden
// for owned cars) with "UnlockWay/Ads/Progress/Fill", "UnlockWay/Ads/Progress/Label" and
// "UnlockWay/Distance". The lobby enters it (Enter) and leaves it. Main thread.
//   {"type": "Garage", "Name": {"ref": "Data/Name"}, "Desc": {"ref": "Data/Desc"},
//    "Use": {"ref": "Data/Use"}, "Point": {"ref": "Stage/Turntable/Point"},
//    "GarageAnimator": {"ref": "Stage/Turntable/Point"}, "LeftButton": {"ref": "Data/Left"},
//    "RightButton": {"ref": "Data/Right"}}
class Garage : public Engine::Component {
  public:
    static const Engine::FieldList<Garage>& Fields();

    Engine::Ref<Engine::Ui::Text> Name;
    Engine::Ref<Engine::Ui::Text> Desc;
    // Children "UseLabel" (text) and "AdLabel" (the video action's label).
    Engine::Ref<Engine::Ui::Button> Use;
    Engine::Ref<Engine::SceneObject> Point;
    // Triggers "CarArrival0" (a car browsed to) and "CarArrival1" (the garage entered).
    Engine::Ref<Engine::Animator> GarageAnimator;
    // The arrows.
    Engine::Ref<Engine::Ui::Button> LeftButton;
    Engine::Ref<Engine::Ui::Button> RightButton;

    // Show the car in use.
    void Enter();
    // Show or hide the garage's screen ("Data"); the turntable stays in the world.
    void SetScreenVisible(bool visible);
    bool ScreenVisible() const;
    // The car before and after the shown one, wrapping at the ends.
    void Left();
    void Right();
    // Show car `id`: its model on the turntable, its name and description, and the action and
    // conditions its ownership and unlock rule give.
    void RefreshData(std::int32_t id, bool playAnimation);

    std::int32_t CurrentId() const { return m_CurrentId; }
    // The model on show, or null.
    Engine::SceneObject* ShownCar() const { return m_Car.Get(); }

  protected:
    void OnCreate() override;

  private:
    enum class Action { UseCar, UnlockCar };
    void OnUseClicked();
    void UseCar();
    void UnlockCar();
    void OnRewardVideoWatched(std::int32_t id);
    void ShowConditions(const CarData& car, bool owned);

    Engine::Ref<Engine::SceneObject> m_Car;
    std::int32_t m_CurrentId = 0;
    Action m_Action = Action::UseCar;
};

}  // namespace Skarden
