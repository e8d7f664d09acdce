#pragma once

#include <concepts>
#include <string>
#include <string_view>

#include "framework/core/UtilityText.hpp"

namespace QuorvelFramework {

// The log every framework and game file writes through: four levels over the engine's log,
// no state of its own, callable from any thread. When the engine's log is switched off,
// every level is dropped. A message alone is logged as it is; with arguments it is a
// composite format (Utility::Text::Format), and a format error propagates to the caller.
class Log {
  public:
    // Debug differs from info only by this dark-brown markup, for consoles showing rich text.
    static constexpr std::string_view DebugMarkupBegin = "<color=#463728>";
    static constexpr std::string_view DebugMarkupEnd = "</color>";

    // Info channel, wrapped in the debug markup.
    static void Debug(std::string_view message);
    template <typename T>
    requires(!std::convertible_to<const T&, std::string_view>) static void Debug(const T& message) {
        Debug(std::string_view(Runtime::Utility::FormatArgument(message).ToString()));
    }
    template <typename... Args>
    requires(sizeof...(Args) > 0) static void Debug(Runtime::Utility::FormatText format,
                                                    const Args&... args) {
        Debug(std::string_view(Runtime::Utility::Text::Format(format, args...)));
    }

    // Info channel.
    static void Info(std::string_view message);
    template <typename... Args>
    requires(sizeof...(Args) > 0) static void Info(Runtime::Utility::FormatText format,
                                                   const Args&... args) {
        Info(std::string_view(Runtime::Utility::Text::Format(format, args...)));
    }

    // Warning channel.
    static void Warning(std::string_view message);
    template <typename... Args>
    requires(sizeof...(Args) > 0) static void Warning(Runtime::Utility::FormatText format,
                                                      const Args&... args) {
        Warning(std::string_view(Runtime::Utility::Text::Format(format, args...)));
    }

    // Error channel.
    static void Error(std::string_view message);
    template <typename T>
    requires(!std::convertible_to<const T&, std::string_view>) static void Error(const T& message) {
        Error(std::string_view(Runtime::Utility::FormatArgument(message).ToString()));
    }
    template <typename... Args>
    requires(sizeof...(Args) > 0) static void Error(Runtime::Utility::FormatText format,
                                                    const Args&... args) {
        Error(std::string_view(Runtime::Utility::Text::Format(format, args...)));
    }
};

}  // namespace QuorvelFramework
