/*
 * Passes each message to standard error and then to the listeners, on the calling thread, with
 * everything shared held in one LogState. The listener list is never changed in place: adding or
 * removing builds a new vector under the mutex and swaps the pointer. Write takes that pointer
 * under the mutex and calls the listeners after releasing it. Two switches must both be on for
 * Write to do anything; a third governs standard error alone.
 */
#include "engine/core/Log.hpp"

#include "engine/core/Backtrace.hpp"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace Engine {

namespace {

struct Registered {
    int id;
    Log::Listener listener;
};

struct LogState {
    std::mutex mutex;
    // Copied on write so a listener may log, or add and remove listeners, without deadlock.
    std::shared_ptr<const std::vector<Registered>> listeners =
        std::make_shared<const std::vector<Registered>>();
    // Guarded by the mutex; removing a listener does not give its id back.
    int nextId = 1;
    std::atomic<bool> enabled{true};
    std::atomic<bool> configured{true};
    std::atomic<bool> standardError{true};
};

LogState& State() {
    // Built on first use, so logging already works during static initialisation elsewhere.
    static LogState state;
    return state;
}

}  // namespace

const char* LogTypeName(LogType type) {
    switch (type) {
        case LogType::Log:
            return "Log";
        case LogType::Warning:
            return "Warning";
        case LogType::Error:
            return "Error";
        case LogType::Assert:
            return "Assert";
        case LogType::Exception:
            return "Exception";
    }
    return "Log";
}

void Log::Write(LogType type, std::string_view message) {
    if (!Enabled()) {
        return;
    }
    LogState& state = State();
    // Keeps this list alive while others replace it; a listener removed meanwhile can still
    // receive this message.
    std::shared_ptr<const std::vector<Registered>> listeners;
    {
        std::lock_guard lock(state.mutex);
        listeners = state.listeners;
    }
    const bool severe =
        type == LogType::Error || type == LogType::Assert || type == LogType::Exception;
    // The stack is walked only for severe messages that some listener will hear; skipping 1 leaves
    // out Write's own frame.
    std::string trace = severe && !listeners->empty() ? Backtrace(1) : std::string();
    if (state.standardError.load(std::memory_order_relaxed)) {
        // A string_view need not end in a null character, so the precision bounds what is printed.
        std::fprintf(stderr, "[%s] %.*s\n", LogTypeName(type), static_cast<int>(message.size()),
                     message.data());
    }
    for (const Registered& registered : *listeners) {
        registered.listener(message, trace, type);
    }
}

bool Log::Assert(bool condition, std::string_view message) {
    if (!condition) {
        Write(LogType::Assert, message);
    }
    return condition;
}

int Log::AddListener(Listener listener) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    auto copy = std::make_shared<std::vector<Registered>>(*state.listeners);
    int id = state.nextId++;
    copy->push_back({id, std::move(listener)});
    state.listeners = std::move(copy);
    return id;
}

void Log::RemoveListener(int id) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    // An unknown id simply yields an equal list.
    auto copy = std::make_shared<std::vector<Registered>>();
    for (const Registered& registered : *state.listeners) {
        if (registered.id != id) {
            copy->push_back(registered);
        }
    }
    state.listeners = std::move(copy);
}

void Log::SetEnabled(bool enabled) {
    State().enabled.store(enabled);
}
void Log::SetConfiguredOutput(bool enabled) {
    State().configured.store(enabled);
}
bool Log::Enabled() {
    const LogState& state = State();
    return state.enabled.load(std::memory_order_relaxed) &&
           state.configured.load(std::memory_order_relaxed);
}
void Log::SetStandardErrorSink(bool enabled) {
    State().standardError.store(enabled);
}

}  // namespace Engine
