/*
 * Holds the run settings as fields and passes them to the engine, and forwards the persistent
 * settings to a preference store. On creation the field values go out through the same paths the
 * setters use: the frame rate to the application, the game speed to the scene's clock and the rest
 * together in one RunSettings. Pausing is nothing more than a game speed of 0 with the earlier
 * speed kept aside. The typed getters and setters keep no copy, so what they return is whatever
 * the store holds.
 */
#include "framework/services/SettingComponent.hpp"

#include "engine/app/Application.hpp"
#include "engine/platform/Preferences.hpp"
#include "engine/scene/Scene.hpp"

namespace QuorvelFramework::Runtime {

const Engine::FieldList<SettingComponent>& SettingComponent::Fields() {
    // Built on the first call and shared by all later ones. The remembered pause speed and the
    // store pointer are not listed, as they are working state and not configuration.
    static const auto fields = Engine::FieldList<SettingComponent>()
                                   .Field("m_FrameRate", &SettingComponent::m_FrameRate)
                                   .Field("m_GameSpeed", &SettingComponent::m_GameSpeed)
                                   .Field("m_RunInBackground", &SettingComponent::m_RunInBackground)
                                   .Field("m_NeverSleep", &SettingComponent::m_NeverSleep)
                                   .Field("m_SyncCount", &SettingComponent::m_SyncCount)
                                   .Field("m_AntiAliasing", &SettingComponent::m_AntiAliasing)
                                   .Field("m_ShadowQuality", &SettingComponent::m_ShadowQuality);
    return fields;
}

void SettingComponent::OnCreate() {
    QuorvelFrameworkComponent::OnCreate();
    SetFrameRate(m_FrameRate);
    // Going through the setter also corrects the field itself: a configured speed of -2 is stored
    // as 0.
    SetGameSpeed(m_GameSpeed);
    HandOverRunSettings();
}

void SettingComponent::HandOverRunSettings() const {
    Engine::Application* application = Engine::Application::Current();
    // Without an application the fields still keep their values, and the next hand-over sends them
    // all.
    if (application == nullptr) {
        return;
    }
    // The whole set is filled in each time, since sending only the changed value would put the
    // others back to the defaults of RunSettings.
    Engine::RunSettings settings;
    settings.runInBackground = m_RunInBackground;
    settings.neverSleep = m_NeverSleep;
    // Only on or off is passed on: counts of 1 and 2 both turn it on, 0 and below turn it off.
    settings.verticalSync = m_SyncCount > 0;
    settings.antiAliasing = m_AntiAliasing;
    settings.shadowQuality = static_cast<int>(m_ShadowQuality);
    application->SetRunSettings(settings);
}

void SettingComponent::SetRunInBackground(bool runInBackground) {
    m_RunInBackground = runInBackground;
    HandOverRunSettings();
}

void SettingComponent::SetNeverSleep(bool neverSleep) {
    m_NeverSleep = neverSleep;
    HandOverRunSettings();
}

void SettingComponent::SetSyncCount(int32_t syncCount) {
    m_SyncCount = syncCount;
    HandOverRunSettings();
}

void SettingComponent::SetAntiAliasing(int32_t antiAliasing) {
    m_AntiAliasing = antiAliasing;
    HandOverRunSettings();
}

void SettingComponent::SetShadowQuality(ShadowQualityLevel level) {
    m_ShadowQuality = level;
    HandOverRunSettings();
}

Engine::Preferences& SettingComponent::Store() const {
    // Chosen anew on each call, so UseStore takes effect at once. The given store is not owned and
    // must outlive its use here.
    return m_Store != nullptr ? *m_Store : Engine::Preferences::Default();
}

void SettingComponent::SetFrameRate(int32_t frameRate) {
    m_FrameRate = frameRate;
    if (Engine::Application* application = Engine::Application::Current()) {
        application->SetTargetFrameRate(frameRate);
    }
}

void SettingComponent::SetGameSpeed(float gameSpeed) {
    // Not-a-number fails every comparison and so ends up as 0; a test for `gameSpeed < 0.0f` would
    // let it through.
    m_GameSpeed = gameSpeed >= 0.0f ? gameSpeed : 0.0f;
    GetScene().GetTime().SetTimeScale(m_GameSpeed);
}

void SettingComponent::PauseGame() {
    if (m_GameSpeed <= 0.0f) {
        return;
    }
    // Must come before SetGameSpeed, which overwrites the field. Pausing at speed 2 remembers 2,
    // and ResumeGame sets 2 again.
    m_GameSpeedBeforePause = m_GameSpeed;
    SetGameSpeed(0.0f);
}

void SettingComponent::ResumeGame() {
    // A speed set to 0 without PauseGame counts as paused too; resuming then uses the last
    // remembered speed, or 1 if there was none.
    if (m_GameSpeed <= 0.0f) {
        SetGameSpeed(m_GameSpeedBeforePause);
    }
}

void SettingComponent::ResetNormalGameSpeed() {
    // This also ends a pause, because 0 differs from 1.
    if (m_GameSpeed != 1.0f) {
        SetGameSpeed(1.0f);
    }
}

void SettingComponent::OnFrameRateChanged() {
    SetFrameRate(m_FrameRate);
}

void SettingComponent::OnGameSpeedChanged() {
    SetGameSpeed(m_GameSpeed);
}

bool SettingComponent::Save() {
    return Store().Save();
}

bool SettingComponent::HasSetting(std::string_view settingName) const {
    return Store().HasKey(settingName);
}

void SettingComponent::RemoveSetting(std::string_view settingName) {
    Store().DeleteKey(settingName);
}

void SettingComponent::RemoveAllSettings() {
    Store().DeleteAll();
}

bool SettingComponent::GetBool(std::string_view settingName, bool defaultValue) const {
    // The default takes the same route as a stored value: true goes in as 1 and comes back as true
    // when the key is missing.
    return Store().GetInt(settingName, defaultValue ? 1 : 0) != 0;
}

void SettingComponent::SetBool(std::string_view settingName, bool value) {
    Store().SetInt(settingName, value ? 1 : 0);
}

int32_t SettingComponent::GetInt(std::string_view settingName, int32_t defaultValue) const {
    return Store().GetInt(settingName, defaultValue);
}

void SettingComponent::SetInt(std::string_view settingName, int32_t value) {
    Store().SetInt(settingName, value);
}

float SettingComponent::GetFloat(std::string_view settingName, float defaultValue) const {
    return Store().GetFloat(settingName, defaultValue);
}

void SettingComponent::SetFloat(std::string_view settingName, float value) {
    Store().SetFloat(settingName, value);
}

std::string SettingComponent::GetString(std::string_view settingName,
                                        std::string_view defaultValue) const {
    return Store().GetString(settingName, defaultValue);
}

void SettingComponent::SetString(std::string_view settingName, std::string_view value) {
    Store().SetString(settingName, value);
}

}  // namespace QuorvelFramework::Runtime
