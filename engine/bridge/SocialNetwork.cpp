/*
 * Turns the game's calls into static calls on the service's Java class, and the service's text
 * messages back into callbacks. Init puts the callbacks on a receiver component in the current
 * scene, then passes that object's name to the service, which addresses its replies to it;
 * OnMessage matches them by name.
 */
#include "engine/bridge/SocialNetwork.hpp"

#include <optional>
#include <string>

#include "engine/bridge/JavaBridge.hpp"
#include "engine/core/Log.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"

namespace Engine::Bridge {

namespace {

std::optional<Value> Call(std::string_view method, Arguments arguments = {}) {
    // Opened anew for each call, so a service registered later is found without any set-up here.
    const std::optional<JavaClass> service = JavaClass::Open(SocialNetwork::JavaClassName);
    return service ? service->CallStatic(method, std::move(arguments)) : std::nullopt;
}

SocialNetworkReceiver* Receiver() {
    Scene* scene = Scene::Current();
    if (scene == nullptr) {
        return nullptr;
    }
    // Finds or makes both the object and its component, so repeated calls in one scene return the
    // same receiver. The result is null only without a current scene.
    SceneObject* object = scene->FindObject(SocialNetwork::ReceiverName, true);
    if (object == nullptr) {
        object = scene->CreateObject(std::string(SocialNetwork::ReceiverName));
    }
    if (auto* receiver = object->GetComponent<SocialNetworkReceiver>()) {
        return receiver;
    }
    return object->AddComponent<SocialNetworkReceiver>();
}

}  // namespace

bool SocialNetwork::IsInitialized() {
    const std::optional<Value> answer = Call(JavaClassStaticMethod_IsInitialized);
    // A missing class, a missing method and an answer that is not a bool all read as not
    // initialised.
    const bool* initialized = answer ? std::get_if<bool>(&*answer) : nullptr;
    return initialized != nullptr && *initialized;
}

void SocialNetwork::Init(std::function<void()> onInitComplete,
                         std::function<void(bool isGameShown)> onGameVisibilityChanged) {
    // The callbacks are in place before the service starts, so even an immediate reply would reach
    // them.
    if (SocialNetworkReceiver* receiver = Receiver()) {
        receiver->onInitComplete = std::move(onInitComplete);
        receiver->onGameVisibilityChanged = std::move(onGameVisibilityChanged);
    }
    Call(JavaClassStaticMethod_Init, {std::string(ReceiverName)});
}

void SocialNetwork::ActivateApp() {
    Call(JavaClassStaticMethod_ActivateApp);
}

bool SocialNetworkReceiver::OnMessage(std::string_view name, std::string_view argument) {
    if (name == SocialNetwork::OnInitComplete) {
        if (onInitComplete) {
            onInitComplete();
        }
        // True means the message name is known, even when no callback is set or the argument is
        // ignored; only other names give false.
        return true;
    }
    if (name == SocialNetwork::OnGameVisibilityChanged) {
        if (argument != "True" && argument != "False") {
            Log::Warning("The social network's visibility reply '" + std::string(argument) +
                         "' is neither True nor False; it is ignored.");
        } else if (onGameVisibilityChanged) {
            onGameVisibilityChanged(argument == "True");
        }
        return true;
    }
    return false;
}

}  // namespace Engine::Bridge
