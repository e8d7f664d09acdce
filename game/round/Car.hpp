#pragma once

#include <vector>

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Object.hpp"

namespace Engine {
class ParticleSystem;
}  // namespace Engine

namespace Skarden {

class Wheel;

// The parts of one car model that the car controller and the world reach: its wheels, its
// particle systems and the perches for ambient birds. Data only; the model's template fills it.
class Car : public Engine::Component {
  public:
    static const Engine::FieldList<Car>& Fields();

    std::vector<Engine::Ref<Wheel>> Wheels;
    // The nitrous flame, recoloured and scaled per nitrous level by the controller.
    Engine::Ref<Engine::ParticleSystem> N2OSystemParticle;
    // The propeller wash while fuel burns.
    Engine::Ref<Engine::ParticleSystem> PropellerParticle;
    // The burst at the jump; a model may have none.
    Engine::Ref<Engine::ParticleSystem> JumpParticle;
    // Parent of the points where ambient birds sit on the car.
    Engine::Ref<Engine::SceneObject> BirdPoints;
};

}  // namespace Skarden
