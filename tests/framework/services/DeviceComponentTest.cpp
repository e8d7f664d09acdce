/*
 * Drives a DeviceComponent in a scene, with the process's data folder pointed at a temporary
 * directory, and checks what reaches the controller, the log and the disk. Each fixture builds its
 * own scene and component and puts the process-wide data folder and launch safe area back when it
 * ends. Vibration runs from the switch through the scene's input to a scripted source. The id and
 * the analytics events are checked through the files they leave, so a later launch is played by a
 * second component or a second start on the same folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/input/Input.hpp"
#include "engine/platform/DataFolder.hpp"
#include "engine/platform/Files.hpp"
#include "engine/scene/Scene.hpp"
#include "framework/services/DeviceComponent.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/TempDir.hpp"

#include <nlohmann/json.hpp>

namespace {

using QuorvelFramework::Runtime::DeviceComponent;

// The scene's input, with or without a controller that takes rumbles.
class RumbleSource final : public Engine::InputSource {
  public:
    explicit RumbleSource(bool controller) : m_Controller(controller) {}
    void Poll(Engine::InputState&, const Engine::Time&) override {}
    // The return value says whether a controller took the pulse. A refused pulse is not recorded,
    // so the size of rumbles counts only accepted ones.
    bool Rumble(float strength, std::uint32_t milliseconds) override {
        if (m_Controller) {
            rumbles.push_back({strength, milliseconds});
        }
        return m_Controller;
    }

    struct Pulse {
        float strength;
        std::uint32_t milliseconds;
    };
    std::vector<Pulse> rumbles;

  private:
    bool m_Controller;
};

// The data folder of the process, moved to a temporary one for the test.
class DeviceTest : public ::testing::Test {
  protected:
    // m_Before is initialised before the body runs, so it holds the folder in use before the
    // switch to the temporary one.
    DeviceTest() : m_Before(Engine::DataFolder::Current()) {
        Engine::DataFolder::Use(folder.Path());
        device = scene.CreateObject("Device")->AddComponent<DeviceComponent>();
    }
    // The body runs before the members are destroyed, so the data folder no longer points into the
    // temporary directory when that goes. The safe area is static and would otherwise carry 44
    // from one test into the next.
    ~DeviceTest() override {
        Engine::DataFolder::Use(m_Before);
        DeviceComponent::SetLaunchSafeArea(0.0f);
    }

    std::filesystem::path IdFile() const { return folder / DeviceComponent::kIdFile; }

    Testing::TempDir folder;
    Engine::Scene scene;
    DeviceComponent* device = nullptr;

  private:
    std::filesystem::path m_Before;
};

struct VibrationCase {
    bool switchOn;
    bool controller;
    std::int64_t milliseconds;
    std::size_t rumbles;
    bool logged;
};

class Vibration : public DeviceTest, public ::testing::WithParamInterface<VibrationCase> {};

TEST_P(Vibration, RumblesAControllerOrLogsAndObeysTheSwitch) {
    const VibrationCase& c = GetParam();
    RumbleSource source(c.controller);
    scene.AddSystem<Engine::Input>(&source);
    // The switch is set before the log capture starts, so only lines from Vibrate itself are
    // judged.
    device->SetVibration(c.switchOn);
    Testing::LogCapture log;
    device->Vibrate(c.milliseconds);
    // Must be an ASSERT: the checks below read rumbles[0], which an unexpectedly empty vector does
    // not have.
    ASSERT_EQ(source.rumbles.size(), c.rumbles);
    if (c.rumbles > 0) {
        EXPECT_EQ(source.rumbles[0].milliseconds, static_cast<std::uint32_t>(c.milliseconds));
        EXPECT_EQ(source.rumbles[0].strength, 1.0f);
    }
    EXPECT_EQ(log.Contains("Vibrate " + std::to_string(c.milliseconds) + " ms."), c.logged);
}

INSTANTIATE_TEST_SUITE_P(Device, Vibration,
                         ::testing::Values(VibrationCase{true, true, 100, 1, false},
                                           VibrationCase{true, false, 30, 0, true},
                                           // The switch off: no rumble and no line.
                                           VibrationCase{false, true, 100, 0, false},
                                           VibrationCase{false, false, 30, 0, false},
                                           // Nothing to vibrate for.
                                           VibrationCase{true, true, 0, 0, false}));

TEST_F(DeviceTest, TheIdIsMadeOnceAndKeptInTheDataFolder) {
    ASSERT_FALSE(std::filesystem::exists(IdFile()));
    const std::string id = device->GetID();
    EXPECT_EQ(id.size(), 36u);
    // rfind with position 0 matches only at the very start, so npos means the id lacks this
    // prefix.
    EXPECT_EQ(id.rfind("ANDROID-", 0), std::string::npos);
    // The file holds the 36 characters and a newline. A failed read becomes an empty string and
    // fails the comparison.
    EXPECT_EQ(Engine::Files::ReadAll(IdFile()).value_or(""), id + "\n");
    // Another component (a later launch) reads the same id.
    Engine::Scene later;
    EXPECT_EQ(later.CreateObject("Device")->AddComponent<DeviceComponent>()->GetID(), id);
}

TEST_F(DeviceTest, AMalformedOrUnreadableIdIsReplacedWithAWarning) {
    // The stored values are empty, 12 characters long, and 36 characters of the right length but
    // the wrong letters. "folder" is a marker: a directory is put where the file belongs.
    for (const std::string& stored : {std::string(""), std::string("ANDROID-1234"),
                                      std::string(36, 'z'), std::string("folder")}) {
        std::filesystem::remove_all(IdFile());
        if (stored == "folder") {
            std::filesystem::create_directory(IdFile());
        } else {
            ASSERT_FALSE(Engine::Files::WriteAtomically(IdFile(), stored));
        }
        Testing::LogCapture log;
        // The same component serves each round, so this passes only if GetID looks at the file
        // again instead of keeping an earlier answer.
        const std::string id = device->GetID();
        EXPECT_EQ(id.size(), 36u) << stored;
        EXPECT_EQ(log.Messages(Engine::LogType::Warning).size(), 1u) << stored;
        if (stored != "folder") {
            EXPECT_EQ(device->GetID(), id) << stored << ": the new id is kept";
        }
    }
}

TEST_F(DeviceTest, TheTopOffsetIsZeroInAWindowOrTheLaunchSafeArea) {
    device->JudgeDevice();
    EXPECT_EQ(device->TopOffset(), 0.0f);
    // The new area is followed by another JudgeDevice before the offset is read.
    DeviceComponent::SetLaunchSafeArea(44.0f);
    device->JudgeDevice();
    EXPECT_EQ(device->TopOffset(), 44.0f);
}

}  // namespace

namespace {

TEST_F(DeviceTest, AnalyticsStartKeepsALoginEventPerLaunchAsJsonLinesWhenTheGameLeaves) {
    const std::filesystem::path file = folder / "Analytics.jsonl";
    scene.Frame(1.0f / 30.0f);
    device->StartAnalytics();
    // Nothing is written before the game leaves the front: a refused start touches no file.
    EXPECT_FALSE(std::filesystem::exists(file));
    scene.SetApplicationPaused(true);
    // Coming back to the front makes the later pause a fresh departure, which writes the second
    // login.
    scene.SetApplicationPaused(false);
    // A crash left half a line behind: it is dropped, the events before it kept.
    {
        std::ofstream out(file, std::ios::app);
        out << "{\"time\": \"2026-";
    }
    device->StartAnalytics();
    scene.SetApplicationPaused(true);
    std::ifstream in(file);
    std::vector<nlohmann::json> events;
    for (std::string line; std::getline(in, line);) {
        ASSERT_TRUE(nlohmann::json::accept(line)) << line;
        events.push_back(nlohmann::json::parse(line));
    }
    // One event from each start; the half line between them must neither survive nor spoil the
    // line written after it.
    ASSERT_EQ(events.size(), 2u);
    for (const nlohmann::json& event : events) {
        EXPECT_EQ(event.at("event"), "login");
        EXPECT_EQ(event.at("time").get<std::string>().size(), 20u) << event;
    }
}

}  // namespace
