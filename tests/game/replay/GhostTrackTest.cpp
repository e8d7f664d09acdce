/*
 * Checks a recorded ghost drive: looking up its pose at a time, and writing it to and reading it
 * from a text file. A track is a car id and a list of poses in rising time; a lookup blends the
 * two poses around the time asked for. The file is a header line with format, car and pose count,
 * followed by one line per pose. The same three-pose track feeds the tests, either directly or as
 * serialized text that is then damaged.
 */
#include <cmath>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "game/replay/GhostTrack.hpp"
#include "tests/support/TempDir.hpp"

namespace {

using Skarden::GhostTrack;

// A turn about the vertical axis, so the angle of the quaternion is the heading itself.
glm::quat Yaw(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 1.0f, 0.0f));
}

// Three poses a tenth of a second apart: 1 m, then 2 m along the road, turning 90 degrees.
GhostTrack ThreePoses() {
    // The second stretch is twice as long as the first in the same time, so a lookup that picked
    // the wrong pair of poses would give a wrong position.
    GhostTrack track;
    track.car = 3;
    track.poses = {{0.0f, {0.0, 0.5, 0.0}, Yaw(0.0f)},
                   {0.1f, {0.0, 0.5, 1.0}, Yaw(90.0f)},
                   {0.2f, {0.0, 0.5, 3.0}, Yaw(90.0f)}};
    return track;
}

TEST(GhostTrack, APoseBetweenTwoIsInterpolatedAndThereIsNoneAfterTheLast) {
    struct Case {
        float time;
        // No value means that no pose is expected at that time, and the yaw of that case is then
        // not looked at.
        std::optional<double> z;
        float yaw;
    };
    const Case cases[] = {
        {-1.0f, 0.0, 0.0f},             // before the first: the first
        {0.0f, 0.0, 0.0f},              // on a pose
        {0.05f, 0.5, 45.0f},            // halfway: half the way and half the turn
        {0.15f, 2.0, 90.0f},            //
        {0.2f, 3.0, 90.0f},             // the last
        {0.2001f, std::nullopt, 0.0f},  // after it the ghost is gone
    };
    const GhostTrack track = ThreePoses();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        const auto pose = track.At(c.time);
        // Must stop the case on a mismatch, because the expected z is dereferenced below whenever
        // a pose came back.
        ASSERT_EQ(pose.has_value(), c.z.has_value());
        if (pose) {
            // At 0.15 the time is midway between the second and third pose, so z is midway between
            // 1 and 3, which is 2, while the yaw stays at 90.
            EXPECT_NEAR(pose->position.z, *c.z, 1e-5);
            EXPECT_NEAR(pose->position.y, 0.5, 1e-9);
            EXPECT_NEAR(glm::degrees(glm::angle(pose->rotation)), c.yaw, 1e-3);
        }
    }
}

TEST(GhostTrack, AFileReadsBackAsItWasWritten) {
    Testing::TempDir data;
    GhostTrack track = ThreePoses();
    // Far down the road, where a float would have lost the millimetres.
    track.poses[2].position.z = 123456.7891;
    // Save returns something that tests false on success. The Save folder does not exist in the
    // new temporary folder, so saving has to create it.
    ASSERT_FALSE(track.Save(data / "Save" / "Best.ghost"));
    std::string error;
    const auto read = GhostTrack::Load(data / "Save" / "Best.ghost", error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->car, 3);
    ASSERT_EQ(read->poses.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(read->poses[i].time, track.poses[i].time);
        EXPECT_NEAR(glm::distance(read->poses[i].position, track.poses[i].position), 0.0, 1e-4);
        // A quaternion and its negation describe the same rotation, so the sign of the dot product
        // is dropped before it is compared with 1.
        EXPECT_NEAR(std::fabs(glm::dot(read->poses[i].rotation, track.poses[i].rotation)), 1.0,
                    1e-5);
    }
}

TEST(GhostTrack, ADamagedOrForeignFileIsOneErrorNamingItAndTheFault) {
    const std::string good = ThreePoses().Serialize();
    // The first line including its line break. It announces three poses, so the cases built on it
    // fail at a pose line, and the number in "bad pose" counts from 1.
    const std::string header = good.substr(0, good.find('\n') + 1);
    struct Damage {
        const char* name;
        std::string text;
        const char* fault;
    };
    // Each case breaks one rule. The truncated one is cut at the last bracket, leaving 2 of the 3
    // announced poses. The backwards one steps from 0.2 to 0.1, so its third pose is at fault. The
    // oversized count is refused as out of range and not reported as truncated.
    const Damage damages[] = {
        {"empty", "", "empty file"},
        {"replay", "{\"replay\":1,\"game\":\"1.0.0\"}\n[0.033333335,0]\n", "not a ghost track"},
        {"binary", std::string("\x89PNG\r\n\x1a\n", 8), "bad header"},
        {"version", "{\"ghost\":2,\"car\":3,\"poses\":1}\n[0,0,0,0,0,0,0,1]\n", "format 2"},
        {"truncated", good.substr(0, good.rfind('[')), "truncated: 2 of 3"},
        {"extra", good + "[0.3,0,0,4,0,0,0,1]\n", "more poses"},
        {"backwards", header + "[0,0,0,0,0,0,0,1]\n[0.2,0,0,1,0,0,0,1]\n[0.1,0,0,2,0,0,0,1]\n",
         "bad pose 3"},
        {"not a number", header + "[0,0,0,0,0,0,0,1]\n[0.1,nan,0,1,0,0,0,1]\n[0.2,0,0,2,0,0,0,1]\n",
         "bad pose 2"},
        {"no rotation", header + "[0,0,0,0,0,0,0,0]\n", "bad pose 1"},
        {"far away", header + "[0,0,0,1e300,0,0,0,1]\n", "bad pose 1"},
        {"count", "{\"ghost\":1,\"car\":3,\"poses\":99999999}\n", "out of range"},
    };
    Testing::TempDir data;
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        const auto file = data / (std::string(damage.name) + ".ghost");
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // Load opens the file. Binary mode keeps the line breaks as written.
        std::ofstream(file, std::ios::binary) << damage.text;
        std::string error;
        EXPECT_FALSE(GhostTrack::Load(file, error));
        // Position 0 means that the message begins with the path, not merely that it contains it.
        EXPECT_EQ(error.find(file.string() + ": "), 0u) << error;
        EXPECT_NE(error.find(damage.fault), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(GhostTrack::Load(data / "none.ghost", error));
    EXPECT_NE(error.find("none.ghost"), std::string::npos) << error;
}

}  // namespace
