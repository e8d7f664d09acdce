/*
 * Runs the game around a round: it loads the player record, builds the car, leads from the lobby
 * into the race, then scores and saves the result and puts the lobby back. RoundStart plays the
 * camera flight, whose end calls GameReadyEvent and so CarControl::StartRace; the car's finished
 * round comes back through RoundEnd, which allows the next start. UserData is shared by nearly all
 * of it, so Load has to run first. Leaving the app stamps the time in that record, and returning
 * turns the time away into an offer of coins.
 */
#include "game/round/CentralControlComponent.hpp"
#include "game/round/Upgrade.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <utility>

#include "engine/animation/Animator.hpp"
#include "engine/animation/CameraPath.hpp"
#include "engine/app/Application.hpp"
#include "engine/assets/Assets.hpp"
#include "engine/assets/Template.hpp"
#include "engine/bridge/SocialNetwork.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Random.hpp"
#include "engine/crypto/Crypto.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/RigidBody.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "framework/core/Log.hpp"
#include "framework/core/UtilityRandom.hpp"
#include "framework/core/UtilityText.hpp"
#include "framework/network/ServerComponent.hpp"
#include "framework/services/AudioComponent.hpp"
#include "framework/services/SettingComponent.hpp"
#include "game/Game.hpp"
#include "game/lobby/DataComponent.hpp"
#include "game/lobby/PlayerInfo.hpp"
#include "game/lobby/PlayerRecord.hpp"
#include "game/round/Car.hpp"
#include "game/round/CarControl.hpp"
#include "game/world/CameraTracker.hpp"

namespace Skarden {

namespace {

using QuorvelFramework::Log;
using QuorvelFramework::Runtime::Utility::Random;

// The game's exclusive car, owned by every player.
constexpr std::int32_t kExclusiveCarId = 15;
// A tick is 100 nanoseconds, so a microsecond is 10 ticks and a minute is 600,000,000.
constexpr std::int64_t kTicksPerSecond = 10'000'000;
// Ticks from 0001-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000;
// Time away beyond two hours earns nothing more. ApplicationPause uses this cap for the amount in
// its reminder and schedules the reminder two hours ahead, so a change here has to be matched
// there.
constexpr std::int64_t kMaxOfflineMinutes = 120;

using QuorvelFramework::Runtime::AudioEnum;
using QuorvelFramework::Runtime::SoundModuleType;

// A scene without the audio service plays nothing.
void PlaySound(SoundModuleType channel, AudioEnum sound, float fadeInSeconds = 0.0f) {
    if (QuorvelFramework::Runtime::AudioPart* audio = Game::AudioSlot().Find()) {
        audio->PlaySound(channel, sound, fadeInSeconds);
    }
}

}  // namespace

const Engine::FieldList<CentralControlComponent>& CentralControlComponent::Fields() {
    static const auto fields =
        Engine::FieldList<CentralControlComponent>()
            .Field("CarControl", &CentralControlComponent::CarControl)
            .Field("CameraTracker", &CentralControlComponent::CameraTracker)
            .Field("GameReadyAnimator", &CentralControlComponent::GameReadyAnimator)
            .Field("CarAnimator", &CentralControlComponent::CarAnimator)
            .Field("Cheerleader", &CentralControlComponent::Cheerleader);
    return fields;
}

// Local wall-clock time in ticks: the microseconds since 1970 times 10, moved to the year 1 epoch
// and then by the zone's offset. At UTC+8 the offset is 28,800 seconds, which adds 288,000,000,000
// ticks. Being local, the value jumps when the time zone or daylight saving changes.
std::int64_t CentralControlComponent::NowTicks() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto sinceEpoch =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    return kUnixEpochTicks + (static_cast<std::int64_t>(sinceEpoch) * 10) +
           static_cast<std::int64_t>(local.tm_gmtoff) * kTicksPerSecond;
}

// Listeners run at the end of RoundEnd in the order they were added. RoundEnd walks this very
// vector while calling them, so a listener must not add another one.
void CentralControlComponent::AddRoundEndListener(
    std::function<void(const RoundResult&)> listener) {
    m_RoundEndListeners.push_back(std::move(listener));
}

