#include "app/play/AutoPlayer.hpp"

#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

#include "engine/scene/Scene.hpp"
#include "game/round/CarControl.hpp"
#include "game/round/Upgrade.hpp"

namespace Skarden {

namespace {

// Seconds of a hint on screen before the player taps (the game accepts after 0.5).
constexpr float kHintReadSeconds = 0.6f;
// Seconds in the lobby before the player starts, so the car's arrival has played.
constexpr float kLobbySeconds = 1.5f;

double Rounded(double value) {
    return std::round(value * 1000.0) / 1000.0;
}
// The round's figures are floats; the lines print them to a thousandth.
double Rounded(float value) {
    return Rounded(static_cast<double>(value));
}

}  // namespace

AutoPlayer::AutoPlayer(AutoPlayOptions options, std::function<void(const std::string&)> print)
    : m_Options(options), m_Print(std::move(print)), m_Random(options.seed ^ 0x5eedu) {}

std::optional<TapStyle> AutoPlayer::ParseTapStyle(const std::string& text) {
    if (text == "perfect") {
        return TapStyle::Perfect;
    }
    if (text == "great") {
        return TapStyle::Great;
    }
    if (text == "good") {
        return TapStyle::Good;
    }
    if (text == "late") {
        return TapStyle::Late;
    }
    if (text == "early") {
        return TapStyle::Early;
    }
    if (text == "random") {
        return TapStyle::Random;
    }
    return std::nullopt;
}

bool AutoPlayer::Watch(Engine::Scene& scene) {
    auto found = scene.FindComponents<CentralControlComponent>();
    if (found.empty()) {
        return false;
    }
    m_Central = found.front();
    m_Central->AddRoundEndListener(
        [this](const CentralControlComponent::RoundResult& result) { RoundEnded(result); });
    return true;
}

float AutoPlayer::TapTarget(float opening) {
    switch (m_Options.taps) {
        case TapStyle::Perfect:
            return opening + 0.92f;
        case TapStyle::Great:
            return opening + 0.67f;
        case TapStyle::Good:
            return opening + 0.25f;
        case TapStyle::Late:
            return opening + 1.5f;
        case TapStyle::Early:
            return opening - 0.3f;
        case TapStyle::Random:
            return opening + m_Random.Range(0.0f, 1.6f);
    }
    return opening;
}

void AutoPlayer::HashCar(const CarControl& car) {
    const glm::vec3 position = car.GetTransform().Position();
    unsigned char bytes[sizeof(float) * 3];
    std::memcpy(bytes, &position[0], sizeof(bytes));
    for (unsigned char byte : bytes) {
        m_PathHash = (m_PathHash ^ byte) * 1099511628211ull;
    }
}

void AutoPlayer::Drive(Engine::InputState& state, const Engine::Time& time) {
    ++m_Frame;
    state.keys = {};
    state.pointer = false;
    CentralControlComponent* central = m_Central.Get();
    CarControl* car = central != nullptr ? central->CarControl.Get() : nullptr;
    if (car == nullptr || Done()) {
        return;
    }
    HashCar(*car);
    bool press = false;
    // The frame step of the frame that begins: the clocks move on by it before the car looks
    // at the input.
    const float step = time.UnscaledDeltaTime() > 0.0f ? time.UnscaledDeltaTime() : 1.0f / 30.0f;
    if (!central->InRound()) {
        m_LobbySeconds += step;
        // Spend the coins first, a key press every other frame, on the cheaper of the nitrous
        // and propeller upgrades.
        const UpgradeKind cheaper = Upgrade::Cost(central->UserData, UpgradeKind::N2OSystem) <=
                                            Upgrade::Cost(central->UserData, UpgradeKind::Propeller)
                                        ? UpgradeKind::N2OSystem
                                        : UpgradeKind::Propeller;
        if (m_Options.buyUpgrades && m_Frame % 2 == 0 &&
            central->UserData.Afford(Upgrade::Cost(central->UserData, cheaper))) {
            state.keys[static_cast<std::size_t>(Upgrade::KeyOf(cheaper))] = true;
            m_LobbySeconds = 0.0f;
        } else if (m_LobbySeconds >= kLobbySeconds) {
            state.keys[static_cast<std::size_t>(Engine::Key::Enter)] = true;
            m_RoundStartFrame = m_Frame;
            m_LobbySeconds = 0.0f;
        }
        m_TargetState = CarState::Wait;
        m_HeldSeconds = 0.0f;
        return;
    }
    if (auto opening = car->WindowOpening()) {
        if (car->State != m_TargetState) {
            m_TargetState = car->State;
            m_Target = TapTarget(*opening);
            m_Tapped = false;
            m_HintSeconds = 0.0f;
        }
        if (car->TutorialShown()) {
            m_HintSeconds += step;
            press = m_HintSeconds >= kHintReadSeconds;
        } else if (!m_Tapped) {
            const float scale = central->GetScene().GetTime().TimeScale();
            press = car->RunningTime() + step * scale >= m_Target;
            m_Tapped = press;
        }
    } else if (car->State == CarState::Flying) {
        const bool holding = !m_Options.holdSeconds || m_HeldSeconds < *m_Options.holdSeconds;
        press = holding;
        if (holding) {
            m_HeldSeconds += step;
        }
    }
    state.keys[static_cast<std::size_t>(Engine::Key::Space)] = press;
}

void AutoPlayer::RoundEnded(const CentralControlComponent::RoundResult& result) {
    ++m_Rounds;
    m_Lines.push_back(RoundLine(*m_Central, result, m_Rounds, m_Frame - m_RoundStartFrame));
    m_Print(m_Lines.back());
}

std::string AutoPlayer::RoundLine(const CentralControlComponent& central,
                                  const CentralControlComponent::RoundResult& result, int round,
                                  std::uint64_t frames) {
    const CarControl* car = central.CarControl.Get();
    nlohmann::ordered_json line;
    line["round"] = round;
    line["car"] = central.CarData.Id;
    const UserData& record = central.UserData;
    line["levels"] = {record.N2OSystemLevel, record.PropellerLevel, record.OfflineEarnLevel};
    line["windows"] = {Rounded(car->FirstAddForceTime()), Rounded(car->SecondAddForceTime()),
                       Rounded(car->JumpAddForceTime())};
    nlohmann::ordered_json taps = nlohmann::ordered_json::array();
    for (int i = 0; i < car->TapCount(); ++i) {
        const CarControl::Tap& tap = car->Taps()[i];
        taps.push_back({{"t", Rounded(tap.time)}, {"grade", ClickQualityName(tap.quality)}});
    }
    line["taps"] = taps;
    const glm::vec3& jump = car->JumpForce();
    line["jump"] = {Rounded(jump.x), Rounded(jump.y), Rounded(jump.z)};
    line["distance"] = Rounded(result.Distance);
    line["rotation"] = Rounded(result.RotationScore);
    line["coins"] = record.Coin;
    line["best"] = record.BestScore;
    line["end"] = result.Lost ? "lost" : result.TimedOut ? "timeout" : "rest";
    line["frames"] = frames;
    return line.dump();
}

}  // namespace Skarden
