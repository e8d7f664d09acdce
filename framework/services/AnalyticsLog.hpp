#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace QuorvelFramework::Runtime {

// The desktop's analytics service: every event is one JSON line in the data folder's file
// "Analytics.jsonl", {"time": "<UTC, ISO 8601>", "event": NAME, ...parameters}. Events wait in
// memory until Flush (the game leaving the front), so a start that is refused touches no file;
// the file is then rewritten atomically with the newest kKeptEvents events. Main thread.
class AnalyticsLog {
  public:
    static constexpr std::string_view kFile = "Analytics.jsonl";
    static constexpr std::size_t kKeptEvents = 10000;

    static void LogEvent(std::string_view name, const nlohmann::json& parameters = {});
    // Write the waiting events; false (and an error line) when the file cannot be written.
    static bool Flush();

  private:
    static inline std::vector<std::string> s_Waiting;
};

}  // namespace QuorvelFramework::Runtime