// Load comes first because the weather, the car, the offline reward and the best score marker all
// read the record. The car is built before its arrival animation is started.
void CentralControlComponent::OnStart() {
    Load();
    // Feedback sent from the debug console names the player of this record.
    if (QuorvelFramework::Runtime::DebuggerPart* debugger = Game::DebuggerSlot().Find()) {
        // A reference instead of a plain pointer, because the debugger may ask after this
        // component is gone; it then gets an empty id.
        const Engine::Ref<CentralControlComponent> self(this);
        debugger->SetPlayerIdSource([self] {
            const CentralControlComponent* control = self.Get();
            return control != nullptr ? control->UserData.PlayerId : std::string();
        });
    }
    if (EnvironmentPart* environment = Game::Environment()) {
        environment->RandomWeather(UserData.GameCount);
    }
    if (Engine::CameraPath* flight = GameReadyAnimator.Get()) {
        // The end of the flight is what starts the race. Where there is no flight, RoundStart
        // calls GameReadyEvent itself.
        m_FlightListener = flight->AddFinishedListener([this] { GameReadyEvent(); });
    } else {
        Log::Error(
            "CentralControlComponent on {0} has no GameReadyAnimator; a round starts "
            "without the camera flight.",
            Owner().Path());
    }
    GenerateCar();
    PlayArrival();
    CheckOfflineReward();
    if (BestScorePart* marker = Game::BestScoreSlot().Find()) {
        marker->SetBestScore(UserData.BestScore);
    }
    PlaySound(SoundModuleType::Music, AudioEnum::Bgm);
    if (Game::MarketPlatform() == MarketPlatform::AndroidForeign) {
        StartSocialNetwork();
    }
    if (Engine::SceneObject* cheerleader = Cheerleader.Get()) {
        cheerleader->SetActive(true);
    }
    UserData.UnlockCar(kExclusiveCarId);
}

void CentralControlComponent::StartSocialNetwork() {
    using Engine::Bridge::SocialNetwork;
    // Initialisation happens once per process at most from here; when it is already done, only the
    // activation is reported again.
    if (SocialNetwork::IsInitialized()) {
        SocialNetwork::ActivateApp();
        return;
    }
    // The callbacks can arrive after this component is destroyed, so the visibility callback goes
    // through a reference that is checked on each call.
    const Engine::Ref<CentralControlComponent> self(this);
    SocialNetwork::Init(
        [] {
            if (SocialNetwork::IsInitialized()) {
                SocialNetwork::ActivateApp();
            } else {
                Engine::Log::Error("Failed to initialize the social network service.");
            }
        },
        [self](bool isGameShown) {
            if (CentralControlComponent* control = self.Get()) {
                control->OnGameVisibilityChanged(isGameShown);
            }
        });
}

// Pauses the game while the social network covers it. m_PausedWhileHidden records that the pause
// was made here, so that showing the game again ends this pause and no other, and a repeated hide
// changes nothing.
void CentralControlComponent::OnGameVisibilityChanged(bool isGameShown) {
    if (!isGameShown) {
        const QuorvelFramework::Runtime::SettingComponent* setting = Game::SettingSlot().Find();
        // A pause already in force is its owner's to end, not the social network's.
        if (m_PausedWhileHidden || setting == nullptr || setting->IsGamePaused()) {
            return;
        }
        m_PausedWhileHidden = true;
        Game::Pause();
        return;
    }
    // The player may have paused meanwhile; that pause stays until the player ends it.
    if (std::exchange(m_PausedWhileHidden, false) && !Game::PlayerPaused()) {
        Game::Resume();
    }
}

