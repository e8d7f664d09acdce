#pragma once

#include <cstdint>
#include <string_view>

#include <glm/glm.hpp>

#include "game/round/CarState.hpp"
#include "game/round/ClickQuality.hpp"

namespace Skarden {

// The calls the round makes into parts of the game that are not built yet: the in-round HUD,
// the tutorial overlay, effects, the audio service, camera shake, vibration, the lobby and its
// panels, the game server, chunk streaming and the ambient spawner. Each says once in the log
// that it was asked and does nothing else, so nothing here pretends to have worked; as each
// part lands, its call here hands over to it. Main thread only.
class RoundHooks {
  public:
    // ---- In-round HUD and best score ----
    static void ShowClickRing(bool visible);
    static void SetClickTimeProgress(float progress);
    static void ShowFuelRing(bool visible);
    static void ShowFuelMeter(bool visible);
    static void SetFuelProgress(float progress);
    static void ShowQualityEffect(ClickQuality quality, bool perfectCombo);
    static void SetSpeedLabel(float speed);
    static void ShowRotationScore(double degrees);
    static void SetRotationScoreVisible(bool visible);
    static void SetBestScore(std::int64_t best);

    // ---- Tutorial overlay ----
    // Pauses the game while a hint is shown and resumes it when hidden, as the controller's
    // tap gate relies on; the hint itself is not drawn yet.
    static void DisplayTutorial(bool show, CarState state);
    static bool TutorialShown() { return s_TutorialShown; }

    // ---- Effects, sound, shake, vibration ----
    static void SetEffectSpeed(float speed);
    static void ShowDustParticle(const glm::vec3& position);
    static void ShowSparkParticle(const glm::vec3& position);
    static void PlaySound(std::string_view sound, float fadeInSeconds = 0.0f);
    static void StopSound(std::string_view sound, float fadeOutSeconds);
    static void PlayMusic(std::string_view music);
    // A shake with entry `config` of the camera shake database.
    static void Shake(int config);
    // A shake from a collision of the given strength.
    static void ShakeOnImpact(float amount);
    static void EnableCameraShake(bool enabled);
    static void Vibrate();

    // ---- Lobby, panels, server, world ----
    static void LobbyGameStart();
    static void LobbyGameEnd();
    static void ShowResultPanel(std::int64_t score, bool newRecord);
    static void ShowOfflineEarnPanel(std::int64_t reward);
    static void ShowUnlockCarPanel(std::int32_t carId);
    static void UploadBestScore(std::string_view playerInfoJson);
    static void RemoveAllSittingBirds();
    static void GenerateSittingBirds();
    static void GenerateCloseOtherCar();
    static void ResetChunk();
    // The two-hour reminder of the coins waiting offline.
    static void ScheduleOfflineReminder(std::int64_t coins);

  private:
    static void Pending(std::string_view call, std::string_view part);

    static inline bool s_TutorialShown = false;
};

}  // namespace Skarden
