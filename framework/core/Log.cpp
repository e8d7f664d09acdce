#include "framework/core/Log.hpp"

#include "engine/core/Log.hpp"

namespace QuorvelFramework {

void Log::Debug(std::string_view message) {
    std::string text;
    text.reserve(DebugMarkupBegin.size() + message.size() + DebugMarkupEnd.size());
    text += DebugMarkupBegin;
    text += message;
    text += DebugMarkupEnd;
    Engine::Log::Info(text);
}

void Log::Info(std::string_view message) {
    Engine::Log::Info(message);
}

void Log::Warning(std::string_view message) {
    Engine::Log::Warning(message);
}

void Log::Error(std::string_view message) {
    Engine::Log::Error(message);
}

}  // namespace QuorvelFramework
