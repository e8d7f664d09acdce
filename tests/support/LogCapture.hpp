/*
 * Copies each log message into a mutex-guarded list through a listener that is registered for the
 * object's lifetime. The listener holds a pointer to the object, so the object must stay where it
 * was built. Queries first copy the list under the lock and then search the copy, which lets other
 * threads go on logging meanwhile.
 */
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Log.hpp"

namespace Testing {

// Records every log message written while it lives, from any thread.
class LogCapture {
  public:
    struct Entry {
        std::string message;
        Engine::LogType type;
    };

    LogCapture() {
        m_Id = Engine::Log::AddListener(
            [this](std::string_view message, std::string_view, Engine::LogType type) {
                std::lock_guard lock(m_Mutex);
                // The view does not own its text, so the entry keeps a copy.
                m_Entries.push_back({std::string(message), type});
            });
    }
    ~LogCapture() { Engine::Log::RemoveListener(m_Id); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Entry> Entries() const {
        std::lock_guard lock(m_Mutex);
        return m_Entries;
    }
    std::vector<std::string> Messages(Engine::LogType type) const {
        std::vector<std::string> found;
        // Entries takes the lock itself; holding it here as well could deadlock, as std::mutex is
        // not recursive.
        for (const Entry& entry : Entries()) {
            if (entry.type == type) {
                found.push_back(entry.message);
            }
        }
        return found;
    }
    std::vector<std::string> Errors() const { return Messages(Engine::LogType::Error); }
    // Whether any message of any type contains the text.
    bool Contains(const std::string& text) const {
        auto entries = Entries();
        return std::any_of(entries.begin(), entries.end(), [&](const Entry& entry) {
            return entry.message.find(text) != std::string::npos;
        });
    }
    void Clear() {
        std::lock_guard lock(m_Mutex);
        m_Entries.clear();
    }

  private:
    mutable std::mutex m_Mutex;
    std::vector<Entry> m_Entries;
    int m_Id = 0;
};

}  // namespace Testing