void CentralControlComponent::Load() {
    // The device names a new record; a scene without device services (a test's) gets a random
    // id. Asked only when a record is made, so a refused start leaves the data folder as it was.
    const auto deviceId = [] {
        QuorvelFramework::Runtime::DevicePart* device = Game::DeviceSlot().Find();
        return device != nullptr ? device->GetID() : Engine::Crypto::NewGuid();
    };
    QuorvelFramework::Runtime::SaveComponent* save = Game::Save();
    if (save == nullptr) {
        Log::Error("There is no save component; the player record starts new and is not kept.");
        UserData = PlayerRecord::Create(deviceId());
    } else if (auto loaded = PlayerRecord::Load(*save, deviceId); loaded.IsLoaded()) {
        UserData = loaded.Take();
    } else {
        // Playing on a stand-in record would lose the rounds, and saving it could bury the
        // real one; the player fixes the cause and starts again.
        m_RecordRefused = loaded.Error();
        Log::Error("The game cannot start: {0}", m_RecordRefused);
        // The rest of OnStart still runs after the request to quit and reads the record, so it
        // needs one with valid contents.
        UserData = PlayerRecord::Create(Engine::Crypto::NewGuid());
        if (Engine::Application* application = Engine::Application::Current()) {
            application->Quit();
        }
    }
    // Set after the assignments above, since each of them replaces the whole record.
    UserData.SaveAction = [this] { Save(); };
}

// Returns false when nothing was written: after a refused load, without a save component, or when
// the record's own save fails.
bool CentralControlComponent::Save() {
    if (!m_RecordRefused.empty()) {
        return false;
    }
    QuorvelFramework::Runtime::SaveComponent* save = Game::Save();
    if (save == nullptr) {
        Log::Error("There is no save component; the player record is not saved.");
        return false;
    }
    return PlayerRecord::Save(*save, UserData);
}

// Brings the car in line with UserData.CarId, at launch and after each round. The configuration is
// copied to CarData, the model is renewed or replaced, then the collider and the birds are fitted
// to it. A failure to build the model returns before those last steps, leaving the old model with
// its old collider.
void CentralControlComponent::GenerateCar() {
    Skarden::CarControl* control = CarControl.Get();
    DataComponent* data = Game::Data();
    if (control == nullptr || data == nullptr) {
        Log::Error("No car can be built: {0} is missing.",
                   control == nullptr ? "the car controller" : "the data component");
        return;
    }
    const Skarden::CarData* config = data->GetCarData(UserData.CarId);
    if (config == nullptr) {
        // The record stays as it is; only this run drives another car.
        for (std::int32_t owned : UserData.UnlockCars) {
            // Stops at the first owned car that has a configuration. If none has, config is null
            // after the loop, and the message below says "none".
            if ((config = data->GetCarData(owned)) != nullptr) {
                break;
            }
        }
        Log::Error(
            "The player record names car {0}, which has no configuration in {1}; "
            "car {2} is used instead.",
            UserData.CarId, DataComponent::CarDataFolder,
            config != nullptr ? std::to_string(config->Id) : std::string("none"));
        if (config == nullptr) {
            return;
        }
    }
    CarData = *config;

    // The template path decides on reuse, not the car's id, so two cars that share a template also
    // share the model. A null model always leads to a new build.
    Skarden::Car* current = control->Car.Get();
    if (current != nullptr && m_CarModelPath == CarData.Path) {
        // The model in use is of this template already: put back as new, it is what a new
        // copy would be, and making one (and throwing the old away) is most of a round end's
        // work for the heap.
        current->Renew();
    } else {
        auto carTemplate = Engine::Assets::LoadTemplate(CarData.Path);
        Engine::SceneObject* model = carTemplate != nullptr
                                         ? carTemplate->Instantiate(GetScene(), &control->Owner())
                                         : nullptr;
        if (model == nullptr) {
            Log::Error("Car {0}: its template {1} cannot be built; the car keeps its old model.",
                       CarData.Id, CarData.Path);
            return;
        }
        // The old model goes only once the new one exists, so a template that cannot be built
        // never leaves the player without a car.
        if (current != nullptr) {
            GetScene().Destroy(&current->Owner());
        }
        control->Car = model->GetComponent<Skarden::Car>();
        m_CarModelPath = CarData.Path;
        if (!control->Car) {
            Log::Error("Car {0}: its template {1} has no Car component at its root.", CarData.Id,
                       CarData.Path);
        }
    }
    if (auto* collider = control->Owner().GetComponent<Engine::BoxCollider>()) {
        // Bounds is a footprint: its x is the width and its y the length along z, with the height
        // fixed at 2. Bounds of (1.8, 4.2) give a box of (1.8, 2, 4.2).
        collider->SetSize(glm::vec3(CarData.Bounds.x, 2.0f, CarData.Bounds.y));
    }
    if (DynamicObjectSpawnPart* spawn = Game::DynamicObjectSpawnSlot().Find()) {
        // The old birds are cleared first because they were placed for the previous state of the
        // car; without this, each rebuild would add to them.
        spawn->RemoveAllSittingBirds();
        spawn->GenerateSittingBirds(BirdPoints());
    }
}

