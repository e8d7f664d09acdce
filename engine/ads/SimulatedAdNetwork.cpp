/*
 * Parses the settings text and plays the part of an ad network: a request settles its outcome, and
 * a delayed call then reports it to the listener. Random draws are made while the request is
 * handled, but a place is marked ready only when the answer is due. The ready places, the listener
 * and the generator are shared between callers and delayed calls, so they are used under m_Lock,
 * which is released before a listener is called. A video passes from a load to the ready set, then
 * to the screen's Play, and comes back through Played, which posts the closing events.
 */
#include "engine/ads/SimulatedAdNetwork.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>

#include "engine/core/FloatText.hpp"

namespace Engine::Ads {

namespace {

// Writes `out` only on success, so a refused value leaves the setting as it was. The finite check
// matters because a NaN compares false with both bounds and would slip through the range test.
bool ReadFloat(std::string_view text, float min, float max, float& out) {
    float value = 0.0f;
    if (!FloatText::Parse(text, value) || !std::isfinite(value) || value < min || value > max) {
        return false;
    }
    out = value;
    return true;
}

template <class Int>
bool ReadInt(std::string_view text, Int min, Int max, Int& out) {
    Int value = 0;
    // Parsing stops at the first character that does not belong to the number, so the end test is
    // what refuses "3x". A number too large for the type comes back as an error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        return false;
    }
    out = value;
    return true;
}

bool IsAppKey(std::string_view key) {
    return key.size() == 32 && std::all_of(key.begin(), key.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace

// Cuts one item off the front of the text on each pass: "fill=0.8,latency=1.5" gives "fill=0.8"
// and leaves "latency=1.5". Empty text returns the defaults, and a key given twice keeps its last
// value. One trailing comma is harmless, but an empty item elsewhere is reported as an unknown
// key.
std::optional<NetworkSettings> NetworkSettings::Parse(std::string_view text, std::string& error) {
    NetworkSettings settings;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        // Without an equals sign the whole item becomes the key and the value stays empty.
        const std::size_t equals = item.find('=');
        const std::string_view key = item.substr(0, equals);
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1);
        bool ok = false;
        std::string range;
        if (key == "fill" || key == "fail" || key == "close") {
            float& field = key == "fill"   ? settings.fill
                           : key == "fail" ? settings.fail
                                           : settings.close;
            ok = ReadFloat(value, 0.0f, 1.0f, field);
            range = "a share from 0 to 1";
        } else if (key == "latency") {
            ok = ReadFloat(value, 0.0f, 60.0f, settings.latency);
            range = "seconds from 0 to 60";
        } else if (key == "length") {
            ok = ReadFloat(value, 0.05f, 600.0f, settings.length);
            range = "seconds from 0.05 to 600";
        } else if (key == "rewards") {
            ok = ReadInt(value, 0, 10, settings.rewards);
            range = "a count from 0 to 10";
        } else if (key == "seed") {
            // The type is spelled out because the literal 0 and UINT32_MAX have different types,
            // from which the template could not deduce one.
            ok = ReadInt<std::uint32_t>(value, 0, UINT32_MAX, settings.seed);
            range = "a whole number";
        } else {
            error = "unknown ad network setting '" + std::string(key) +
                    "' (fill, latency, fail, close, length, rewards, seed)";
            return std::nullopt;
        }
        if (!ok) {
            error = "the ad network setting '" + std::string(key) + "' needs " + range + ", not '" +
                    std::string(value) + "'";
            return std::nullopt;
        }
    }
    return settings;
}

// m_Self is owned by the network alone, so weak pointers made from it stop locking once the
// network is destroyed.
SimulatedAdNetwork::SimulatedAdNetwork(NetworkSettings settings)
    : m_Settings(settings),
      m_Self(std::make_shared<SimulatedAdNetwork*>(this)),
      m_Random(settings.seed != 0 ? settings.seed : std::random_device()()) {}

SimulatedAdNetwork::~SimulatedAdNetwork() = default;

void SimulatedAdNetwork::Post(float delaySeconds, std::function<void()> event) {
    m_Calls.Post(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                     std::chrono::duration<float>(delaySeconds)),
                 std::move(event));
}

// The caller must already hold m_Lock, which one thread cannot take twice. Draws start at 0 and
// callers test `Draw() < share`, so a share of 0 never comes true.
float SimulatedAdNetwork::Draw() {
    // Under the lock, so that calls from any thread draw in the order they were made.
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(m_Random);
}

// Hands out a shared copy, so the listener outlives the call made on it even if another replaces
// it meanwhile, and it may call back into the network because the lock is free again.
std::shared_ptr<RewardedVideoListener> SimulatedAdNetwork::Listener() const {
    std::lock_guard lock(m_Lock);
    return m_Listener;
}

