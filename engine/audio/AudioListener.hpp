#pragma once

#include "engine/scene/Component.hpp"

namespace Engine {

class AudioDevice;

// Where the scene is heard from (usually on the camera): its position and facing place every
// audio source. When several are enabled, the one enabled last hears.
class AudioListener : public Component {
  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class AudioDevice;

    AudioDevice* m_Device = nullptr;
};

}  // namespace Engine
