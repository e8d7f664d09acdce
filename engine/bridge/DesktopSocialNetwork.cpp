/*
 * Stands in for the service with a small shared state and three static methods registered under
 * its Java class name. The init method only records the receiver and marks a reply as due; the
 * Replies system, added to the current scene, sends it from BeginFrame along with changes of
 * visibility. The registered methods and Current() share one Service, so what init records is what
 * Replies sees.
 */
#include "engine/bridge/DesktopSocialNetwork.hpp"

#include <memory>
#include <string>

#include "engine/bridge/JavaBridge.hpp"
#include "engine/bridge/MessageDelivery.hpp"
#include "engine/bridge/SocialNetwork.hpp"
#include "engine/core/Log.hpp"
#include "engine/input/Input.hpp"
#include "engine/scene/Scene.hpp"

namespace Engine::Bridge {

namespace {

struct Service {
    bool initialized = false;
    // Where the replies go, as the start named it.
    std::string receiver;
    bool initReplyDue = false;
};

// The service as last registered; a scene's replies always speak for it.
std::shared_ptr<Service>& Current() {
    static std::shared_ptr<Service> service;
    return service;
}

// Sends the service's replies at the start of a frame, after the window's events are read.
class Replies final : public SceneSystem {
  public:
    SystemOrder Order() const override { return SystemOrder::Controls; }
    void BeginFrame(Scene&) override {
        // Holds its own reference, so the service outlives this call even if a message handler
        // registers a new one.
        const std::shared_ptr<Service> service = Current();
        if (service == nullptr || !service->initialized) {
            return;
        }
        if (service->initReplyDue) {
            // Cleared before sending, so that a handler which calls init again gets another reply
            // in a later frame.
            service->initReplyDue = false;
            SendMessage(service->receiver, SocialNetwork::OnInitComplete, {});
        }
        // Sends changes only. As m_Shown starts true, a window already behind at the first frame
        // gets "False" right after the init reply, then nothing until it returns.
        if (const bool shown = Input::InFront(); shown != m_Shown) {
            m_Shown = shown;
            SendMessage(service->receiver, SocialNetwork::OnGameVisibilityChanged,
                        shown ? "True" : "False");
        }
    }

  private:
    bool m_Shown = true;
};

}  // namespace

void RegisterDesktopSocialNetwork(std::function<void()> onActivation) {
    auto service = std::make_shared<Service>();
    ClassImplementation social;
    // The result has to hold a bool, as SocialNetwork::IsInitialized accepts no other type.
    social.staticMethods.emplace(
        std::string(SocialNetwork::JavaClassStaticMethod_IsInitialized),
        [service](const Arguments&) { return Value{service->initialized}; });
    social.staticMethods.emplace(
        std::string(SocialNetwork::JavaClassStaticMethod_Init),
        [service](const Arguments& arguments) {
            const auto* receiver =
                arguments.empty() ? nullptr : std::get_if<std::string>(&arguments[0]);
            // Without a current scene there is nowhere to put Replies, so the start is refused and
            // the service stays as it was.
            Scene* scene = Scene::Current();
            if (receiver == nullptr || scene == nullptr) {
                Log::Error("The social network's start names no receiver; it does not start.");
                return Value{};
            }
            service->initialized = true;
            service->receiver = *receiver;
            service->initReplyDue = true;
            // A repeated init in the same scene reuses the system; a second one would report each
            // visibility change twice.
            if (scene->GetSystem<Replies>() == nullptr) {
                scene->AddSystem<Replies>();
            }
            Log::Info("The social network is started (a desktop has no social network).");
            return Value{};
        });
    social.staticMethods.emplace(
        std::string(SocialNetwork::JavaClassStaticMethod_ActivateApp),
        [service, onActivation = std::move(onActivation)](const Arguments&) {
            if (!service->initialized) {
                Log::Error("The social network is not started; the app activation is lost.");
            } else if (onActivation) {
                onActivation();
            }
            return Value{};
        });
    // Points the Replies already in a scene at the new service, which keeps them silent until its
    // own init is called.
    Current() = service;
    JavaRegistry::Register(std::string(SocialNetwork::JavaClassName), std::move(social));
}

}  // namespace Engine::Bridge
