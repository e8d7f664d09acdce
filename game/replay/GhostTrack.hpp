#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/Time.hpp"

namespace Skarden {

// The path of a round's car, kept to draw it again beside a later round without playing it:
// the pose of the car's model some times a second, in road coordinates (z as if the world had
// never moved back), at the time the physics world has run since the round started. Stored as JSON
// lines: a header object, then one `[time, x, y, z, qx, qy, qz, qw]` array per pose (see DESIGN.md,
// "Replays").
struct GhostTrack {
    static constexpr int kFormat = 1;
    // Seconds between the poses kept; a pose between two is interpolated.
    static constexpr float kSampleSeconds = 0.1f;
    // An hour of poses; a longer file is refused unread, a longer round kept to its first hour.
    static constexpr std::size_t kMaxPoses = 3600u * 10u + 2u;

    struct Pose {
        float time = 0.0f;
        glm::dvec3 position{0.0};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    };

    // The car the round was driven with.
    std::int32_t car = 0;
    // By time, strictly increasing.
    std::vector<Pose> poses;

    // A pose's time: that of the fixed steps run since the round started (the car moves only in
    // them), so that the ghost moves in the same steps as a car beside it.
    static float Seconds(std::uint64_t fixedSteps) {
        return static_cast<float>(static_cast<double>(fixedSteps) *
                                  static_cast<double>(Engine::Time::kFixedDeltaTime));
    }

    // The pose at `time`, interpolated between the poses around it (the first before it);
    // nothing after the last.
    std::optional<Pose> At(float time) const;

    std::string Serialize() const;
    // The track in `text`, or nothing with the fault in `error`.
    static std::optional<GhostTrack> Parse(const std::string& text, std::string& error);
    // The track in a file; `error` names the file and the fault.
    static std::optional<GhostTrack> Load(const std::filesystem::path& file, std::string& error);
    // Written atomically; the error text, or nothing.
    std::optional<std::string> Save(const std::filesystem::path& file) const;
};

}  // namespace Skarden
