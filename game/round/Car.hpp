#pragma once

#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Object.hpp"

namespace Engine {
class ParticleSystem;
}  // namespace Engine

namespace Skarden {

class Wheel;

// The parts of one car model that the car controller and the world reach: its wheels, its
// particle systems and the perches for ambient birds; the model's template fills them. It also
// puts the model back as its template built it, so that a round can start again on the same
// model instead of a new copy.
class Car : public Engine::Component {
  public:
    static const Engine::FieldList<Car>& Fields();

    // Back to how a new copy of the template starts: every part of the model where the template
    // placed it, the wheels still with no tire marks, the particle systems new and the engine
    // sound about to start again. Takes no heap.
    void Renew();

    std::vector<Engine::Ref<Wheel>> Wheels;
    // The nitrous flame, recoloured and scaled per nitrous level by the controller.
    Engine::Ref<Engine::ParticleSystem> N2OSystemParticle;
    // The propeller wash while fuel burns.
    Engine::Ref<Engine::ParticleSystem> PropellerParticle;
    // The burst at the jump; a model may have none.
    Engine::Ref<Engine::ParticleSystem> JumpParticle;
    // Parent of the points where ambient birds sit on the car.
    Engine::Ref<Engine::SceneObject> BirdPoints;

  protected:
    void OnCreate() override;

  private:
    // Where the template placed one part of the model, kept when the model was made.
    struct Placement {
        Engine::Ref<Engine::SceneObject> part;
        glm::vec3 position;
        glm::quat rotation;
        glm::vec3 scale;
    };
    void KeepPlacements(Engine::SceneObject& part);

    std::vector<Placement> m_Placements;
    std::vector<Engine::ParticleSystem*> m_ParticleSystems;
};

}  // namespace Skarden
