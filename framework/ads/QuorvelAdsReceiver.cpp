/*
 * Takes the ad library's JSON replies, sent as messages to a named scene object, and hands each to
 * the matching callback in QuorvelAdsCallback. GetInstance provides the object and its component,
 * which must exist in the scene for a reply to find them. OnMessage lets through the one expected
 * method name, and OnJavaCallback parses the text and picks the callback. Malformed messages,
 * unknown names and replies without parameters are logged and dropped.
 */
#include "framework/ads/QuorvelAdsReceiver.hpp"

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Log.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "framework/ads/QuorvelAdsCallback.hpp"

namespace QuorvelFramework::Runtime {

QuorvelAdsReceiver* QuorvelAdsReceiver::GetInstance() {
    Engine::Scene* scene = Engine::Scene::Current();
    if (scene == nullptr) {
        return nullptr;
    }
    Engine::SceneObject* object = scene->FindObject(kObjectName, true);
    if (object == nullptr) {
        object = scene->CreateObject(std::string(kObjectName));
    }
    // An object that already has the component is reused, so repeated calls do not add a second
    // receiver that would answer twice.
    if (auto* receiver = object->GetComponent<QuorvelAdsReceiver>()) {
        return receiver;
    }
    return object->AddComponent<QuorvelAdsReceiver>();
}

bool QuorvelAdsReceiver::OnMessage(std::string_view name, std::string_view argument) {
    if (name != kMethodName) {
        return false;
    }
    OnJavaCallback(argument);
    return true;
}

void QuorvelAdsReceiver::OnJavaCallback(std::string_view message) {
    Engine::Log::Info(message);
    // The last argument turns exceptions off: text that is not JSON gives a discarded value, which
    // fails the is_object test below.
    const nlohmann::json reply = nlohmann::json::parse(message, nullptr, false);
    if (!reply.is_object() || !reply.contains("methodName") || !reply["methodName"].is_string()) {
        return;
    }
    const std::string methodName = reply["methodName"].get<std::string>();
    Engine::Log::Info(methodName);
    nlohmann::json parameters = nlohmann::json::array();
    // A missing list leaves an empty array and a list of the wrong kind becomes null; the check
    // before the call drops both.
    if (const auto list = reply.find("paramList"); list != reply.end()) {
        if (list->is_array()) {
            Engine::Log::Info("参数数量" + std::to_string(list->size()));
            parameters = *list;
        } else {
            Engine::Log::Info("没有参数");
            parameters = nullptr;
        }
    }
    const QuorvelAdsCallback::Callback* callback = nullptr;
    if (methodName == "RewardVerifyComplete") {
        callback = &QuorvelAdsCallback::RewardVerifyCompleteCallback;
    } else if (methodName == "InterstitialShow") {
        callback = &QuorvelAdsCallback::InterstitialShowCallback;
    } else if (methodName == "RewardVideoError") {
        callback = &QuorvelAdsCallback::RewardVideoErrorCallback;
    } else if (methodName == "RewardVideoFailed") {
        callback = &QuorvelAdsCallback::RewardVideoFailedCallback;
    } else {
        return;
    }
    // An empty list stops even a reward reply, so the sender must pass at least one parameter.
    // With [7] the callback does run, but gets no text.
    if (!parameters.is_array() || parameters.empty() || !*callback) {
        return;
    }
    const std::optional<std::string> first =
        parameters[0].is_string() ? std::optional(parameters[0].get<std::string>()) : std::nullopt;
    // A copy: the callback may replace itself (a one-shot handler clears its request).
    const QuorvelAdsCallback::Callback call = *callback;
    call(first);
}

}  // namespace QuorvelFramework::Runtime
