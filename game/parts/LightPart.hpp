#pragma once

namespace Engine {
class Light;
}  // namespace Engine

namespace Skarden {

// What the weather asks of the sun and the garage light.
class LightPart {
  public:
    virtual ~LightPart() = default;
    // Let lightning flash the sun now and then (a thunderstorm), or stop it.
    virtual void SetLightningEnable(bool enable) = 0;
    // The spotlight over the garage's turntable, which the lobby fades in and out; null when
    // the scene has none.
    virtual Engine::Light* GarageLight() const = 0;
};

}  // namespace Skarden
