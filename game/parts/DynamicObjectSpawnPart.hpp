#pragma once

#include "framework/parts/StandIn.hpp"

namespace Skarden {

// What the round asks of the ambient spawner.
class DynamicObjectSpawnPart {
  public:
    virtual ~DynamicObjectSpawnPart() = default;
    virtual void RemoveAllSittingBirds() = 0;
    virtual void GenerateSittingBirds() = 0;
    virtual void GenerateCloseOtherCar() = 0;
};

class DynamicObjectSpawnStandIn final : public DynamicObjectSpawnPart,
                                        public QuorvelFramework::Runtime::StandIn {
  public:
    DynamicObjectSpawnStandIn() : StandIn("DynamicObjectSpawn") {}
    void RemoveAllSittingBirds() override { Tell("RemoveAllSittingBirds"); }
    void GenerateSittingBirds() override { Tell("GenerateSittingBirds"); }
    void GenerateCloseOtherCar() override { Tell("GenerateCloseOtherCar"); }
};

}  // namespace Skarden
