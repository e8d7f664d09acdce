#pragma once

#include <string>
#include <string_view>

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"
#include "engine/ui/PointerHandler.hpp"

namespace QuorvelFramework::Runtime {

// The click sound of a clickable interface element: put it on the element's object (beside
// its button) with `Audio` naming an AudioEnum value ("Button"); every pointer click on the
// element then plays that interface sound, whatever the button's own click actions are. Code
// and content can click it too: OnClick(), or the message "OnClick" to its object. `Feedback`
// asks for a haptic tap as well. Main thread only.
class ClickHandler : public Engine::Component, public Engine::Ui::PointerHandler {
  public:
    static const Engine::FieldList<ClickHandler>& Fields();

    void OnClick();
    void OnPointerClick(const Engine::Ui::PointerEvent&) override { OnClick(); }
    bool OnMessage(std::string_view name, std::string_view argument) override;

    std::string Audio;
    bool Feedback = false;
};

}  // namespace QuorvelFramework::Runtime
