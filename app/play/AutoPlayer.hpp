#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Random.hpp"
#include "engine/input/Input.hpp"
#include "engine/scene/Object.hpp"
#include "game/CarState.hpp"
#include "game/round/CentralControlComponent.hpp"

namespace Skarden {

class CarControl;

// When the built-in player taps inside a window opening at T: in the middle of the Perfect,
// Great or first Good range; "early" before T (ignored, so the window passes), "late" after
// T + 1.5 as the window closes (a Fail); "random" anywhere from T to T + 1.6.
enum class TapStyle { Perfect, Great, Good, Late, Early, Random };

struct AutoPlayOptions {
    int rounds = 1;
    TapStyle taps = TapStyle::Random;
    // Seconds of holding after the jump; none holds until the fuel is gone.
    std::optional<float> holdSeconds;
    std::uint32_t seed = 0;
    // Spend the coins on upgrades in the lobby before each round.
    bool buyUpgrades = true;
};

// A player that plays through the input, as a person at the screen would: in the lobby it
// buys the upgrades it can afford and presses Enter (the start control), taps the space key when it
// judges a window right (and, when a tutorial hint freezes the game, half a second after it
// appears), and holds the key after the jump. It never calls the car controller; it only looks at
// what the screen would show. After every round it writes one JSON line through `print`.
class AutoPlayer {
  public:
    AutoPlayer(AutoPlayOptions options, std::function<void(const std::string&)> print);

    // Start watching the round owner of a loaded scene; false when the scene has none.
    bool Watch(Engine::Scene& scene);
    // Decide the input of the frame that begins (the driver of a ScriptedInput).
    void Drive(Engine::InputState& state, const Engine::Time& time);

    bool Done() const { return m_Rounds >= m_Options.rounds; }
    int RoundsPlayed() const { return m_Rounds; }
    // A hash of the car's position in every frame played, to compare runs.
    std::uint64_t PathHash() const { return m_PathHash; }
    const std::vector<std::string>& Lines() const { return m_Lines; }

    static std::optional<TapStyle> ParseTapStyle(const std::string& text);
    // The JSON line of an ended round: its number, the car and levels, the windows and taps,
    // the distance, the record's coins and best, how it ended and its frames.
    static std::string RoundLine(const CentralControlComponent& central,
                                 const CentralControlComponent::RoundResult& result, int round,
                                 std::uint64_t frames);

  private:
    void RoundEnded(const CentralControlComponent::RoundResult& result);
    float TapTarget(float opening);
    void HashCar(const CarControl& car);

    AutoPlayOptions m_Options;
    std::function<void(const std::string&)> m_Print;
    Engine::Random m_Random;
    Engine::Ref<CentralControlComponent> m_Central;
    int m_Rounds = 0;
    std::uint64_t m_RoundStartFrame = 0;
    std::uint64_t m_Frame = 0;
    float m_LobbySeconds = 0.0f;
    // The window being played and when to tap in it.
    CarState m_TargetState = CarState::Wait;
    float m_Target = 0.0f;
    bool m_Tapped = false;
    float m_HintSeconds = 0.0f;
    float m_HeldSeconds = 0.0f;
    std::uint64_t m_PathHash = 1469598103934665603ull;
    std::vector<std::string> m_Lines;
};

}  // namespace Skarden
