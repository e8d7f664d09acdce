/*
 * Answers for the device id, the space kept free at the top, the analytics start and vibration.
 * GetID reads its file on each call and keeps nothing in memory, so the file alone carries the id
 * from one call to the next. The launch's safe area waits in a file-level variable until
 * JudgeDevice copies it into the component, so SetLaunchSafeArea has to run before JudgeDevice to
 * count.
 */
#include "framework/services/DeviceComponent.hpp"

#include <algorithm>
#include <cctype>
#include <limits>

#include "engine/crypto/Crypto.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/DataFolder.hpp"
#include "engine/platform/Files.hpp"
#include "engine/scene/Scene.hpp"
#include "framework/core/Log.hpp"
#include "framework/services/AnalyticsLog.hpp"

namespace QuorvelFramework::Runtime {

namespace {

float s_LaunchSafeArea = 0.0f;

// The form NewGuid makes: 36 characters, lowercase hexadecimal digits and four dashes.
bool IsGuid(std::string_view text) {
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The dashes close groups of 8, 4, 4 and 4 characters, hence indexes 8, 13, 18 and 23; the
        // last group has 12.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = text[i];
        if (dash ? c != '-'
                 : !(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

}  // namespace

void DeviceComponent::SetLaunchSafeArea(float pixels) {
    s_LaunchSafeArea = pixels;
}

std::string DeviceComponent::GetID() {
    const std::filesystem::path file = Engine::DataFolder::Current() / kIdFile;
    std::string error;
    if (std::optional<std::string> stored = Engine::Files::ReadAll(file, &error)) {
        std::string id = *stored;
        // The file is written with a newline after the id, which would make it 37 characters and
        // fail IsGuid. Only the end is trimmed, so leading blanks still count as malformed.
        while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back()))) {
            id.pop_back();
        }
        if (IsGuid(id)) {
            return id;
        }
        Log::Warning("The device id in {0} is malformed; a new one replaces it.", file.string());
    } else if (std::filesystem::exists(file)) {
        // A file that does not exist is the normal first use and passes without a warning.
        Log::Warning("The device id cannot be read ({0}); a new one replaces it.", error);
    }
    std::string id = Engine::Crypto::NewGuid();
    Engine::Files::RemoveLeftovers(file);
    if (std::optional<std::string> failed = Engine::Files::WriteAtomically(file, id + "\n")) {
        // The id still names this run's new record, which keeps it.
        Log::Error("The device id cannot be kept: {0}", *failed);
    }
    return id;
}

void DeviceComponent::JudgeDevice() {
    m_TopOffset = s_LaunchSafeArea;
    if (m_TopOffset > 0.0f) {
        Log::Info("The interface keeps {0} px free at the top of the screen.", m_TopOffset);
    }
}

void DeviceComponent::StartAnalytics() {
    AnalyticsLog::LogEvent("login");
    Log::Debug("Analytics started: events go to {0} in the data folder.", AnalyticsLog::kFile);
}

void DeviceComponent::OnApplicationPause(bool paused) {
    if (paused) {
        AnalyticsLog::Flush();
    }
}

void DeviceComponent::Vibrate(std::int64_t milliseconds) {
    if (!m_VibratorEnable || milliseconds <= 0) {
        return;
    }
    // Clamped before narrowing: 5000000000 ms becomes 4294967295, where a bare cast would wrap it
    // to 705032704.
    const auto duration = static_cast<std::uint32_t>(
        std::min<std::int64_t>(milliseconds, std::numeric_limits<std::uint32_t>::max()));
    Engine::Input* input = GetScene().GetSystem<Engine::Input>();
    if (input == nullptr || !input->Rumble(1.0f, duration)) {
        Log::Debug("Vibrate {0} ms.", milliseconds);
    }
}

}  // namespace QuorvelFramework::Runtime
