/*
 * Sends the log levels to the engine's log: plain info, warning and error messages pass straight
 * through, while debug and formatted lines are first assembled in a buffer borrowed from the
 * current thread. The loan lasts until the engine call returns, so a nested line cannot overwrite
 * the one being written.
 */
#include "framework/core/Log.hpp"

namespace QuorvelFramework {

namespace {

// Lends the thread's kept line buffer, emptied, or a fresh one while the kept one is in use
// (a listener logging from inside a line being written).
class LineBuffer {
  public:
    // The buffer is chosen before the body sets the flag; setting it first would make every line
    // use its own string.
    LineBuffer() : m_Text(t_InUse ? m_Own : t_Kept) {
        m_Lent = !t_InUse;
        t_InUse = true;
        m_Text.clear();
    }
    ~LineBuffer() {
        // A nested buffer leaves the flag set, since the outer line is still using the kept text.
        if (m_Lent) {
            t_InUse = false;
        }
    }
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;

    std::string& Text() { return m_Text; }

  private:
    static thread_local std::string t_Kept;
    static thread_local bool t_InUse;
    std::string m_Own;
    std::string& m_Text;
    bool m_Lent = false;
};

thread_local std::string LineBuffer::t_Kept;
thread_local bool LineBuffer::t_InUse = false;

}  // namespace

void Log::Debug(std::string_view message) {
    if (!Engine::Log::Enabled()) {
        return;
    }
    LineBuffer line;
    line.Text() += DebugMarkupBegin;
    line.Text() += message;
    line.Text() += DebugMarkupEnd;
    Engine::Log::Info(line.Text());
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

void Log::WriteFormatted(Engine::LogType type, bool markup, Runtime::Utility::FormatText format,
                         std::span<const Runtime::Utility::FormatArgument> args) {
    LineBuffer line;
    if (markup) {
        line.Text() += DebugMarkupBegin;
    }
    // If formatting throws, the destructor still gives the buffer back and nothing is written.
    Runtime::Utility::Text::AppendFormat(line.Text(), format, args);
    if (markup) {
        line.Text() += DebugMarkupEnd;
    }
    Engine::Log::Write(type, line.Text());
}

}  // namespace QuorvelFramework