// Null when the controller, its model or the model's bird points are missing; the result is passed
// on to the spawner as it is.
const Engine::SceneObject* CentralControlComponent::BirdPoints() const {
    const Skarden::CarControl* control = CarControl.Get();
    const Skarden::Car* car = control != nullptr ? control->Car.Get() : nullptr;
    return car != nullptr ? car->BirdPoints.Get() : nullptr;
}

void CentralControlComponent::PlayArrival() {
    if (Engine::Animator* animator = CarAnimator.Get()) {
        // The animator may have been switched off since the last arrival, so it is enabled before
        // each play.
        animator->SetEnabled(true);
        animator->Play(Random::GetRandom(0, 2) == 1 ? "Arrival1" : "Arrival0");
    }
}

// Offers coins for whole minutes since LastPlayTime and returns the amount, or 0 when nothing is
// offered. A LastPlayTime of 0 means that no time has been stamped yet. nowTicks has to be on the
// same local scale as NowTicks, which wrote the stamp.
std::int64_t CentralControlComponent::CheckOfflineReward(std::int64_t nowTicks) {
    if (UserData.LastPlayTime == 0) {
        return 0;
    }
    const double minutes = static_cast<double>(nowTicks - UserData.LastPlayTime) /
                           static_cast<double>(kTicksPerSecond * 60);
    // Also covers a clock set back.
    if (!(minutes >= 1.0)) {
        return 0;
    }
    // Minutes are cut to whole ones and then capped. At earnings level 5, 45.7 minutes give 45 *
    // 25 = 1125 coins, and 300 minutes give 120 * 25 = 3000.
    const auto counted = std::min(static_cast<std::int64_t>(minutes), kMaxOfflineMinutes);
    // 64-bit, so a very high earnings level cannot overflow the reward.
    const std::int64_t reward =
        counted * (static_cast<std::int64_t>(UserData.OfflineEarnLevel) + 20);
    Log::Info("Offline earnings of {0} coins are offered.", reward);
    Game::Lobby()->ShowOfflineEarnPanel(reward);
    return reward;
}

// Starts a round unless one is running; m_InRound covers the camera flight too, so a second press
// during it is ignored.
void CentralControlComponent::RoundStart() {
    if (m_InRound) {
        return;
    }
    m_InRound = true;
    // Both random sources restart from the round's seed, drawn from the launch's sequence.
    m_RoundSeed = m_NextRoundSeed.value_or(Engine::Random::Shared().NextUInt());
    m_NextRoundSeed.reset();
    // Seeding comes before the steps below, so whatever they draw from either source already
    // belongs to the round's sequence. A seed set in advance is used for one round and then
    // dropped.
    Random::SetSeed(static_cast<std::int32_t>(m_RoundSeed));
    Engine::Random::Shared().SetSeed(m_RoundSeed);
    // The round plays out alike however long the lobby ran before it, so that its replay, which
    // starts from a fresh scene, plays it again exactly: the car settled in the lobby goes back
    // to its exact start, the physics forgets its contact history and the fixed steps their
    // phase.
    if (Skarden::CarControl* control = CarControl.Get()) {
        control->ResetToStart();
    }
    if (auto* physics = GetScene().GetSystem<Engine::PhysicsWorld>()) {
        physics->Server().ForgetHistory();
    }
    GetScene().GetTime().RestartFixedStepPhase();
    if (auto* shake = Game::CameraShake()) {
        shake->SetEnabled(true);
    }
    PlaySound(SoundModuleType::Sound, AudioEnum::Boot, 0.1f);
    Game::Lobby()->GameStart();
    if (DynamicObjectSpawnPart* spawn = Game::DynamicObjectSpawnSlot().Find()) {
        spawn->RemoveAllSittingBirds();
    }
    // Both branches lead to GameReadyEvent: at once without a flight, otherwise through the
    // listener added in OnStart.
    if (Engine::CameraPath* flight = GameReadyAnimator.Get()) {
        flight->Play();
    } else {
        GameReadyEvent();
    }
}

