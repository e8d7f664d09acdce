#include "game/round/Car.hpp"

#include "engine/particles/ParticleSystem.hpp"
#include "game/round/Wheel.hpp"

namespace Skarden {

const Engine::FieldList<Car>& Car::Fields() {
    static const auto fields = Engine::FieldList<Car>()
                                   .Field("Wheels", &Car::Wheels)
                                   .Field("N2OSystemParticle", &Car::N2OSystemParticle)
                                   .Field("PropellerParticle", &Car::PropellerParticle)
                                   .Field("JumpParticle", &Car::JumpParticle)
                                   .Field("BirdPoints", &Car::BirdPoints);
    return fields;
}

}  // namespace Skarden
