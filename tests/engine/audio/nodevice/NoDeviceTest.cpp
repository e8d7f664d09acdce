#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/AudioDevice.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/TempDir.hpp"

namespace {

// OpenAL's only driver here is the wave writer with no file to write, so no device opens: the
// game goes on with one warning on the silent backend, which keeps the same time.
TEST(NoAudioDeviceTest, OneWarningThenTheSilentBackendKeepsTime) {
    Testing::TempDir dir;
    std::ofstream(dir / "alsoft.conf") << "[wave]\nfile=\n";
    // Before the first OpenAL call of this process, which reads them.
    setenv("ALSOFT_DRIVERS", "wave", 1);
    setenv("ALSOFT_CONF", (dir / "alsoft.conf").c_str(), 1);
    Testing::LogCapture log;
    Engine::Scene scene;
    auto& device = scene.AddSystem<Engine::AudioDevice>("auto");
    EXPECT_EQ(device.BackendName(), "null");
    EXPECT_EQ(log.Messages(Engine::LogType::Warning).size(), 1u);
    EXPECT_TRUE(log.Errors().empty());

    auto* source = scene.CreateObject("Speaker")->AddComponent<Engine::AudioSource>();
    source->SetPlayOnAwake(false);
    source->SetClip(std::make_shared<const Engine::AudioClip>(
        "Half a second", 22050, 1, std::vector<std::int16_t>(22050 / 2, 1000)));
    source->Play();
    for (int frame = 0; frame < 14; ++frame) {
        scene.Frame(1.0f / 30.0f);
    }
    EXPECT_TRUE(source->IsPlaying()) << "0.47 s in";
    scene.Frame(1.0f / 30.0f);
    scene.Frame(1.0f / 30.0f);
    EXPECT_FALSE(source->IsPlaying()) << "0.53 s in";
    scene.Clear();
}

}  // namespace
