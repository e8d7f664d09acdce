/*
 * Builds a playable game without a window. RegisterAllComponents makes the component types and the
 * desktop libraries known, and must run before a scene is loaded. The GameSession constructor then
 * fills the scene with its services and puts an Application on top, and Load builds a scene
 * resource into it.
 */
#include "app/play/GameSession.hpp"

#include "app/play/DesktopLibraries.hpp"
#include "app/play/InterfaceKeys.hpp"

#include "engine/animation/Animators.hpp"
#include "engine/assets/Assets.hpp"
#include "engine/assets/Template.hpp"
#include "engine/audio/AudioDevice.hpp"
#include "engine/input/Input.hpp"
#include "engine/net/HttpClient.hpp"
#include "engine/physics/PhysicsComponents.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/render/RenderAnimation.hpp"
#include "engine/render/RenderComponents.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/tween/Tweens.hpp"
#include "engine/ui/UiComponents.hpp"
#include "game/GameComponents.hpp"
#include "game/PauseControl.hpp"
#include "game/lobby/LobbyComponents.hpp"
#include "game/round/CarBodyComponents.hpp"
#include "game/round/RoundComponents.hpp"
#include "game/screens/ScreenComponents.hpp"
#include "game/world/WorldComponents.hpp"

namespace Skarden {

void RegisterAllComponents() {
    Engine::RegisterPhysicsComponents();
    Engine::RegisterRenderComponents();
    Engine::RegisterRenderAnimationProperties();
    Engine::RegisterUiComponents();
    RegisterGameComponents();
    RegisterLobbyComponents();
    RegisterRoundComponents();
    RegisterCarBodyComponents();
    RegisterWorldComponents();
    RegisterScreenComponents();
    RegisterDesktopLibraries();
}

GameSession::GameSession(const Backends& backends) {
    // Comes before the systems are added, so the scene is already the current one while they are
    // set up.
    m_Scene.MakeCurrent();
    // Each steps at its place in Engine::SystemOrder, whatever the order here.
    m_Scene.AddSystem<Engine::Input>(&m_Input);
    m_Scene.AddSystem<PauseControl>();
    m_Scene.AddSystem<InterfaceKeys>();
    m_Scene.AddSystem<Engine::PhysicsWorld>(backends.physics);
    Engine::Tweens::Of(m_Scene);
    Engine::Animators::Of(m_Scene);
    m_Scene.AddSystem<Engine::AudioDevice>(backends.audio);
    m_Scene.AddSystem<Engine::HttpClient>(Engine::CreateHttpTransport(backends.http));
    // Until a window gives it OpenGL nothing shows the picture, so nothing is gathered for it.
    Engine::Renderer::Of(m_Scene).SetBackend(
        Engine::CreateNullRenderBackend({1280, 720}, Engine::NullFrames::Skipped));
    // Made before the scene is built, so that the scene's run settings (the target frame
    // rate) reach it when their component is created.
    m_Application = std::make_unique<Engine::Application>(m_Scene);
}

GameSession::~GameSession() {
    // Members go in reverse order of declaration: the application, the input, then the scene.
    // Clearing first empties the scene while the input it was given a pointer to, and the
    // application, still exist.
    m_Scene.Clear();
}

bool GameSession::Load(std::string_view scenePath, std::string& error) {
    auto sceneTemplate = Engine::Assets::LoadTemplate(scenePath);
    // A failed load returns before the scene is touched.
    if (sceneTemplate == nullptr) {
        error = "cannot load the scene '" + std::string(scenePath) + "'";
        return false;
    }
    // The result counts problems, so anything above zero is a failure. Nothing is cleared from
    // m_Scene on this path, so after a false result it may hold a partly built scene.
    if (int problems = sceneTemplate->InstantiateScene(m_Scene); problems > 0) {
        error = "the scene '" + std::string(scenePath) + "' has " + std::to_string(problems) +
                " problem(s); see the errors above";
        return false;
    }
    return true;
}

}  // namespace Skarden
