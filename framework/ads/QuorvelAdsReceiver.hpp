#pragma once

#include <string_view>

#include "engine/scene/Component.hpp"

namespace QuorvelFramework::Runtime {

// The scene object through which the maker's ad library replies: a JSON message
// {"methodName": NAME, "paramList": [...]} delivered to "QuorvelAdsGameObject" as
// "OnJavaCallback", on the main thread. The reply calls the QuorvelAdsCallback of its name with
// its first parameter; a reply without a name, with another name, without parameters or with
// no callback set is ignored.
class QuorvelAdsReceiver : public Engine::Component {
  public:
    static constexpr std::string_view kObjectName = "QuorvelAdsGameObject";
    static constexpr std::string_view kMethodName = "OnJavaCallback";

    // The receiver of the current scene, made (with its object) on first use.
    static QuorvelAdsReceiver* GetInstance();

    void OnJavaCallback(std::string_view message);
    bool OnMessage(std::string_view name, std::string_view argument) override;
};

}  // namespace QuorvelFramework::Runtime
