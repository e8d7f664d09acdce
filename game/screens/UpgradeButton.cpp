/*
 * Runs an upgrade button's looks and press animation. OnCreate finds the parts once and records
 * the authored colours and material, which SetEnable later restores or replaces with the disabled
 * look. Down and Up drive the shadow and the scale of icon and name to opposite ends, each ending
 * the tween still running before starting its own. The shine goes through SetWaveSlider, whether
 * it is set directly or swept by PlayShineEffect. A part that the object lacks is skipped wherever
 * it is used.
 */
#include "game/screens/UpgradeButton.hpp"

#include <algorithm>
#include <string>

#include "engine/scene/SceneObject.hpp"
#include "engine/tween/Tweens.hpp"
#include "game/Game.hpp"
#include "game/lobby/DataComponent.hpp"

namespace Skarden {

namespace {

// Gives null both when the path leads to no child and when the child has no such component, so
// callers need a single check.
template <class T>
T* ChildComponent(const Engine::SceneObject& owner, std::string_view path) {
    Engine::SceneObject* child = owner.Find(path);
    return child != nullptr ? child->GetComponent<T>() : nullptr;
}

constexpr glm::vec4 kWhite{1.0f};

// A picture in the disabled look: its own colour turned grey and dimmed.
glm::vec4 Greyed(const glm::vec4& color) {
    // The weights add up to 1, so white stays at full brightness before the dimming. Orange (1,
    // 0.5, 0) gives 0.3 + 0.295 = 0.595, and times 0.6 a grey of about 0.357. Alpha is kept, so
    // transparent pictures stay transparent.
    const float grey = 0.3f * color.r + 0.59f * color.g + 0.11f * color.b;
    return glm::vec4(glm::vec3(grey * 0.6f), color.a);
}

}  // namespace

const Engine::FieldList<UpgradeButton>& UpgradeButton::Fields() {
    // Built on the first call and shared by every button. The entries come from
    // AddStereoscopicFields; the parts are found by name in OnCreate and are not fields.
    static const Engine::FieldList<UpgradeButton> fields = [] {
        Engine::FieldList<UpgradeButton> list;
        AddStereoscopicFields(list);
        return list;
    }();
    return fields;
}

void UpgradeButton::OnCreate() {
    StereoscopicButton::OnCreate();
    Engine::SceneObject& owner = Owner();
    m_Image = owner.GetComponent<Engine::Ui::Image>();
    m_Icon = ChildComponent<Engine::Ui::Image>(owner, "Icon");
    m_Shadow = owner.GetComponent<Engine::Ui::Shadow>();
    m_LowPolyBurstParticleSystem = ChildComponent<Engine::ParticleSystem>(owner, "LowPolyBurst");
    m_BubbleParticleSystem = ChildComponent<Engine::ParticleSystem>(owner, "DustMotesCalm");
    m_Level = ChildComponent<Engine::Ui::Text>(owner, "Level");
    m_Name = ChildComponent<Engine::Ui::Text>(owner, "Name");
    m_Cost = ChildComponent<Engine::Ui::Text>(owner, "Cost");
    m_Coin = ChildComponent<Engine::Ui::Image>(owner, "Cost/Coin");
    m_SpriteMask = owner.Find("Mask");
    // The authored look must be read before SetEnable first runs, because that overwrites the
    // image's colour and material and would make the disabled look the one to return to.
    if (Engine::Ui::Image* image = m_Image.Get()) {
        m_ShineColor = image->Color();
        m_ShineMaterial = image->Material();
    }
    if (Engine::Ui::Image* icon = m_Icon.Get()) {
        m_IconColor = icon->Color();
    }
    if (Engine::Ui::Image* coin = m_Coin.Get()) {
        m_CoinColor = coin->Color();
    }
    // Writes the current value to both materials, so that they agree with m_WaveSlider before any
    // sweep starts.
    SetWaveSlider(m_WaveSlider);
}

void UpgradeButton::SetLevel(std::int32_t level, std::string_view content) {
    if (Engine::ParticleSystem* bubbles = m_BubbleParticleSystem.Get()) {
        // The division is in whole numbers: level 7 gives 3 bubbles per second, and level 1 gives
        // 0, which the lower bound lifts to 1 so that the bubbles do not stop.
        bubbles->SetEmissionRate(static_cast<float>(std::max(1, level / 2)));
    }
    if (Engine::Ui::Text* label = m_Level.Get()) {
        label->SetText(content);
    }
}

void UpgradeButton::SetCost(std::int64_t cost) {
    if (Engine::Ui::Text* label = m_Cost.Get()) {
        label->SetText(std::to_string(cost));
    }
}

void UpgradeButton::SetEnable(bool enable) {
    const DataComponent* data = Game::DataSlot().Find();
    // Without a data component the texts fall back to half grey, at half opacity too, since 0.5
    // fills all four components.
    const glm::vec4 disabled = data != nullptr ? data->DisableButtonMaterial : glm::vec4(0.5f);
    constexpr std::string_view disabledMaterial = "DisableButtonMaterial";
    // A view into m_ShineMaterial, not a copy. The icon gets this material as well, so both
    // pictures take part in the shine.
    const std::string_view enabledMaterial = m_ShineMaterial;
    if (Engine::Ui::Image* image = m_Image.Get()) {
        // Greys the recorded colour, not the current one, so disabling twice in a row does not
        // darken the picture further.
        image->SetColor(enable ? m_ShineColor : Greyed(m_ShineColor));
        image->SetMaterial(enable ? enabledMaterial : disabledMaterial);
    }
    if (Engine::Ui::Image* icon = m_Icon.Get()) {
        icon->SetColor(enable ? m_IconColor : Greyed(m_IconColor));
        icon->SetMaterial(enable ? enabledMaterial : disabledMaterial);
    }
    if (Engine::Ui::Image* coin = m_Coin.Get()) {
        coin->SetColor(enable ? m_CoinColor : Greyed(m_CoinColor));
        coin->SetMaterial(enable ? std::string_view() : disabledMaterial);
    }
    for (const auto* effect : {&m_LowPolyBurstParticleSystem, &m_BubbleParticleSystem}) {
        if (Engine::ParticleSystem* system = effect->Get()) {
            // Switches the effect's whole object on or off, not just its emission.
            system->Owner().SetActive(enable);
        }
    }
    for (const auto* text : {&m_Name, &m_Level, &m_Cost}) {
        if (Engine::Ui::Text* label = text->Get()) {
            label->SetColor(enable ? kWhite : disabled);
        }
    }
    if (Engine::Ui::Text* cost = m_Cost.Get()) {
        // The price's outline has its own pair of colours in the data component; without that
        // component it keeps the colour it has.
        if (auto* outline = cost->Owner().GetComponent<Engine::Ui::Shadow>(); outline && data) {
            outline->SetEffectColor(enable ? data->EnableCostFontMaterial
                                           : data->DisableCostFontMaterial);
        }
    }
    // Down reads this flag to refuse presses.
    m_Enable = enable;
}

void UpgradeButton::ScaleFace(float to, float seconds) {
    Engine::Tweens& tweens = Engine::Tweens::Of(GetScene());
    for (Engine::SceneObject* part : {m_Icon.Get() != nullptr ? &m_Icon.Get()->Owner() : nullptr,
                                      m_Name.Get() != nullptr ? &m_Name.Get()->Owner() : nullptr}) {
        if (part != nullptr) {
            // A release soon after a press would otherwise leave two tweens pulling the same scale
            // towards 1.05 and 1.
            tweens.Kill(*part);
            tweens.Scale(*part, to, seconds);
        }
    }
}

void UpgradeButton::MoveShadow(glm::vec2 to, float seconds) {
    Engine::Ui::Shadow* shadow = m_Shadow.Get();
    if (shadow == nullptr) {
        return;
    }
    Engine::Tweens& tweens = Engine::Tweens::Of(GetScene());
    const Engine::Ref<Engine::Ui::Shadow> target(shadow);
    // Ends the move of an earlier press or release, so that only one tween writes the offset.
    tweens.Kill(*shadow);
    tweens
        .To<glm::vec2>([target] { return target.Get()->EffectDistance(); },
                       [target](const glm::vec2& offset) {
                           if (Engine::Ui::Shadow* s = target.Get()) {
                               s->SetEffectDistance(offset);
                           }
                       },
                       to, seconds, shadow)
        .SetEase(Engine::Ease::Linear);
}

void UpgradeButton::Down() {
    // A disabled button ignores the press entirely: no movement, burst or sound, and the base
    // class is not told.
    if (!m_Enable) {
        return;
    }
    StereoscopicButton::Down();
    MoveShadow(kShadowDown, kDownSeconds);
    ScaleFace(kPressedScale, kDownSeconds);
    if (Engine::ParticleSystem* burst = m_LowPolyBurstParticleSystem.Get()) {
        burst->Play(true);
    }
    if (QuorvelFramework::Runtime::AudioPart* audio = Game::AudioSlot().Find()) {
        audio->PlayUISound(QuorvelFramework::Runtime::AudioEnum::Puzzle_Game_Unlock_01);
    }
}

// Does not look at m_Enable, so a button disabled while held down still comes back to its raised
// shadow and normal scale.
void UpgradeButton::Up() {
    StereoscopicButton::Up();
    MoveShadow(kShadowUp, kUpSeconds);
    ScaleFace(1.0f, kUpSeconds);
}

void UpgradeButton::PlayShineEffect() {
    // A sweep still running is ended first, so a repeated call starts again from 0 instead of
    // having two sweeps write the slider in turn.
    m_ShineTween.Kill();
    const Engine::Ref<UpgradeButton> self(this);
    m_ShineTween = Engine::Tweens::Of(GetScene())
                       .Value<float>(
                           0.0f, 1.0f, kShineSeconds,
                           [self](const float& value) {
                               if (UpgradeButton* button = self.Get()) {
                                   button->SetWaveSlider(value);
                               }
                           },
                           this);
}

void UpgradeButton::SetWaveSlider(float value) {
    // Stored even when there is no image to write to, so WaveSlider() returns the last value set.
    m_WaveSlider = value;
    for (const auto* part : {&m_Image, &m_Icon}) {
        if (Engine::Ui::Image* image = part->Get()) {
            image->MaterialValues().SetFloat("_WaveSlider", value);
        }
    }
}

void UpgradeButton::SetMaskVisible(bool visible) {
    if (Engine::SceneObject* mask = m_SpriteMask.Get()) {
        mask->SetActive(visible);
    }
}

}  // namespace Skarden
