#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Object.hpp"
#include "framework/core/QuorvelFrameworkComponent.hpp"
#include "game/lobby/CarData.hpp"
#include "game/lobby/UserData.hpp"

namespace Engine {
class Animator;
class CameraPath;
class SceneObject;
}  // namespace Engine

namespace Skarden {

class CarControl;
class CameraTracker;

// Owns the round cycle and the player record. At start-up it loads (or creates) the record,
// builds the chosen car, plays its arrival and checks the offline reward. A round starts at
// the lobby's start control (RoundStart), flies the camera to the start line and hands over to
// the car controller when the flight ends; when the car has come to rest, RoundEnd scores the
// round, pays it, resets the car and the camera, saves and unlocks cars reached by distance.
// Everyone else reaches the record as Skarden::Game::CentralControl()->UserData. Main thread.
class CentralControlComponent : public QuorvelFramework::Runtime::QuorvelFrameworkComponent {
  public:
    static const Engine::FieldList<CentralControlComponent>& Fields();

    // Local wall-clock ticks (100 ns since 0001-01-01 00:00 local time) of this moment.
    static std::int64_t NowTicks();

    Engine::Ref<Skarden::CarControl> CarControl;
    Engine::Ref<Skarden::CameraTracker> CameraTracker;
    Skarden::UserData UserData;
    // Configuration of the car in use, copied by GenerateCar.
    Skarden::CarData CarData;
    // The camera flight from the lobby view to the start line.
    Engine::Ref<Engine::CameraPath> GameReadyAnimator;
    // Plays the car's arrival ("Arrival0" or "Arrival1").
    Engine::Ref<Engine::Animator> CarAnimator;
    Engine::Ref<Engine::SceneObject> Cheerleader;

    // What one round came to, told to the round-end listeners before the car is reset.
    struct RoundResult {
        double Distance = 0.0;
        std::int64_t Score = 0;
        double RotationScore = 0.0;
        bool NewRecord = false;
        bool TimedOut = false;
        // The car's failsafe ended the round (under the road, or too long in the air).
        bool Lost = false;
    };
    void AddRoundEndListener(std::function<void(const RoundResult&)> listener);
    // What a new best is uploaded with: the text of the ended round's replay (empty when
    // there is none), asked for before the round-end listeners run.
    void SetReplaySource(std::function<std::string(const RoundResult&)> source) {
        m_ReplaySource = std::move(source);
    }

    // Load the stored record, or create one on first launch. When the record cannot be used
    // without risking it (see PlayerRecord::Load), the game does not start: one error line
    // says why, the program is asked to quit, and nothing is ever saved in this run.
    void Load();
    // Store the record; false after an error line naming the file, or when the record was
    // refused at start-up.
    bool Save();
    // Why the stored record was refused at start-up; empty when it was not.
    const std::string& RecordRefused() const { return m_RecordRefused; }
    // Build the model of UserData.CarId under the car controller, replacing the old one; a
    // model of the same template is renewed instead of made again.
    void GenerateCar();
    // The offline reward due at `nowTicks` (0 when none) and, when due, offer it.
    std::int64_t CheckOfflineReward(std::int64_t nowTicks);
    std::int64_t CheckOfflineReward() { return CheckOfflineReward(NowTicks()); }
    // Begin a round from the lobby; ignored while one is running.
    void RoundStart();
    // The camera flight has finished.
    void GameReadyEvent();
    // End the round the car controller has finished.
    void RoundEnd();
    // Unlock the first car reached by best distance, at most one per call.
    void CheckCanUnlockCar();
    // The app goes to the background and comes back.
    void ApplicationPause();
    void ApplicationResume();

    // Whether a round runs (from RoundStart to RoundEnd).
    bool InRound() const { return m_InRound; }
    // The seed every random number of the running (or last) round is drawn from: taken at
    // RoundStart, so a round is reproduced from its start state, this seed and its inputs.
    std::uint32_t RoundSeed() const { return m_RoundSeed; }
    // The seed the next round starts from instead of a fresh one (a replay).
    void SetNextRoundSeed(std::uint32_t seed) { m_NextRoundSeed = seed; }

    // The engine's word that the app left the front or came back.
    void OnApplicationPause(bool paused) override;
    // The social-network service's word that the game was hidden or is shown again: the game
    // stops while it is hidden, through the hub's pause, and goes on when it is shown, unless
    // a pause that was already in force (the tutorial's freeze, the player's pause) holds it.
    void OnGameVisibilityChanged(bool isGameShown);

  protected:
    void OnStart() override;

  private:
    void PlayArrival();
    // Reports an app activation to the social-network service, starting it first if need be.
    void StartSocialNetwork();
    // The perches of the car body in use, where ambient birds land; null without a body.
    const Engine::SceneObject* BirdPoints() const;

    std::vector<std::function<void(const RoundResult&)>> m_RoundEndListeners;
    std::function<std::string(const RoundResult&)> m_ReplaySource;
    // A new best's JSON for the server, written into the room of the last one.
    std::string m_UploadText;
    std::string m_RecordRefused;
    // The template the car model in use was made from.
    std::string m_CarModelPath;
    int m_FlightListener = 0;
    bool m_InRound = false;
    // Whether the game stands still because the social network hid it (and nothing else).
    bool m_PausedWhileHidden = false;
    std::uint32_t m_RoundSeed = 0;
    std::optional<std::uint32_t> m_NextRoundSeed;
};

}  // namespace Skarden
