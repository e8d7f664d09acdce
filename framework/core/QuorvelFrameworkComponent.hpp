#pragma once

#include "engine/scene/Component.hpp"

namespace QuorvelFramework::Runtime {

// Base of every framework component. Its creation step registers it with the registry
// (QuorvelFramework::Runtime::Game), so that the hub can find it when it first runs. A derived
// component with creation work of its own calls this OnCreate first; no creation step may read
// the hub's slots, which are filled only after every creation step of the scene has run.
class QuorvelFrameworkComponent : public Engine::Component {
  public:
    // Called by Game::OnLauncher; empty here, and no component of the game overrides it.
    virtual void Launcher() {}

  protected:
    void OnCreate() override;
};

}  // namespace QuorvelFramework::Runtime
