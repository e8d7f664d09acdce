/*
 * Collects events as JSON text in memory and merges them into a file on Flush. LogEvent serializes
 * at once, so later changes to the parameters do not matter. Flush reads the kept lines, adds the
 * waiting ones after them, trims from the front and rewrites the whole file.
 */
#include "framework/services/AnalyticsLog.hpp"

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "engine/platform/DataFolder.hpp"
#include "engine/platform/Files.hpp"
#include "framework/core/Log.hpp"

namespace QuorvelFramework::Runtime {

namespace {

std::string UtcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace

void AnalyticsLog::LogEvent(std::string_view name, const nlohmann::json& parameters) {
    nlohmann::json event = {{"time", UtcNow()}, {"event", std::string(name)}};
    if (parameters.is_object()) {
        for (auto it = parameters.begin(); it != parameters.end(); ++it) {
            // Parameters cannot replace the two fields set above.
            if (it.key() != "time" && it.key() != "event") {
                event[it.key()] = it.value();
            }
        }
    }
    // Invalid UTF-8 is replaced, where the default handler would throw. An indent of -1 keeps the
    // event on one line, which Flush relies on when it splits at line breaks.
    s_Waiting.push_back(event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

bool AnalyticsLog::Flush() {
    if (s_Waiting.empty()) {
        return true;
    }
    const std::filesystem::path file = Engine::DataFolder::Current() / kFile;
    std::vector<std::string> lines;
    if (std::optional<std::string> kept = Engine::Files::ReadAll(file)) {
        std::size_t start = 0;
        while (start < kept->size()) {
            const std::size_t end = kept->find('\n', start);
            const std::size_t stop = end == std::string::npos ? kept->size() : end;
            // A line cut short by a crash is not an event.
            if (stop > start && nlohmann::json::accept(kept->substr(start, stop - start))) {
                lines.push_back(kept->substr(start, stop - start));
            }
            // Steps over the line break; after a last line without one, start passes the size and
            // the loop ends.
            start = stop + 1;
        }
    }
    lines.insert(lines.end(), s_Waiting.begin(), s_Waiting.end());
    s_Waiting.clear();
    // With 9999 kept lines and 3 waiting, first is 2 and the two oldest are left out.
    const std::size_t first = lines.size() > kKeptEvents ? lines.size() - kKeptEvents : 0;
    std::string text;
    for (std::size_t i = first; i < lines.size(); ++i) {
        text += lines[i];
        text += '\n';
    }
    Engine::Files::RemoveLeftovers(file);
    if (std::optional<std::string> failed = Engine::Files::WriteAtomically(file, text)) {
        Log::Error("The analytics events cannot be kept: {0}", *failed);
        return false;
    }
    return true;
}

}  // namespace QuorvelFramework::Runtime
