#pragma once

#include <functional>
#include <string_view>

#include "engine/scene/Component.hpp"

namespace Engine::Bridge {

// The social-network service as the game calls it: whether it is initialised, its start with
// two callbacks, and the report of an app activation. The calls go to the service's Java class
// by name; the service answers through the scene object ReceiverName ("OnInitComplete", and
// "OnGameVisibilityChanged" with "True" when the game is shown again, "False" while it is
// hidden), whose receiver calls the callbacks on the main thread. Without the class each call
// is the bridge's error line and nothing else. Main thread.
class SocialNetwork {
  public:
    static constexpr std::string_view JavaClassName = "com.quorvel.social.SocialNetwork";
    static constexpr std::string_view JavaClassStaticMethod_IsInitialized = "isInitialized";
    static constexpr std::string_view JavaClassStaticMethod_Init = "init";
    static constexpr std::string_view JavaClassStaticMethod_ActivateApp = "activateApp";
    static constexpr std::string_view ReceiverName = "SocialNetworkGameObject";
    static constexpr std::string_view OnInitComplete = "OnInitComplete";
    static constexpr std::string_view OnGameVisibilityChanged = "OnGameVisibilityChanged";

    static bool IsInitialized();
    // Sets the receiver's callbacks (a later Init replaces them) and starts the service.
    static void Init(std::function<void()> onInitComplete,
                     std::function<void(bool isGameShown)> onGameVisibilityChanged);
    static void ActivateApp();
};

// The scene object's component that hears the service's replies. Made by SocialNetwork::Init
// in the current scene; it goes with that scene.
class SocialNetworkReceiver : public Component {
  public:
    std::function<void()> onInitComplete;
    std::function<void(bool isGameShown)> onGameVisibilityChanged;

    bool OnMessage(std::string_view name, std::string_view argument) override;
};

}  // namespace Engine::Bridge