void CentralControlComponent::GameReadyEvent() {
    if (Skarden::CameraTracker* tracker = CameraTracker.Get()) {
        tracker->TrackType = Skarden::TrackType::Offset;
    }
    if (Skarden::CarControl* control = CarControl.Get()) {
        control->StartRace();
    }
}

// Closes a round in a fixed order: read the results, update the record, reset the car and the
// world, save, then tell the listeners. The results have to be copied first, because the resets
// below clear the car's state for the next round.
void CentralControlComponent::RoundEnd() {
    Skarden::CarControl* control = CarControl.Get();
    if (control == nullptr) {
        Log::Error("RoundEnd: there is no car controller.");
        return;
    }
    if (auto* shake = Game::CameraShake()) {
        shake->SetEnabled(false);
    }
    RoundResult result;
    result.Distance = control->Distance;
    result.RotationScore = control->RotationScore();
    result.TimedOut = control->TimedOut();
    result.Lost = control->Lost();
    // A distance that is not a number (a physics blow-up) scores nothing rather than garbage.
    result.Score = std::isfinite(result.Distance) && result.Distance > 0.0
                       ? static_cast<std::int64_t>(std::trunc(result.Distance))
                       : 0;
    // An equal score is not a new record. With a best of 1200, a distance of 1200.9 scores 1200
    // and changes nothing, while 1201.0 sets a record and is uploaded.
    if (UserData.BestScore < result.Score) {
        UserData.BestScore = result.Score;
        if (BestScorePart* marker = Game::BestScoreSlot().Find()) {
            marker->SetBestScore(result.Score);
        }
        result.NewRecord = true;
        if (QuorvelFramework::Runtime::ServerComponent* server = Game::Server()) {
            PlayerInfo::WriteJson(m_UploadText, UserData.PlayerId, UserData.PlayerName,
                                  result.Score);
            // Without a replay source the score is uploaded with an empty replay.
            server->UploadData(m_UploadText, m_ReplaySource ? m_ReplaySource(result) : "");
        }
    }
    UserData.CountGame();
    Game::Lobby()->ShowResultPanel(result.Score, result.NewRecord);

    control->ResetToStart();
    control->State = CarState::Wait;
    // Tasks left from the round, such as a push still growing or a timed wait, would otherwise go
    // on acting on the car now standing at the start.
    control->StopAllTasks();
    if (CarStateHudPart* carHud = Game::CarStateHudSlot().Find()) {
        carHud->ShowClickRing(false);
    }
    if (CarStateHudPart* carHud = Game::CarStateHudSlot().Find()) {
        carHud->ShowFuelRing(false);
    }
    if (HudPart* hud = Game::HudSlot().Find()) {
        hud->ShowFuelMeter(false);
    }
    control->Distance = 0.0;

    if (EffectPart* effect = Game::Effect()) {
        effect->SetSpeed(0.0f);
    }
    if (Skarden::CameraTracker* tracker = CameraTracker.Get()) {
        // The tracker is stopped before the flight is rewound, so that it does not pull the camera
        // away from the flight's first position.
        tracker->CanUpdate = false;
    }
    if (Engine::CameraPath* flight = GameReadyAnimator.Get()) {
        flight->Stop();
        flight->SeekToStart();
    }
    if (ChunkPart* chunk = Game::Chunk()) {
        chunk->ResetChunk();
    }
    Game::Lobby()->GameEnd();
    PlayArrival();
    // Stamped before Save, so that time away is counted from this round even if the app is closed
    // without a pause event.
    UserData.LastPlayTime = NowTicks();
    if (DynamicObjectSpawnPart* spawn = Game::DynamicObjectSpawnSlot().Find()) {
        spawn->GenerateCloseOtherCar();
        spawn->GenerateSittingBirds(BirdPoints());
    }
    Save();
    // Cleared before the listeners run, so that a listener may call RoundStart without being
    // turned away. The record is already saved at this point.
    m_InRound = false;
    for (const auto& listener : m_RoundEndListeners) {
        listener(result);
    }
    // Runs after the save above and saves again itself if it unlocks a car.
    CheckCanUnlockCar();
    // Undoes what the round did to the model, and replaces the birds just generated with ones
    // placed for the renewed car.
    GenerateCar();
    if (Engine::SceneObject* cheerleader = Cheerleader.Get()) {
        // The figure is moved while its parent is inactive and appears again already in its
        // starting place.
        cheerleader->SetActive(false);
        if (Engine::SceneObject* figure = cheerleader->Find("Bany_Bikini_004")) {
            figure->GetTransform().SetLocalPosition(glm::vec3(2.5f, 0.0f, 2.337218f));
            figure->GetTransform().SetLocalEulerAngles(glm::vec3(0.0f));
        }
        cheerleader->SetActive(true);
    }
}

