#pragma once

#include <array>
#include <concepts>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/Log.hpp"
#include "framework/core/UtilityText.hpp"

namespace QuorvelFramework {

// The log every framework and game file writes through: four levels over the engine's log,
// callable from any thread. When the engine's log is switched off, every level is dropped
// before anything is formatted. A message alone is logged as it is; with arguments it is a
// composite format (Utility::Text::Format), and a format error propagates to the caller.
// A line is made in a buffer each thread keeps, so logging allocates nothing once the buffer
// has grown to the longest line (a line logged by a listener while another is written gets a
// buffer of its own).
class Log {
  public:
    // Debug differs from info only by this dark-brown markup, for consoles showing rich text.
    static constexpr std::string_view DebugMarkupBegin = "<color=#463728>";
    static constexpr std::string_view DebugMarkupEnd = "</color>";

    // Info channel, wrapped in the debug markup.
    static void Debug(std::string_view message);
    template <typename T>
    requires(!std::convertible_to<const T&, std::string_view>) static void Debug(const T& message) {
        if (Engine::Log::Enabled()) {
            Debug(std::string_view(Runtime::Utility::FormatArgument(message).ToString()));
        }
    }
    template <typename... Args>
    requires(sizeof...(Args) > 0) static void Debug(Runtime::Utility::FormatText format,
                                                    const Args&... args) {
        if (Engine::Log::Enabled()) {
            const std::array<Runtime::Utility::FormatArgument, sizeof...(Args)> list{args...};
            WriteFormatted(Engine::LogType::Log, true, format, list);
        }
    }

    // Info channel.
    static void Info(std::string_view message);
    template <typename... Args>
    requires(sizeof...(Args) > 0) static void Info(Runtime::Utility::FormatText format,
                                                   const Args&... args) {
        if (Engine::Log::Enabled()) {
            const std::array<Runtime::Utility::FormatArgument, sizeof...(Args)> list{args...};
            WriteFormatted(Engine::LogType::Log, false, format, list);
        }
    }

    // Warning channel.
    static void Warning(std::string_view message);
    template <typename... Args>
    requires(sizeof...(Args) > 0) static void Warning(Runtime::Utility::FormatText format,
                                                      const Args&... args) {
        if (Engine::Log::Enabled()) {
            const std::array<Runtime::Utility::FormatArgument, sizeof...(Args)> list{args...};
            WriteFormatted(Engine::LogType::Warning, false, format, list);
        }
    }

    // Error channel.
    static void Error(std::string_view message);
    template <typename T>
    requires(!std::convertible_to<const T&, std::string_view>) static void Error(const T& message) {
        if (Engine::Log::Enabled()) {
            Error(std::string_view(Runtime::Utility::FormatArgument(message).ToString()));
        }
    }
    template <typename... Args>
    requires(sizeof...(Args) > 0) static void Error(Runtime::Utility::FormatText format,
                                                    const Args&... args) {
        if (Engine::Log::Enabled()) {
            const std::array<Runtime::Utility::FormatArgument, sizeof...(Args)> list{args...};
            WriteFormatted(Engine::LogType::Error, false, format, list);
        }
    }

  private:
    // Formats into the thread's line buffer (inside the debug markup when `markup`) and
    // writes the line.
    static void WriteFormatted(Engine::LogType type, bool markup,
                               Runtime::Utility::FormatText format,
                               std::span<const Runtime::Utility::FormatArgument> args);
};

}  // namespace QuorvelFramework
