/*
 * Turns a ranking response body into three parallel lists, or into no value plus a reason in the
 * caller's error string. The lists are read one after another by the same helper, and the first
 * failure ends the read.
 */
#include "game/lobby/LeaderBoardInfo.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace Skarden {

namespace {

bool ReadTexts(const nlohmann::json& body, const char* name, std::vector<std::string>& out,
               std::string& error) {
    auto it = body.find(name);
    if (it == body.end() || !it->is_array()) {
        error = std::string("the ranking has no list \"") + name + "\"";
        return false;
    }
    for (const nlohmann::json& item : *it) {
        if (!item.is_string()) {
            error = std::string("the ranking's \"") + name + "\" holds a non-text";
            return false;
        }
        out.push_back(item.get<std::string>());
    }
    return true;
}

}  // namespace

std::optional<LeaderBoardInfo> LeaderBoardInfo::FromJson(std::string_view body,
                                                         std::string& error) {
    // The false argument turns exceptions off, so malformed text comes back as a discarded value
    // and is reported through error like a body of the wrong shape.
    const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        error = "the ranking is not a JSON object";
        return std::nullopt;
    }
    LeaderBoardInfo info;
    if (!ReadTexts(json, "Id", info.Id, error) || !ReadTexts(json, "Name", info.Name, error) ||
        !ReadTexts(json, "Score", info.Score, error)) {
        return std::nullopt;
    }
    // With 3 ids, 2 names and 3 scores, whole is 2, so the third id and score are dropped.
    const std::size_t whole = std::min({info.Id.size(), info.Name.size(), info.Score.size()});
    info.Id.resize(whole);
    info.Name.resize(whole);
    info.Score.resize(whole);
    return info;
}

}  // namespace Skarden
