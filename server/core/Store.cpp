/*
 * Turns a store location into an open store and lets callers wait for writes that report through a
 * callback. SubmitBest wraps SubmitBestThen as a pending write; AwaitWrite starts it and waits on
 * a future that the callback fills with success or the failure. OpenStore picks the implementation
 * by prefix and checks a Redis address before building its store.
 */
#include "server/core/Store.hpp"

#include <charconv>
#include <future>
#include <string_view>

#include "server/core/RedisStore.hpp"
#include "server/core/SqliteStore.hpp"

namespace SkardenServer {

void AwaitWrite(const PendingWrite& write) {
    std::promise<void> ran;
    std::future<void> outcome = ran.get_future();
    // The callback has to be called once, on another thread or before write returns, because get()
    // below waits without a time limit.
    write([&ran](std::exception_ptr failure) {
        if (failure) {
            ran.set_exception(failure);
        } else {
            ran.set_value();
        }
    });
    outcome.get();
}

void Store::SubmitBest(const std::string& id, const std::string& name, std::int64_t distance) {
    AwaitWrite([&](WriteDone done) { SubmitBestThen(id, name, distance, std::move(done)); });
}

std::unique_ptr<Store> OpenStore(const std::string& location) {
    constexpr std::string_view SqlitePrefix = "sqlite:";
    constexpr std::string_view RedisPrefix = "redis://";
    const std::string_view text = location;
    // A bare "sqlite:" names no path and falls through to the unknown-store error.
    if (text.starts_with(SqlitePrefix) && text.size() > SqlitePrefix.size()) {
        return std::make_unique<SqliteStore>(std::string(text.substr(SqlitePrefix.size())));
    }
    if (text.starts_with(RedisPrefix)) {
        std::string_view address = text.substr(RedisPrefix.size());
        if (!address.empty() && address.back() == '/') {
            address.remove_suffix(1);
        }
        const std::size_t colon = address.rfind(':');
        const std::string_view host = address.substr(0, colon);
        int port = 6379;
        if (colon != std::string_view::npos) {
            const std::string_view digits = address.substr(colon + 1);
            // Everything after the last colon must be the number: "6380x" stops at the x and
            // "host:" has no digits, so both are refused.
            const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), port);
            if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size() ||
                port < 1 || port > 65535) {
                throw std::invalid_argument("bad port in store " + location);
            }
        }
        if (host.empty()) {
            throw std::invalid_argument("no host in store " + location);
        }
        return std::make_unique<RedisStore>(std::string(host), port);
    }
    throw std::invalid_argument("unknown store " + location +
                                " (use sqlite:PATH or redis://HOST:PORT)");
}

}  // namespace SkardenServer
