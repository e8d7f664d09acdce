#pragma once

namespace Engine {
class SceneObject;
}  // namespace Engine

namespace Skarden {

// What the round and the road ask of the ambient spawner.
class DynamicObjectSpawnPart {
  public:
    virtual ~DynamicObjectSpawnPart() = default;
    virtual void RemoveAllSittingBirds() = 0;
    // (Re)start the birds that land on the car, one on each child of `birdPoints` (the car
    // body's perches); none without perches.
    virtual void GenerateSittingBirds(const Engine::SceneObject* birdPoints) = 0;
    virtual void GenerateCloseOtherCar() = 0;
    // The floating origin moved the world back by `distance` along z: move the traffic and
    // whatever flies in the sky with it.
    virtual void MoveBack(float distance) = 0;
};

}  // namespace Skarden
