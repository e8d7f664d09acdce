/*
 * Turns a list of timed car poses into text and back, and answers where the car was at a given
 * moment. Save writes what Serialize makes, and Load passes a file's text to Parse, which accepts
 * a track only if every line holds up. The lookup relies on what Parse checks: times that strictly
 * increase and rotations of unit length. Faults come back as text for the caller to log; nothing
 * is logged here.
 */
#include "game/replay/GhostTrack.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/platform/Files.hpp"

namespace Skarden {

namespace {

// Farther than any round flies; a coordinate beyond it is a damaged file.
constexpr double kMaxCoordinate = 1.0e9;

}  // namespace

std::optional<GhostTrack::Pose> GhostTrack::At(float time) const {
    // The empty check comes first because back() needs a pose. A time equal to the last pose's
    // still gets an answer.
    if (poses.empty() || time > poses.back().time) {
        return std::nullopt;
    }
    // Finds the first pose later than the time, so the one before it is at or before the time.
    const auto after = std::upper_bound(poses.begin(), poses.end(), time,
                                        [](float t, const Pose& pose) { return t < pose.time; });
    if (after == poses.begin()) {
        return poses.front();
    }
    const Pose& from = *(after - 1);
    // Reached only when the time is exactly the last pose's, which has no later neighbour to blend
    // with.
    if (after == poses.end()) {
        return from;
    }
    const Pose& to = *after;
    // Times strictly increase, so the divisor is above zero. Between poses at 1.0 and 1.1 seconds,
    // a time of 1.025 gives a share of about 0.25, a quarter of the way.
    const float share = (time - from.time) / (to.time - from.time);
    return Pose{time, glm::mix(from.position, to.position, static_cast<double>(share)),
                glm::slerp(from.rotation, to.rotation, share)};
}

std::string GhostTrack::Serialize() const {
    nlohmann::ordered_json header;
    header["ghost"] = kFormat;
    header["car"] = car;
    // The count lets Parse tell a file cut off at a line end from a whole one.
    header["poses"] = poses.size();
    std::string text = header.dump() + "\n";
    text.reserve(text.size() + poses.size() * 80);
    char line[160];
    for (const Pose& pose : poses) {
        // The time bit for bit, a tenth of a millimetre, rotations to a few thousandths of a
        // degree.
        std::snprintf(line, sizeof(line), "[%.9g,%.4f,%.4f,%.4f,%.5f,%.5f,%.5f,%.5f]\n",
                      static_cast<double>(pose.time), pose.position.x, pose.position.y,
                      pose.position.z, static_cast<double>(pose.rotation.x),
                      static_cast<double>(pose.rotation.y), static_cast<double>(pose.rotation.z),
                      static_cast<double>(pose.rotation.w));
        text += line;
    }
    return text;
}

std::optional<GhostTrack> GhostTrack::Parse(const std::string& text, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line)) {
        error = "empty file";
        return std::nullopt;
    }
    GhostTrack track;
    std::size_t count = 0;
    try {
        const nlohmann::json header = nlohmann::json::parse(line);
        if (!header.is_object() || !header.contains("ghost")) {
            error = "not a ghost track (no header line)";
            return std::nullopt;
        }
        // Checked before the other fields are read, so another format is reported as such and not
        // as a bad header.
        if (header.at("ghost") != kFormat) {
            error = "ghost track format " + header.at("ghost").dump() + ", this game reads " +
                    std::to_string(kFormat);
            return std::nullopt;
        }
        track.car = header.at("car").get<std::int32_t>();
        count = header.at("poses").get<std::size_t>();
    } catch (const nlohmann::json::exception& fault) {
        error = std::string("bad header: ") + fault.what();
        return std::nullopt;
    }
    // Checked before the reserve below, so that a damaged count cannot ask for a huge block of
    // memory.
    if (count == 0 || count > kMaxPoses) {
        error = "pose count " + std::to_string(count) + " out of range";
        return std::nullopt;
    }
    track.poses.reserve(count);
    while (std::getline(lines, line)) {
        // A blank line after the last pose is refused here too; the newline that ends the last
        // pose does not count as a line.
        if (track.poses.size() == count) {
            error = "more poses than the header's " + std::to_string(count);
            return std::nullopt;
        }
        Pose pose;
        glm::vec4 q{0.0f};
        char rest = 0;
        // Eight values must be read. Any character after the bracket, even a carriage return,
        // fills the last one and makes it nine, which is refused.
        const int read = std::sscanf(line.c_str(), "[%g,%lg,%lg,%lg,%g,%g,%g,%g]%c", &pose.time,
                                     &pose.position.x, &pose.position.y, &pose.position.z, &q.x,
                                     &q.y, &q.z, &q.w, &rest);
        const bool placed =
            std::isfinite(pose.position.x) && std::isfinite(pose.position.y) &&
            std::isfinite(pose.position.z) &&
            glm::all(glm::lessThanEqual(glm::abs(pose.position), glm::dvec3(kMaxCoordinate)));
        const float length = glm::length(q);
        // The small tolerance lets through the rounding to five decimals that Serialize does.
        const bool turned = std::isfinite(length) && std::fabs(length - 1.0f) < 0.01f;
        // The first time may be zero, but each later one must pass the one before, since At
        // divides by the difference.
        const bool later = std::isfinite(pose.time) && pose.time >= 0.0f &&
                           (track.poses.empty() || pose.time > track.poses.back().time);
        if (read != 8 || !placed || !turned || !later) {
            error = "bad pose " + std::to_string(track.poses.size() + 1) + ": '" + line + "'";
            return std::nullopt;
        }
        // The quaternion's constructor takes w first, while the file has it last. Normalizing
        // takes out the rounding of the written digits.
        pose.rotation = glm::normalize(glm::quat(q.w, q.x, q.y, q.z));
        track.poses.push_back(pose);
    }
    if (track.poses.size() != count) {
        error = "truncated: " + std::to_string(track.poses.size()) + " of " +
                std::to_string(count) + " poses";
        return std::nullopt;
    }
    return track;
}

std::optional<GhostTrack> GhostTrack::Load(const std::filesystem::path& file, std::string& error) {
    std::string why;
    auto text = Engine::Files::ReadAll(file, &why);
    if (!text) {
        error = why;
        return std::nullopt;
    }
    // A pose takes under a hundred bytes; the header some tens.
    if (text->size() > kMaxPoses * 160u) {
        // The limit is 36002 poses of 160 bytes, 5760320 bytes, and is applied before any parsing.
        error = file.string() + ": too large for a ghost track";
        return std::nullopt;
    }
    auto track = Parse(*text, why);
    if (!track) {
        // Parse knows only the text, so the file's name is put in front here.
        error = file.string() + ": " + why;
    }
    return track;
}

std::optional<std::string> GhostTrack::Save(const std::filesystem::path& file) const {
    std::error_code code;
    // With the error code a failure does not throw; the write below is what reports to the caller.
    std::filesystem::create_directories(file.parent_path(), code);
    return Engine::Files::WriteAtomically(file, Serialize());
}

}  // namespace Skarden
