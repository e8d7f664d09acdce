/*
 * Plays rounds by writing key and pointer state, one frame at a time. Drive runs per frame: it
 * releases the input, then hands over to DriveLobby between rounds, or times the taps and the hold
 * during one. The listener added by Watch only stores an ended round; DriveLobby turns it into a
 * line once the panels are gone, so the round count and Done advance in the lobby. Until Watch has
 * found a round owner, Drive presses nothing. Clicks, round ends and start attempts all restart
 * the same lobby clock.
 */
#include "app/play/AutoPlayer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/scene/Scene.hpp"
#include "engine/serialization/JsonWriter.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/UiRect.hpp"
#include "game/round/CarControl.hpp"
#include "game/round/Upgrade.hpp"
#include "game/screens/LobbyComponent.hpp"

namespace Skarden {

namespace {

// Seconds of a hint on screen before the player taps (the game accepts after 0.5).
constexpr float kHintReadSeconds = 0.6f;
// Seconds in the lobby before the player starts, so the car's arrival has played.
constexpr float kLobbySeconds = 1.5f;
// Seconds it waits after each move in the lobby, so the screen has settled (the lobby slides
// back after a round, a panel opens).
constexpr float kSettleSeconds = 0.5f;
// DriveLobby counts these down as 3, 2, 1: pointer up over the target, pointer down at 2, then up
// again.
constexpr int kClickFrames = 3;

bool Shown(const Engine::Ref<Engine::SceneObject>& object) {
    const Engine::SceneObject* shown = object.Get();
    return shown != nullptr && shown->ActiveInHierarchy();
}

// 12.34567 becomes 12345.67, rounds to 12346 and is returned as 12.346.
double Rounded(double value) {
    return std::round(value * 1000.0) / 1000.0;
}
// The round's figures are floats; the lines print them to a thousandth.
double Rounded(float value) {
    // The cast picks the double overload; without it this function would call itself without end.
    return Rounded(static_cast<double>(value));
}

}  // namespace

// The same seed repeats the same random taps. The XOR gives this generator another starting value
// than the shared one, which main seeds with the plain number.
AutoPlayer::AutoPlayer(AutoPlayOptions options, std::function<void(const std::string&)> print)
    : m_Options(options), m_Print(std::move(print)), m_Random(options.seed ^ 0x5eedu) {
    // A line takes ~400 characters; past a thousand rounds the text grows as it must.
    constexpr std::size_t kLineRoom = 512;
    constexpr std::size_t kRoundsRoom = 1024;
    // Ten rounds reserve 5120 characters, zero or fewer reserve 512, and anything above 1024
    // rounds reserves 524288. A negative count is raised to 0 before the cast, since it would
    // otherwise turn into a huge unsigned number and take the upper limit.
    m_LinesText.reserve(kLineRoom *
                        std::clamp<std::size_t>(
                            static_cast<std::size_t>(std::max(options.rounds, 0)), 1, kRoundsRoom));
}

std::vector<std::string> AutoPlayer::Lines() const {
    std::vector<std::string> lines;
    std::string_view rest = m_LinesText;
    for (auto end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
        lines.emplace_back(rest.substr(0, end));
        // Skips the line break too. After the last one the rest is empty, the search fails and the
        // loop ends, so "a\nb\n" gives two lines and no empty third.
        rest.remove_prefix(end + 1);
    }
    return lines;
}

// The match is exact and case-sensitive. Unknown text gives nothing, and main then falls back to
// Random.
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

std::optional<BuyChoice> AutoPlayer::ParseBuyChoice(const std::string& text) {
    if (text == "n2o") {
        return BuyChoice::N2OSystem;
    }
    if (text == "propeller") {
        return BuyChoice::Propeller;
    }
    if (text == "offline") {
        return BuyChoice::OfflineEarn;
    }
    if (text == "cheapest") {
        return BuyChoice::Cheapest;
    }
    if (text == "none") {
        return BuyChoice::None;
    }
    return std::nullopt;
}

bool AutoPlayer::Watch(Engine::Scene& scene) {
    auto found = scene.FindComponents<CentralControlComponent>();
    if (found.empty()) {
        return false;
    }
    m_Central = found.front();
    // The listener keeps a pointer to this player, so the player must stay alive and at the same
    // address while rounds can end. A second Watch on the same owner would store each result
    // twice.
    m_Central->AddRoundEndListener(
        [this](const CentralControlComponent::RoundResult& result) { RoundEnded(result); });
    return true;
}

// Times are on the car's running clock: a window opening at 2.0 gives 2.92 for Perfect and 1.7 for
// Early. Random draws a new number on each call, so Drive asks once per window and keeps the
// answer.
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

// Mixes in the raw bytes of the position, not rounded values, so the smallest difference or a
// changed order of frames alters the hash. Lobby frames count as well, because Drive calls this
// before it looks at the round.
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
    // Cleared before the early return below, so a key from the last frame is let go even when the
    // player is done or there is no car.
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
        DriveLobby(state, *central, step);
        // Wait marks that no window is being played, so the first window of the next round is seen
        // as new and gets its own target.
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
        // A press for the hint does not set m_Tapped, so the window's own tap is still to come
        // after the hint has gone.
        if (car->TutorialShown()) {
            m_HintSeconds += step;
            press = m_HintSeconds >= kHintReadSeconds;
        } else if (!m_Tapped) {
            const float scale = central->GetScene().GetTime().TimeScale();
            // Looks one step ahead, to the time the car will have when it reads this input. At
            // 2.90 with a step of 0.033 and scale 1, a target of 2.92 is pressed now rather than a
            // frame late.
            press = car->RunningTime() + step * scale >= m_Target;
            m_Tapped = press;
        }
    } else if (car->State == CarState::Flying) {
        // Tested before the step is added: a hold of 0.05 at steps of 0.033 presses for two
        // frames. A hold of 0 never presses.
        const bool holding = !m_Options.holdSeconds || m_HeldSeconds < *m_Options.holdSeconds;
        press = holding;
        if (holding) {
            m_HeldSeconds += step;
        }
    }
    state.keys[static_cast<std::size_t>(Engine::Key::Space)] = press;
}

