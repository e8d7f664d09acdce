#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/assets/FieldCodec.hpp"
#include "framework/core/QuorvelFrameworkComponent.hpp"
#include "framework/core/UtilityJson.hpp"

namespace Engine {
class Preferences;
}

namespace QuorvelFramework::Runtime {

// The app's run settings and the user's persistent settings.
//
// Run settings are applied when the component is created, in this order: target frame rate,
// game speed (the scene's time scale), run in background, never sleep, anti-aliasing,
// vertical-sync count, shadow quality; each setter stores its field and hands it on at once.
// The frame rate goes to the running application (when there is one) and the game speed to
// the scene's clock; the window settings (background, sleep, anti-aliasing, vertical sync,
// shadows) go to the application's run settings, which the window applies as they change.
//
// Persistent settings have no copy here: every read and write goes to the preference store,
// which writes to disk on Save(). Main thread only.
class SettingComponent : public QuorvelFrameworkComponent {
  public:
    enum class ShadowQualityLevel : int32_t { Disable = 0, HardOnly = 1, All = 2 };

    static const Engine::FieldList<SettingComponent>& Fields();

    // The store behind the persistent settings: the process's default one unless another is
    // given (tests and tools use a file of their own).
    void UseStore(Engine::Preferences& store) { m_Store = &store; }
    Engine::Preferences& Store() const;

    // Run settings.
    int32_t FrameRate() const { return m_FrameRate; }
    void SetFrameRate(int32_t frameRate);
    float GameSpeed() const { return m_GameSpeed; }
    // Never below 0 (a negative or not-a-number speed becomes 0).
    void SetGameSpeed(float gameSpeed);
    bool IsGamePaused() const { return m_GameSpeed <= 0.0f; }
    bool IsNormalGameSpeed() const { return m_GameSpeed == 1.0f; }
    bool RunInBackground() const { return m_RunInBackground; }
    void SetRunInBackground(bool runInBackground);
    bool NeverSleep() const { return m_NeverSleep; }
    void SetNeverSleep(bool neverSleep);
    int32_t SyncCount() const { return m_SyncCount; }
    void SetSyncCount(int32_t syncCount);
    int32_t AntiAliasing() const { return m_AntiAliasing; }
    void SetAntiAliasing(int32_t antiAliasing);
    ShadowQualityLevel ShadowQuality() const { return m_ShadowQuality; }
    void SetShadowQuality(ShadowQualityLevel level);

    // Speed 0, remembering the speed before; nothing when already paused, so a second pause
    // keeps the speed of the first.
    void PauseGame();
    // Back to the remembered speed; nothing while running.
    void ResumeGame();
    // Speed 1 unless it is 1 already.
    void ResetNormalGameSpeed();
    // Hand the fields to the engine again after they were changed directly.
    void OnFrameRateChanged();
    void OnGameSpeedChanged();

    // Persistent settings, by key text ("Setting.MusicVolume"). A missing key yields the
    // default (false, 0, empty without one). Setting does not write to disk; Save() does, and
    // says whether the file could be written.
    bool Save();
    bool HasSetting(std::string_view settingName) const;
    void RemoveSetting(std::string_view settingName);
    // Every key of the store, also those other components wrote to it directly.
    void RemoveAllSettings();
    // Stored as the integer 1 or 0; any stored integer but 0 reads as true.
    bool GetBool(std::string_view settingName, bool defaultValue = false) const;
    void SetBool(std::string_view settingName, bool value);
    int32_t GetInt(std::string_view settingName, int32_t defaultValue = 0) const;
    void SetInt(std::string_view settingName, int32_t value);
    float GetFloat(std::string_view settingName, float defaultValue = 0.0f) const;
    void SetFloat(std::string_view settingName, float value);
    std::string GetString(std::string_view settingName, std::string_view defaultValue = {}) const;
    void SetString(std::string_view settingName, std::string_view value);

    // Objects are kept as their JSON text (see Utility::Json for how a type takes part).
    // Without a default: the object read from the stored text (empty when absent); none, with
    // an error logged, when that text is not the type's JSON.
    template <class T>
    std::optional<T> GetObject(std::string_view settingName) const {
        return Utility::Json::ToObject<T>(GetString(settingName));
    }
    // With a default: the default when the key is absent or its text is not the type's JSON.
    template <class T>
    T GetObject(std::string_view settingName, T defaultObj) const {
        if (!HasSetting(settingName)) {
            return defaultObj;
        }
        std::optional<T> stored = Utility::Json::ToObject<T>(GetString(settingName));
        return stored ? std::move(*stored) : std::move(defaultObj);
    }
    template <class T>
    void SetObject(std::string_view settingName, const T& obj) {
        SetString(settingName, Utility::Json::ToJson(obj));
    }

  protected:
    void OnCreate() override;

  private:
    // The window settings, to the running application (when there is one).
    void HandOverRunSettings() const;

    float m_GameSpeedBeforePause = 1.0f;
    int32_t m_FrameRate = 30;
    float m_GameSpeed = 1.0f;
    bool m_RunInBackground = true;
    bool m_NeverSleep = true;
    int32_t m_SyncCount = 0;
    int32_t m_AntiAliasing = 4;
    ShadowQualityLevel m_ShadowQuality = ShadowQualityLevel::All;
    Engine::Preferences* m_Store = nullptr;
};

}  // namespace QuorvelFramework::Runtime
