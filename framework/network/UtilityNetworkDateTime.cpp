/*
 * Turns the game server's text answer into a wall-clock time for one callback. Get sends the
 * request, suspends until it is done, then has ParseSeconds check the body. The failure paths all
 * go through Fail, which logs before handing out the device's own time.
 */
#include "framework/network/UtilityNetworkDateTime.hpp"

#include <charconv>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/net/HttpClient.hpp"
#include "framework/core/Game.hpp"
#include "framework/core/Log.hpp"
#include "framework/network/ServerComponent.hpp"

namespace QuorvelFramework::Runtime::Utility {

namespace {

// The server's zone: its seconds are shown as the wall clock at UTC+8.
constexpr std::chrono::hours ServerZoneOffset{8};
// 9999-12-31 23:59:59 UTC, the last instant a date-time holds.
constexpr std::int64_t MaxSeconds = 253402300799;

LocalDateTime LocalNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // LocalDateTime carries no zone, so the offset is added to the epoch count itself: at UTC+8
    // tm_gmtoff is 28800, and 00:00 UTC reads as 08:00.
    const auto sinceEpoch =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
    return LocalDateTime(sinceEpoch + std::chrono::seconds(local.tm_gmtoff));
}

// The body as seconds since 1970 (surrounding white space allowed), or none.
std::optional<std::int64_t> ParseSeconds(std::string_view body) {
    const auto first = body.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    // A non-blank character exists here, so the second search cannot fail. For "\n 12 \n" first is
    // 2 and the last match 3, giving length 2.
    body = body.substr(first, body.find_last_not_of(" \t\r\n") - first + 1);
    std::int64_t seconds = 0;
    const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), seconds);
    // from_chars stops without error at the first character that is not part of the number, so the
    // end check is what rejects "12.5" or "12abc". It also accepts a minus sign, hence the lower
    // bound.
    if (error != std::errc() || end != body.data() + body.size() || seconds < 0 ||
        seconds > MaxSeconds) {
        return std::nullopt;
    }
    return seconds;
}

void Fail(const NetworkDateTime::Callback& callBack, std::string_view reason) {
    Log::Error(reason);
    if (callBack) {
        callBack(false, LocalNow());
    }
}

}  // namespace

Engine::Task NetworkDateTime::Get(Callback callBack) {
    ServerComponent* server = Game::GetComponent<ServerComponent>();
    if (server == nullptr) {
        Fail(callBack, "Server time: no ServerComponent is registered to ask");
        co_return;
    }
    // The server pointer is last used here, before the wait; the shared request is what the
    // coroutine holds on to across it.
    const std::shared_ptr<const Engine::HttpRequest> request =
        Engine::HttpClient::Of(server->GetScene()).Get(server->Url("/serverTime"));
    // A named wait: GCC 12 destroys a temporary awaited in a coroutine twice.
    const Engine::WaitUntil finished{[request] { return request->IsDone(); }};
    co_await finished;
    if (!request->Succeeded()) {
        Fail(callBack, request->Error());
        co_return;
    }
    const std::optional<std::int64_t> seconds = ParseSeconds(request->Body());
    if (!seconds) {
        Fail(callBack,
             "Server time: the answer of GET " + request->Url() + " is not a count of seconds");
        co_return;
    }
    if (callBack) {
        // An answer of 0 becomes 1970-01-01 08:00.
        callBack(true, LocalDateTime(std::chrono::seconds(*seconds) + ServerZoneOffset));
    }
}

}  // namespace QuorvelFramework::Runtime::Utility
