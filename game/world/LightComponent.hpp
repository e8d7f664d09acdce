#pragma once

#include "engine/assets/FieldCodec.hpp"
#include "engine/render/Light.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/Task.hpp"
#include "framework/core/QuorvelFrameworkComponent.hpp"
#include "game/parts/LightPart.hpp"

namespace Skarden {

// The scene's sun and the garage spotlight. During a thunderstorm it flashes the sun: bursts
// of up to five flashes 30 seconds apart, each burst ending with the sun back at its normal
// intensity of 1. Main thread only.
class LightComponent : public QuorvelFramework::Runtime::QuorvelFrameworkComponent,
                       public LightPart {
  public:
    static const Engine::FieldList<LightComponent>& Fields();

    Engine::Ref<Engine::Light> DirectionalLight;
    Engine::Ref<Engine::Light> CarLight;

    void SetLightningEnable(bool enable) override;
    Engine::Light* GarageLight() const override { return CarLight.Get(); }
    bool LightningEnabled() const { return m_LightningEnable; }
    Engine::Task Lightning();

  private:
    void SetSun(float intensity);

    bool m_LightningEnable = false;
    Engine::TaskHandle m_Lightning;
};

}  // namespace Skarden
