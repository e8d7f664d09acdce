#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Template.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/SceneObject.hpp"
#include "framework/core/QuorvelFrameworkComponent.hpp"
#include "framework/parts/ToastPart.hpp"

namespace QuorvelFramework::Runtime {

// A toast on screen: its text and its object.
struct ToastData {
    std::string Value;
    Engine::Ref<Engine::SceneObject> Object;
};

// Short messages that float 300 units up the screen over one second and vanish; the same text
// is never on screen twice at once. Each toast is a copy of "UIPrefab/Toast" (its child
// "Label" holds the text) under this component's object, which sits on a canvas.
//   {"type": "ToastComponent"}
class ToastComponent : public QuorvelFrameworkComponent, public ToastPart {
  public:
    static constexpr float kRise = 300.0f;
    static constexpr float kSeconds = 1.0f;

    void MakeText(std::string_view text) override;
    const std::vector<ToastData>& ToastDataList() const { return m_ToastDataList; }

  protected:
    void OnCreate() override;

  private:
    std::shared_ptr<const Engine::Template> m_Toast;
    std::vector<ToastData> m_ToastDataList;
};

}  // namespace QuorvelFramework::Runtime