// Accepts null, so callers can pass a failed lookup straight in. The point is fixed here and does
// not follow the object if it moves during the click.
bool AutoPlayer::StartClick(const Engine::SceneObject* object) {
    const auto* rect = object != nullptr ? object->GetComponent<Engine::UiRect>() : nullptr;
    const auto* canvas =
        object != nullptr ? object->GetComponentInParent<Engine::Ui::Canvas>() : nullptr;
    if (rect == nullptr || canvas == nullptr || !object->ActiveInHierarchy()) {
        return false;
    }
    m_ClickAt = canvas->CanvasToScreen(rect->Rect().Center());
    m_ClickFrames = kClickFrames;
    m_LobbySeconds = 0.0f;
    return true;
}

const Engine::SceneObject* AutoPlayer::UpgradeToBuy(const CentralControlComponent& central) const {
    const LobbyComponent* lobby = LobbyComponent::Current();
    if (lobby == nullptr || m_Options.buy == BuyChoice::None) {
        return nullptr;
    }
    const UserData& record = central.UserData;
    const struct {
        BuyChoice choice;
        UpgradeKind kind;
        const UpgradeButton* button;
    } upgrades[] = {
        {BuyChoice::N2OSystem, UpgradeKind::N2OSystem, lobby->N2OSystemUpgradeButton.Get()},
        {BuyChoice::Propeller, UpgradeKind::Propeller, lobby->PropellerUpgradeButton.Get()},
        {BuyChoice::OfflineEarn, UpgradeKind::OfflineEarn, lobby->OfflineUpgradeButton.Get()}};
    const UpgradeButton* chosen = nullptr;
    std::int64_t price = 0;
    for (const auto& upgrade : upgrades) {
        const std::int64_t cost = Upgrade::Cost(record, upgrade.kind);
        const bool wanted =
            m_Options.buy == upgrade.choice ||
            (m_Options.buy == BuyChoice::Cheapest && (chosen == nullptr || cost < price));
        if (wanted) {
            chosen = upgrade.button;
            price = cost;
        }
    }
    // If the chosen upgrade is too dear the result is null; no other kind is tried in its place.
    return chosen != nullptr && record.Afford(price) ? &chosen->Owner() : nullptr;
}

