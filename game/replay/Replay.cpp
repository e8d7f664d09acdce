/*
 * Writes a round's starting state and frame inputs as text and reads them back with strict checks.
 * Save stores what Serialize makes; Load reads a file and hands its text to Parse, which returns
 * either a whole replay or a fault and never a partial one. The header's frame count ties the two
 * directions together, as the lines that follow must match it exactly. Playing the round again is
 * left to the caller, and so is comparing the stored game version.
 */
#include "game/replay/Replay.hpp"

#include <cmath>
#include <cstdio>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/platform/Files.hpp"

namespace Skarden {

namespace {

// Nine significant digits bring a float back bit for bit.
std::string FloatText(float value) {
    // A long case such as -1.17549435e-38 takes 15 characters, so the buffer has room to spare.
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
    return text;
}

}  // namespace

// Rounds both to whole millimetres and compares those: 12.3451 and 12.3449 both become 12345 and
// agree, while 12.3454 and 12.3456 become 12345 and 12346 and do not, though they lie closer
// together.
bool SameDistance(double a, double b) {
    return std::llround(a * 1000.0) == std::llround(b * 1000.0);
}

std::string Replay::Serialize() const {
    nlohmann::ordered_json header;
    header["replay"] = kFormat;
    header["game"] = game;
    header["car"] = car;
    header["levels"] = levels;
    header["tutorialDone"] = tutorialDone;
    header["best"] = best;
    header["games"] = games;
    header["seed"] = seed;
    header["distance"] = distance;
    header["frames"] = frames.size();
    std::string text = header.dump() + "\n";
    // Sixteen bytes a frame is only an estimate to save regrowing; a line like [0.0166666675,1]
    // takes 17 with its newline, and the string grows as needed.
    text.reserve(text.size() + frames.size() * 16);
    for (const Frame& frame : frames) {
        text += "[" + FloatText(frame.step) + (frame.hold ? ",1]\n" : ",0]\n");
    }
    return text;
}

std::optional<Replay> Replay::Parse(const std::string& text, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line)) {
        error = "empty file";
        return std::nullopt;
    }
    Replay replay;
    std::size_t count = 0;
    // Malformed JSON, an absent field and a field of the wrong type all throw, and the one handler
    // below turns them into an error text.
    try {
        const nlohmann::json header = nlohmann::json::parse(line);
        if (!header.is_object() || !header.contains("replay")) {
            error = "not a replay (no header line)";
            return std::nullopt;
        }
        if (header.at("replay") != kFormat) {
            error = "replay format " + header.at("replay").dump() + ", this game reads " +
                    std::to_string(kFormat);
            return std::nullopt;
        }
        replay.game = header.at("game").get<std::string>();
        replay.car = header.at("car").get<std::int32_t>();
        // Fewer than three levels throw as well, so no level is silently left at zero.
        replay.levels = header.at("levels").get<std::array<std::int32_t, 3>>();
        replay.tutorialDone = header.at("tutorialDone").get<bool>();
        replay.best = header.at("best").get<std::int64_t>();
        replay.games = header.at("games").get<std::int32_t>();
        replay.seed = header.at("seed").get<std::uint32_t>();
        replay.distance = header.at("distance").get<double>();
        count = header.at("frames").get<std::size_t>();
    } catch (const nlohmann::json::exception& fault) {
        error = std::string("bad header: ") + fault.what();
        return std::nullopt;
    }
    // A count from a damaged header must not reach the reserve below; the most allowed is 864000.
    if (count == 0 || count > kMaxFrames) {
        error = "frame count " + std::to_string(count) + " out of range";
        return std::nullopt;
    }
    replay.frames.reserve(count);
    while (std::getline(lines, line)) {
        if (replay.frames.size() == count) {
            error = "more frames than the header's " + std::to_string(count);
            return std::nullopt;
        }
        Frame frame;
        // Starts at a value that is neither 0 nor 1, so a hold that was not read cannot pass for
        // one.
        int hold = -1;
        char rest = 0;
        // Exactly two values must be read; a character after the bracket would make three. A step
        // must be above zero and at most one second, and hold must be 0 or 1.
        if (std::sscanf(line.c_str(), "[%g,%d]%c", &frame.step, &hold, &rest) != 2 ||
            (hold != 0 && hold != 1) || !std::isfinite(frame.step) || frame.step <= 0.0f ||
            frame.step > 1.0f) {
            error = "bad frame " + std::to_string(replay.frames.size() + 1) + ": '" + line + "'";
            return std::nullopt;
        }
        frame.hold = hold == 1;
        replay.frames.push_back(frame);
    }
    // Too many lines were refused in the loop, so a mismatch here means too few.
    if (replay.frames.size() != count) {
        error = "truncated: " + std::to_string(replay.frames.size()) + " of " +
                std::to_string(count) + " frames";
        return std::nullopt;
    }
    return replay;
}

std::optional<Replay> Replay::Load(const std::filesystem::path& file, std::string& error) {
    std::string why;
    auto text = Engine::Files::ReadAll(file, &why);
    if (!text) {
        error = why;
        return std::nullopt;
    }
    // A round's frames take some tens of bytes each at most.
    if (text->size() > kMaxFrames * 32u) {
        // The limit is 864000 frames of 32 bytes, 27648000 bytes, and is applied before any
        // parsing.
        error = file.string() + ": too large for a replay";
        return std::nullopt;
    }
    auto replay = Parse(*text, why);
    if (!replay) {
        error = file.string() + ": " + why;
    }
    return replay;
}

std::optional<std::string> Replay::Save(const std::filesystem::path& file) const {
    std::error_code code;
    // A failure to make the folder does not throw; the error returned is that of the write.
    std::filesystem::create_directories(file.parent_path(), code);
    return Engine::Files::WriteAtomically(file, Serialize());
}

}  // namespace Skarden
