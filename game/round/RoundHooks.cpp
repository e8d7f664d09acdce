/*
 * Gives the round one static entry point for each HUD, sound, effect, panel or world request. Most
 * entries only hand a fixed call name and part name to Pending, which logs the first use of that
 * name and drops the arguments. Two go further: DisplayTutorial pauses or resumes the game and
 * records the request, and UploadBestScore passes the player's JSON on to the server component.
 * The list of names already logged and the tutorial flag are shared without a lock.
 */
#include "game/round/RoundHooks.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Log.hpp"
#include "framework/core/Log.hpp"
#include "framework/network/ServerComponent.hpp"
#include "game/Game.hpp"

namespace Skarden {

namespace {
// These fill the {1} of Pending's message, so calls that wait for the same part read alike in the
// log.
constexpr std::string_view kHud = "the in-round HUD";
constexpr std::string_view kTutorial = "the tutorial overlay";
constexpr std::string_view kEffects = "the particle effects";
constexpr std::string_view kAudio = "the audio service";
constexpr std::string_view kShake = "the camera shake";
constexpr std::string_view kDevice = "the device services";
constexpr std::string_view kLobby = "the lobby";
constexpr std::string_view kWorld = "the world streaming and ambient spawner";
}  // namespace

// The call name alone is the key: the same name with another part stays silent. The list gains one
// entry per distinct name, so the linear search stays short.
void RoundHooks::Pending(std::string_view call, std::string_view part) {
    // Once per call, so per-frame calls do not flood the log (and allocate nothing later on).
    static std::vector<std::string_view> s_Told;
    if (std::find(s_Told.begin(), s_Told.end(), call) != s_Told.end()) {
        return;
    }
    // The list keeps views, not copies, so a name has to live as long as the program. The string
    // literals passed here do; a view of a temporary string would dangle and be read again by the
    // next search.
    s_Told.push_back(call);
    QuorvelFramework::Log::Info("{0}: waits for {1}, which is not built yet; nothing is done.",
                                call, part);
}

void RoundHooks::ShowClickRing(bool) {
    Pending("CarStateHud.ShowClickRing", kHud);
}
void RoundHooks::SetClickTimeProgress(float) {
    Pending("CarStateHud.SetClickTimeProgress", kHud);
}
void RoundHooks::ShowFuelRing(bool) {
    Pending("CarStateHud.ShowFuelRing", kHud);
}
void RoundHooks::ShowFuelMeter(bool) {
    Pending("HUD.ShowFuelMeter", kHud);
}
void RoundHooks::SetFuelProgress(float) {
    Pending("HUD.SetFuelProgress", kHud);
}
void RoundHooks::ShowQualityEffect(ClickQuality, bool) {
    Pending("HUD.ShowQualityEffect", kHud);
}
void RoundHooks::SetSpeedLabel(float) {
    Pending("CarStateHud.SetSpeedLabel", kHud);
}
void RoundHooks::ShowRotationScore(double) {
    Pending("HUD.ShowRotationScore", kHud);
}
void RoundHooks::SetRotationScoreVisible(bool) {
    Pending("HUD.SetRotationScoreVisible", kHud);
}
void RoundHooks::SetBestScore(std::int64_t) {
    Pending("BestScore.SetBestScore", kHud);
}

// A hide calls Game::Resume even if no hint was shown before it, so callers should pair it with a
// show.
void RoundHooks::DisplayTutorial(bool show, CarState state) {
    if (show) {
        Game::Pause();
    } else {
        Game::Resume();
    }
    // Holds the last request rather than a count, and is set even though no hint is drawn, so
    // TutorialShown answers for the pause as well.
    s_TutorialShown = show;
    // Written on each call, unlike the once-only message from Pending below.
    Engine::Log::Info(std::string(show ? "True" : "False") + " " +
                      std::string(CarStateName(state)));
    Pending("Tutorials.Display", kTutorial);
}

void RoundHooks::SetEffectSpeed(float) {
    Pending("Effect.SetSpeed", kEffects);
}
void RoundHooks::ShowDustParticle(const glm::vec3&) {
    Pending("Effect.ShowDustParticle", kEffects);
}
void RoundHooks::ShowSparkParticle(const glm::vec3&) {
    Pending("Effect.ShowSparkParticle", kEffects);
}
// All sounds share one key, so only the first sound asked for leaves a message, and it does not
// name the sound.
void RoundHooks::PlaySound(std::string_view, float) {
    Pending("Audio.PlaySound", kAudio);
}
void RoundHooks::StopSound(std::string_view, float) {
    Pending("Audio.StopSound", kAudio);
}
void RoundHooks::PlayMusic(std::string_view) {
    Pending("Audio.PlayMusic", kAudio);
}
void RoundHooks::Shake(int) {
    Pending("CameraShake.Shake", kShake);
}
void RoundHooks::ShakeOnImpact(float) {
    Pending("CameraShake.ShakeOnImpact", kShake);
}
void RoundHooks::EnableCameraShake(bool) {
    Pending("CameraShake.SetEnabled", kShake);
}
void RoundHooks::Vibrate() {
    Pending("Device.Vibrate", kDevice);
}

void RoundHooks::LobbyGameStart() {
    Pending("LobbyAnimator.GameStart", kLobby);
}
void RoundHooks::LobbyGameEnd() {
    Pending("Lobby.RefreshData/SetVisible/GameEnd", kLobby);
}
void RoundHooks::ShowResultPanel(std::int64_t, bool) {
    Pending("Lobby.ShowResultPanel", kLobby);
}
// The amount is logged outside Pending, so each reward leaves a line while the notice about the
// lobby appears once.
void RoundHooks::ShowOfflineEarnPanel(std::int64_t reward) {
    Pending("Lobby.ShowOfflineEarnPanel", kLobby);
    QuorvelFramework::Log::Info("Offline reward of {0} coins waits for the offline panel.", reward);
}
void RoundHooks::ShowUnlockCarPanel(std::int32_t) {
    Pending("Lobby.ShowUnlockCarPanel", kLobby);
}
// Without a server component the upload is dropped silently, with no log line and no retry here.
void RoundHooks::UploadBestScore(std::string_view playerInfoJson) {
    if (QuorvelFramework::Runtime::ServerComponent* server = Game::Server()) {
        server->UploadData(std::string(playerInfoJson));
    }
}
void RoundHooks::RemoveAllSittingBirds() {
    Pending("DynamicObjectSpawn.RemoveAllSittingBirds", kWorld);
}
void RoundHooks::GenerateSittingBirds() {
    Pending("DynamicObjectSpawn.GenerateSittingBirds", kWorld);
}
void RoundHooks::GenerateCloseOtherCar() {
    Pending("DynamicObjectSpawn.GenerateCloseOtherCar", kWorld);
}
void RoundHooks::ResetChunk() {
    Pending("Chunk.ResetChunk", kWorld);
}
void RoundHooks::ScheduleOfflineReminder(std::int64_t) {
    Pending("Notification.ScheduleNotification", "the notification service");
}

}  // namespace Skarden