// Makes at most one move per frame, in a fixed order: finish a click, wait, clear panels, report
// the round, buy, start.
void AutoPlayer::DriveLobby(Engine::InputState& state, CentralControlComponent& central,
                            float step) {
    if (m_ClickFrames > 0) {
        state.pointerPosition = m_ClickAt;
        // Over the target, then down, then up.
        state.pointer = m_ClickFrames == kClickFrames - 1;
        --m_ClickFrames;
        return;
    }
    m_LobbySeconds += step;
    if (m_LobbySeconds < kSettleSeconds) {
        return;
    }
    const LobbyComponent* lobby = LobbyComponent::Current();
    if (lobby == nullptr) {
        return;
    }
    // A car just won is put away first (the panels below it wait), then a reward on screen is
    // taken: the round's result, or the earnings while away.
    if (Shown(lobby->NewCarPanel)) {
        StartClick(lobby->NewCarPanel->Find("Close"));
        return;
    }
    for (const auto* dialog : {&lobby->ResultDialog, &lobby->OfflineEarnDialog}) {
        if (Shown(*dialog)) {
            StartClick(dialog->Get()->Find("Receive"));
            return;
        }
    }
    // Must come after the panels and before buying: the coins gained since the round ended are
    // then the reward alone. With 500 at the end and 620 now, the line says 120; a purchase first
    // would lower it.
    if (m_Ended) {
        ++m_Rounds;
        WriteRoundLine(m_Line, central, *m_Ended, m_Rounds, m_EndedFrames,
                       central.UserData.Coin - m_CoinsAtEnd);
        m_LinesText.append(m_Line).push_back('\n');
        m_Ended.reset();
        m_Print(m_Line);
        if (Done()) {
            return;
        }
    }
    // Each purchase click restarts the lobby clock, so buying repeats after a pause until nothing
    // wanted is affordable, and only then can the start below be reached.
    if (StartClick(UpgradeToBuy(central))) {
        return;
    }
    // The start control's key, which starts the round at the same point of the frame as a
    // replay does, so the round replays exactly; tried again if it did not start.
    if (m_LobbySeconds >= kLobbySeconds) {
        state.keys[static_cast<std::size_t>(Engine::Key::Enter)] = true;
        m_RoundStartFrame = m_Frame;
        m_LobbySeconds = 0.0f;
    }
}

void AutoPlayer::RoundEnded(const CentralControlComponent::RoundResult& result) {
    m_Ended = result;
    m_EndedFrames = m_Frame - m_RoundStartFrame;
    // The balance before the reward is taken, from which DriveLobby works out what was collected.
    m_CoinsAtEnd = m_Central->UserData.Coin;
    m_LobbySeconds = 0.0f;
}

// The car must exist, as it is used without a check. Windows, taps and jump are read from the car
// itself, so the line has to be written before another round replaces them.
void AutoPlayer::WriteRoundLine(std::string& text, const CentralControlComponent& central,
                                const CentralControlComponent::RoundResult& result, int round,
                                std::uint64_t frames, std::optional<std::int64_t> collected) {
    const CarControl* car = central.CarControl.Get();
    const UserData& record = central.UserData;
    Engine::JsonWriter line(text);
    line.BeginObject();
    line.Key("round").Integer(round);
    line.Key("car").Integer(central.CarData.Id);
    line.Key("levels").BeginArray();
    line.Integer(record.N2OSystemLevel).Integer(record.PropellerLevel);
    line.Integer(record.OfflineEarnLevel).EndArray();
    line.Key("windows").BeginArray();
    line.Number(Rounded(car->FirstAddForceTime())).Number(Rounded(car->SecondAddForceTime()));
    line.Number(Rounded(car->JumpAddForceTime())).EndArray();
    line.Key("taps").BeginArray();
    for (int i = 0; i < car->TapCount(); ++i) {
        const CarControl::Tap& tap = car->Taps()[i];
        line.BeginObject();
        line.Key("t").Number(Rounded(tap.time));
        line.Key("grade").String(ClickQualityName(tap.quality));
        line.EndObject();
    }
    line.EndArray();
    const glm::vec3& jump = car->JumpForce();
    line.Key("jump").BeginArray();
    line.Number(Rounded(jump.x)).Number(Rounded(jump.y)).Number(Rounded(jump.z)).EndArray();
    line.Key("distance").Number(Rounded(result.Distance));
    line.Key("rotation").Number(Rounded(result.RotationScore));
    line.Key("coins").Integer(record.Coin);
    line.Key("best").Integer(record.BestScore);
    // Lost wins if both flags are set; "rest" means neither is.
    line.Key("end").String(result.Lost ? "lost" : result.TimedOut ? "timeout" : "rest");
    line.Key("frames").Integer(static_cast<std::int64_t>(frames));
    // The key is left out when the amount is not known, while a known amount of zero is written as
    // 0.
    if (collected) {
        line.Key("collected").Integer(*collected);
    }
    line.EndObject();
}

}  // namespace Skarden
