#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/app/Application.hpp"
#include "engine/input/ScriptedInput.hpp"
#include "engine/scene/Scene.hpp"

namespace Skarden {

// Every component type the game's content names: the engine's, the framework's and the
// game's own. Called once at start-up, before any scene is loaded.
void RegisterAllComponents();

// One running game without a window: the scene with its services (physics on Bullet, tweens,
// animators, null audio, input from a script), driven frame by frame by an Application.
class GameSession {
  public:
    // Sound goes to the named audio backend: "null" keeps time without a device (headless
    // runs, tests), "auto" plays on the sound card when one opens.
    explicit GameSession(const std::string& audioBackend = "null");
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Build a scene resource into the scene; false after an error line naming it.
    bool Load(std::string_view scenePath, std::string& error);

    Engine::Scene& Scene() { return m_Scene; }
    Engine::ScriptedInput& Input() { return m_Input; }
    Engine::Application& App() { return *m_Application; }

  private:
    Engine::Scene m_Scene;
    Engine::ScriptedInput m_Input;
    std::unique_ptr<Engine::Application> m_Application;
};

}  // namespace Skarden