// Unlocks at most one distance car per call, the first in list order that the best score reaches.
// With a best score of 1500 and locked cars at 500 and 1000, one is unlocked after this round and
// the other after the next, so each gets its own panel.
void CentralControlComponent::CheckCanUnlockCar() {
    DataComponent* data = Game::Data();
    if (data == nullptr) {
        return;
    }
    for (const Skarden::CarData& car : data->CarDataList) {
        if (car.UnlockType != UnlockType::Distance || UserData.HasUnlockCar(car.Id)) {
            continue;
        }
        if (car.UnlockValue <= UserData.BestScore) {
            UserData.UnlockCar(car.Id);
            Save();
            Game::Lobby()->ShowUnlockCarPanel(car.Id);
            return;
        }
    }
}

// Stamps and saves the record before anything else, since the system may end the app at any time
// once it is in the background. The reminder is optional and is skipped without a notification
// service.
void CentralControlComponent::ApplicationPause() {
    UserData.LastPlayTime = NowTicks();
    if (Save()) {
        Log::Info("The game left the front; the player record is saved.");
    }
    QuorvelFramework::Runtime::NotificationPart* notification = Game::NotificationSlot().Find();
    if (notification == nullptr) {
        return;
    }
    // One reminder at a time: the one an earlier pause asked for goes first.
    notification->ClearNotifications();
    constexpr std::string_view kReminder = "你有{0}金币可收集，快回来看看吧！";
    QuorvelFramework::Runtime::LocalizationPart* localization = Game::LocalizationSlot().Find();
    // The source text is both the key for the translation and the fallback without one, so a
    // translation has to keep the {0}. The amount equals a full two hours of earnings: level 5
    // gives 5 * 120 + 2400 = 3000, the same as 120 * (5 + 20) in CheckOfflineReward.
    const std::string text = QuorvelFramework::Runtime::Utility::Text::Format(
        localization != nullptr ? localization->GetScriptString(kReminder) : std::string(kReminder),
        static_cast<std::int64_t>(UserData.OfflineEarnLevel) * kMaxOfflineMinutes + 2400);
    // Due after two hours, the moment at which the offline earnings reach their cap.
    notification->NotificationMessage(
        "", text, std::chrono::system_clock::now() + std::chrono::hours(2), true);
}

void CentralControlComponent::OnApplicationPause(bool paused) {
    if (paused) {
        ApplicationPause();
    } else {
        ApplicationResume();
    }
}

void CentralControlComponent::ApplicationResume() {
    // No reward is offered while no central control is registered with Game.
    if (Game::CentralControl() != nullptr) {
        CheckOfflineReward();
    }
}

}  // namespace Skarden
