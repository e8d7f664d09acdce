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

// The backends of a session's services, by name; the one place where they are chosen.
struct Backends {
    // "bullet", or "null" (nothing moves by itself).
    std::string physics = "bullet";
    // "null" keeps time without a device (headless runs, tests), "auto" plays on the sound
    // card when one opens, "openal" insists on it.
    std::string audio = "null";
    // "curl", or "null" (no network: every request fails at once).
    std::string http = "curl";
};

// One running game without a window: the scene with its services (input from a script, the
// pause control, physics, tweens, animators, audio, HTTP), driven frame by frame by an
// Application. The program and the tests build their game through it. The renderer is the
// null one until a window gives it OpenGL.
class GameSession {
  public:
    explicit GameSession(const Backends& backends = {});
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
