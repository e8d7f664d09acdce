#pragma once

#include "engine/physics/RigidBody.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "game/Game.hpp"
#include "game/round/CarControl.hpp"
#include "game/round/CentralControlComponent.hpp"

namespace Testing {

// The round as the car body and the camera see it: the round owner in the hub's slot, holding
// a car controller on its body. There is no physics world, so the car stays where it is put
// and keeps the velocity it is given.
class CarTestScene {
  public:
    CarTestScene() {
        scene.MakeCurrent();
        Engine::SceneObject* owner = scene.CreateObject("CentralControl");
        central = owner->AddComponent<Skarden::CentralControlComponent>();
        // Its start-up sequence (record, car model, lobby) is not what these tests look at.
        central->SetEnabled(false);
        car = scene.CreateObject("Car");
        body = car->AddComponent<Engine::RigidBody>();
        control = car->AddComponent<Skarden::CarControl>();
        central->CarControl = control;
        Skarden::Game::CentralControlSlot().Fill();
    }

    void Run(int frames, float step = 1.0f / 30.0f) {
        for (int i = 0; i < frames; ++i) {
            scene.Frame(step);
        }
    }

    Engine::Scene scene;
    Skarden::CentralControlComponent* central = nullptr;
    Engine::SceneObject* car = nullptr;
    Engine::RigidBody* body = nullptr;
    Skarden::CarControl* control = nullptr;
};

}  // namespace Testing
