#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Random.hpp"
#include "engine/input/Input.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/SceneObject.hpp"
#include "game/CarState.hpp"
#include "game/round/CentralControlComponent.hpp"

namespace Skarden {

class CarControl;

// When the built-in player taps inside a window opening at T: in the middle of the Perfect,
// Great or first Good range; "early" before T (ignored, so the window passes), "late" after
// T + 1.5 as the window closes (a Fail); "random" anywhere from T to T + 1.6.
enum class TapStyle { Perfect, Great, Good, Late, Early, Random };
// What the built-in player buys in the lobby before each round, as long as it can afford it:
// one upgrade kind, whichever is cheapest (nitrous before propeller before offline earnings
// at equal prices), or nothing.
enum class BuyChoice { None, N2OSystem, Propeller, OfflineEarn, Cheapest };

struct AutoPlayOptions {
    int rounds = 1;
    TapStyle taps = TapStyle::Random;
    // Seconds of holding after the jump; none holds until the fuel is gone.
    std::optional<float> holdSeconds;
    std::uint32_t seed = 0;
    BuyChoice buy = BuyChoice::Cheapest;
};

// A player that plays through the input, as a person at the screen would: in the lobby it
// clicks the pointer on the upgrade buttons while it can afford what it buys, presses the start
// control's key (Enter), takes a reward panel's coins with its Receive button, taps the space key
// when it judges a window right (and, when a tutorial hint freezes the game, half a second after it
// appears), and holds the key after the jump. It never calls the car controller or the lobby;
// it only looks at what the screen would show. After every round, once its coins are
// collected, it writes one JSON line through `print`.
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
    // The lines written so far, in order.
    std::vector<std::string> Lines() const;

    static std::optional<TapStyle> ParseTapStyle(const std::string& text);
    // "n2o", "propeller", "offline", "cheapest" or "none".
    static std::optional<BuyChoice> ParseBuyChoice(const std::string& text);
    // The JSON line of an ended round: its number, the car and levels, the windows and taps,
    // the distance, the record's coins and best, how it ended and its frames; with the coins
    // its result panel paid when they were collected. Written into `text`, which keeps its
    // room for the next line.
    static void WriteRoundLine(std::string& text, const CentralControlComponent& central,
                               const CentralControlComponent::RoundResult& result, int round,
                               std::uint64_t frames,
                               std::optional<std::int64_t> collected = std::nullopt);

  private:
    void RoundEnded(const CentralControlComponent::RoundResult& result);
    // The lobby's move of the frame that begins: go on with a click, collect a reward, buy,
    // or start the next round.
    void DriveLobby(Engine::InputState& state, CentralControlComponent& central, float step);
    // Press and release the pointer on an object's centre over the next three frames (over it,
    // down, up: the release clicks); false when it is not on screen.
    bool StartClick(const Engine::SceneObject* object);
    const Engine::SceneObject* UpgradeToBuy(const CentralControlComponent& central) const;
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
    // The click being made: where, and how many of its frames are left.
    glm::vec2 m_ClickAt{0.0f};
    int m_ClickFrames = 0;
    // The round that ended and waits for its coins to be collected.
    std::optional<CentralControlComponent::RoundResult> m_Ended;
    std::uint64_t m_EndedFrames = 0;
    std::int64_t m_CoinsAtEnd = 0;
    // The window being played and when to tap in it.
    CarState m_TargetState = CarState::Wait;
    float m_Target = 0.0f;
    bool m_Tapped = false;
    float m_HintSeconds = 0.0f;
    float m_HeldSeconds = 0.0f;
    std::uint64_t m_PathHash = 1469598103934665603ull;
    // The lines written so far, each ended by a line break, in room taken once for the
    // rounds to play.
    std::string m_LinesText;
    // The last line, written in place.
    std::string m_Line;
};

}  // namespace Skarden
