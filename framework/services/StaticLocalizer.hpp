#pragma once

#include <string>

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"
#include "engine/ui/Graphic.hpp"

namespace QuorvelFramework::Runtime {

// Labels its object from the dictionaries: when it first becomes active it registers with
// the localization component and sets its target, a text (to the key's text) or an image (to
// the sprite at the resource path the key's text names). Without a configured target it
// takes the text or image on its own object.
//   {"type": "StaticLocalizer", "Key": "Dialog.OK"}
class StaticLocalizer : public Engine::Component {
  public:
    static const Engine::FieldList<StaticLocalizer>& Fields();

    Engine::Ui::Graphic* Target() const { return m_Target.Get(); }
    void SetTarget(Engine::Ui::Graphic* target) { m_Target = target; }
    const std::string& Key() const { return m_Key; }
    void SetKey(std::string key) { m_Key = std::move(key); }

    void DoLocalize();

  protected:
    void OnCreate() override;
    void OnEnable() override;

  private:
    Engine::Ref<Engine::Ui::Graphic> m_Target;
    std::string m_Key;
    bool m_Registered = false;
};

}  // namespace QuorvelFramework::Runtime
