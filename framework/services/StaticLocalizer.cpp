#include "framework/services/StaticLocalizer.hpp"

#include <typeinfo>

#include "engine/assets/Assets.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "framework/core/Game.hpp"
#include "framework/core/Log.hpp"
#include "framework/services/LocalizationComponent.hpp"

namespace QuorvelFramework::Runtime {

const Engine::FieldList<StaticLocalizer>& StaticLocalizer::Fields() {
    static const auto fields = Engine::FieldList<StaticLocalizer>()
                                   .Field("Target", &StaticLocalizer::m_Target)
                                   .Field("Key", &StaticLocalizer::m_Key);
    return fields;
}

void StaticLocalizer::OnCreate() {
    if (!m_Target) {
        m_Target = Owner().GetComponent<Engine::Ui::Graphic>();
    }
}

void StaticLocalizer::OnEnable() {
    if (m_Registered) {
        return;
    }
    auto* localization = Game::GetComponent<LocalizationComponent>();
    if (localization == nullptr) {
        return;
    }
    m_Registered = true;
    localization->AppendToLocalizationCollection(this);
    // Before the start sequence chose the language there are no texts yet; its DoLocalize
    // pass labels this one then.
    if (localization->GetLanguage() != Language::Unspecified) {
        DoLocalize();
    }
}

void StaticLocalizer::DoLocalize() {
    Engine::Ui::Graphic* target = m_Target.Get();
    if (target == nullptr) {
        Log::Error("{0} has a null Target Localization.", Owner().Path());
        return;
    }
    auto* localization = Game::GetComponent<LocalizationComponent>();
    const std::string text =
        localization != nullptr ? localization->GetString(m_Key) : "<NoKey>" + m_Key;
    // Only the exact types: a label of a derived type keeps its text.
    if (typeid(*target) == typeid(Engine::Ui::Text)) {
        static_cast<Engine::Ui::Text*>(target)->SetText(text);
    } else if (typeid(*target) == typeid(Engine::Ui::Image)) {
        // A text that names no resource leaves the image without a sprite.
        auto* image = static_cast<Engine::Ui::Image*>(target);
        image->SetSprite(Engine::Assets::Exists(text) ? Engine::Ui::Sprite::Load(text)
                                                      : Engine::Ui::Sprite{});
    }
}

}  // namespace QuorvelFramework::Runtime
