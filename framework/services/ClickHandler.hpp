#pragma once

#include <string>
#include <string_view>

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"

namespace QuorvelFramework::Runtime {

// The click sound of a clickable interface element: put it on the element's object with
// `Audio` naming an AudioEnum value ("Button"), and have the element call OnClick() when it is
// clicked (or send the object the message "OnClick"). `Feedback` asks for a haptic tap as
// well. Main thread only.
class ClickHandler : public Engine::Component {
  public:
    static const Engine::FieldList<ClickHandler>& Fields();

    void OnClick();
    bool OnMessage(std::string_view name, std::string_view argument) override;

    std::string Audio;
    bool Feedback = false;
};

}  // namespace QuorvelFramework::Runtime
