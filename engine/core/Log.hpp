#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace Engine {

// The kinds of message the engine log carries, in rising severity.
enum class LogType { Log, Warning, Error, Assert, Exception };

// The name of a log type as the standard-error sink prints it ("Log", "Warning", ...).
const char* LogTypeName(LogType type);

// The engine's log: one process-wide stream of messages with listeners.
// Callable from any thread; listeners hear each message on the thread that wrote it.
class Log {
  public:
    using Listener =
        std::function<void(std::string_view message, std::string_view stackTrace, LogType type)>;

    // Write a message of the given type to the standard-error sink and every listener.
    static void Write(LogType type, std::string_view message);
    static void Info(std::string_view message) { Write(LogType::Log, message); }
    static void Warning(std::string_view message) { Write(LogType::Warning, message); }
    static void Error(std::string_view message) { Write(LogType::Error, message); }
    static void Exception(std::string_view message) { Write(LogType::Exception, message); }
    // Write an assert message when the condition does not hold; returns the condition.
    static bool Assert(bool condition, std::string_view message);

    // Add a listener; the returned id removes it again.
    static int AddListener(Listener listener);
    static void RemoveListener(int id);

    // The program's switch (a test, a benchmark, the host): while off, no message reaches the
    // sink or any listener, whatever the content's own switch says.
    static void SetEnabled(bool enabled);
    // The content's switch (its build configuration's): while off, likewise. On by default.
    static void SetConfiguredOutput(bool enabled);
    // Whether messages go out now: both switches on.
    static bool Enabled();

    // Turn the standard-error sink ("[Warning] message") on or off; on by default.
    static void SetStandardErrorSink(bool enabled);
};

}  // namespace Engine
