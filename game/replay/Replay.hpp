#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Skarden {

// One round kept as what it started from and its inputs, enough to play it again exactly.
// Stored as JSON lines: a header object, then one `[step, hold]` array per frame (see
// DESIGN.md, "Replays").
struct Replay {
    static constexpr int kFormat = 1;
    // Frames of a round that ends by itself (an hour at 240 frames a second); a longer file
    // is refused unread.
    static constexpr std::size_t kMaxFrames = 3600u * 240u;

    struct Frame {
        float step = 0.0f;
        bool hold = false;
    };

    std::string game;
    std::int32_t car = 0;
    // Nitrous, propeller and offline-earnings levels.
    std::array<std::int32_t, 3> levels{};
    bool tutorialDone = false;
    std::int64_t best = 0;
    std::int32_t games = 0;
    std::uint32_t seed = 0;
    double distance = 0.0;
    std::vector<Frame> frames;

    std::string Serialize() const;
    // The replay in `text`, or nothing with the fault in `error`.
    static std::optional<Replay> Parse(const std::string& text, std::string& error);
    // The replay in a file; `error` names the file and the fault.
    static std::optional<Replay> Load(const std::filesystem::path& file, std::string& error);
    // Written atomically; the error text, or nothing.
    std::optional<std::string> Save(const std::filesystem::path& file) const;
};

// Distances agree when they are the same to the millimetre.
bool SameDistance(double a, double b);

}  // namespace Skarden