void SimulatedAdNetwork::Initialize(std::string appId, std::string appKey,
                                    std::shared_ptr<InitListener> listener) {
    if (listener == nullptr) {
        return;
    }
    // The id and key are checked when the answer is due, the id first, so bad credentials also
    // take the full latency to be reported.
    Post(m_Settings.latency, [listener, appId = std::move(appId), appKey = std::move(appKey)] {
        if (appId.empty()) {
            listener->OnInitFailed("no app id");
        } else if (!IsAppKey(appKey)) {
            listener->OnInitFailed("the app key is not 32 lowercase hexadecimal digits");
        } else {
            listener->OnInitSuccess();
        }
    });
}

void SimulatedAdNetwork::SetRewardedVideoListener(std::shared_ptr<RewardedVideoListener> listener) {
    std::lock_guard lock(m_Lock);
    m_Listener = std::move(listener);
}

void SimulatedAdNetwork::LoadRewardedVideo(const std::string& placeId) {
    bool failed = false;
    bool filled = false;
    {
        // Both draws are made even when the first already means failure, so each load moves the
        // seeded sequence on equally. With fail=0.1 and fill=0.8, draws of 0.05 and 0.3 give a
        // network error, 0.5 and 0.9 give no fill, and 0.5 and 0.3 load a video.
        std::lock_guard lock(m_Lock);
        failed = Draw() < m_Settings.fail;
        filled = Draw() < m_Settings.fill;
    }
    Post(m_Settings.latency, [this, placeId, failed, filled] {
        std::shared_ptr<RewardedVideoListener> listener;
        {
            // The place becomes ready before the listener hears of it, and also when there is no
            // listener. The listener is the one set at this moment, not at the time of the
            // request.
            std::lock_guard lock(m_Lock);
            if (!failed && filled) {
                m_Ready.insert(placeId);
            }
            listener = m_Listener;
        }
        if (listener == nullptr) {
            return;
        }
        if (failed) {
            listener->OnLoadFailed(placeId, "network error");
        } else if (!filled) {
            listener->OnLoadFailed(placeId, "no fill");
        } else {
            listener->OnLoaded(placeId);
        }
    });
}

bool SimulatedAdNetwork::IsRewardedVideoReady(const std::string& placeId) const {
    std::lock_guard lock(m_Lock);
    return m_Ready.contains(placeId);
}

void SimulatedAdNetwork::ShowRewardedVideo(const std::string& placeId) {
    bool ready = false;
    float leaveAfter = -1.0f;
    {
        std::lock_guard lock(m_Lock);
        ready = m_Ready.contains(placeId);
        // The draw is made only when a video is ready, so a show with nothing loaded does not
        // shift the seeded sequence. A length of 5 gives a leave time of 2.5; otherwise -1 means
        // the viewer stays.
        if (ready && Draw() < m_Settings.close) {
            leaveAfter = m_Settings.length * 0.5f;
        }
    }
    // Failures are posted with no delay rather than reported directly, so the listener is not
    // called from inside ShowRewardedVideo.
    const auto fail = [this, placeId](int code, std::string message) {
        Post(0.0f, [this, placeId, code, message = std::move(message)] {
            if (auto listener = Listener()) {
                listener->OnPlayFailed(placeId, code, message);
            }
        });
    };
    if (!ready) {
        fail(1, "no video is loaded");
        return;
    }
    const std::weak_ptr<SimulatedAdNetwork*> self = m_Self;
    if (m_Screen == nullptr ||
        !m_Screen->Play(m_Settings.length, leaveAfter, [self, placeId](bool watched) {
            if (const auto network = self.lock()) {
                (*network)->Played(placeId, watched);
            }
        })) {
        fail(2, m_Screen == nullptr ? "no screen to play on" : "a video is already playing");
        return;
    }
    {
        // The video is used up only after the screen has accepted it, so a play refused with code
        // 2 leaves it ready for another try.
        std::lock_guard lock(m_Lock);
        m_Ready.erase(placeId);
    }
    Post(0.0f, [this, placeId] {
        if (auto listener = Listener()) {
            listener->OnPlayStarted(placeId);
        }
    });
}

// Sends the closing events in one posted call to one listener, which keeps them together and in
// order. With rewards=2 a watched video gives OnPlayEnded, OnRewarded twice, then OnClosed; one
// closed early gives OnClosed alone.
void SimulatedAdNetwork::Played(const std::string& placeId, bool watched) {
    Post(0.0f, [this, placeId, watched] {
        auto listener = Listener();
        if (listener == nullptr) {
            return;
        }
        if (watched) {
            listener->OnPlayEnded(placeId);
            for (int i = 0; i < m_Settings.rewards; ++i) {
                listener->OnRewarded(placeId);
            }
        }
        listener->OnClosed(placeId);
    });
}

}  // namespace Engine::Ads
