/*
 * Writes the running round's figures and a hint for the next input into two labels of the scene.
 * The first frame looks the labels up and, when the lines are not wanted, switches them off; after
 * that, each frame reads the central control and its car and sets both texts again. A label, round
 * or car that is not there ends the frame's work early and leaves the texts as they were.
 */
#include "app/play/RoundText.hpp"

#include "engine/scene/SceneObject.hpp"
#include "framework/core/UtilityText.hpp"
#include "framework/services/LocalizationComponent.hpp"
#include "game/Game.hpp"
#include "game/round/CarControl.hpp"
#include "game/round/CentralControlComponent.hpp"

namespace Skarden {

namespace {

// A text of the game's code, by its Simplified Chinese source, in the interface language.
std::string Localized(std::string_view source) {
    return Game::LocalizationSlot().Filled() ? Game::Localization()->GetScriptString(source)
                                             : std::string(source);
}

// Gives the untranslated source text, which Animate localizes. Only Wait needs inRound: the prompt
// to start is shown before a round and dropped once one is running.
std::string_view Hint(CarState state, bool inRound) {
    switch (state) {
        case CarState::Wait:
            return inRound ? "" : "按回车键或点击开始一局";
        case CarState::FirstAccelerate:
        case CarState::SecondAccelerate:
            return "圆环合拢时按空格：氮气加速";
        case CarState::Jump:
            return "圆环合拢时按空格：起跳";
        case CarState::Flying:
            return "按住空格燃烧燃料";
        case CarState::FreeFall:
        case CarState::Finish:
            return "";
    }
    return "";
}

}  // namespace

void RoundText::Animate(Engine::Scene& scene) {
    if (!m_Looked) {
        // Set before the search, so a scene without the canvas is searched once, not every frame.
        m_Looked = true;
        if (Engine::SceneObject* lines = scene.FindObject("DebugCanvas", true)) {
            Engine::SceneObject* round = lines->Find("SafeArea/Round");
            Engine::SceneObject* hint = lines->Find("SafeArea/Hint");
            for (Engine::SceneObject* label : {round, hint}) {
                if (label != nullptr && !m_Shown) {
                    label->SetActive(false);
                }
            }
            m_Round = round != nullptr ? round->GetComponent<Engine::Ui::Text>() : nullptr;
            m_Hint = hint != nullptr ? hint->GetComponent<Engine::Ui::Text>() : nullptr;
        }
    }
    if (!m_Shown) {
        return;
    }
    Engine::Ui::Text* roundLine = m_Round.Get();
    Engine::Ui::Text* hintLine = m_Hint.Get();
    // A scene without a round (a test scene) shows nothing, and asks the hub nothing.
    if (roundLine == nullptr || hintLine == nullptr || !Game::CentralControlSlot().Filled()) {
        return;
    }
    CentralControlComponent* central = Game::CentralControl();
    if (!central->CarControl) {
        return;
    }
    const CarControl& car = *central->CarControl;
    using QuorvelFramework::Runtime::Utility::Text;
    // The distance is made into text first, 12.34 becoming "12.3", so a translation only has to
    // place {0}.
    roundLine->SetText(Text::Format(Localized("距离 {0} 米   最佳 {1} 米   金币 {2}"),
                                    Text::Format("{0:F1}", car.Distance),
                                    central->UserData.BestScore, central->UserData.Coin));
    // A pause hides the car's own hint, whatever its state.
    const bool paused = Game::PlayerPaused();
    const std::string_view hint =
        paused ? std::string_view("已暂停：按 Esc 继续") : Hint(car.State, central->InRound());
    hintLine->SetText(hint.empty() ? std::string() : Localized(hint));
}

}  // namespace Skarden
