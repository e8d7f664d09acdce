/*
 * Gives tests a scene with a working audio service on a backend they supply. The fixture makes its
 * scene current, wraps the backend in an audio device, then instantiates the service from an
 * in-memory template whose voice limits are filled in from the arguments. The scene owns the
 * service's object, so the raw pointer the tests use is good only while the scene still holds it.
 * Time moves only when a test asks for frames.
 */
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/assets/Template.hpp"
#include "engine/audio/AudioDevice.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "framework/services/AudioComponent.hpp"
#include "framework/services/ServiceComponents.hpp"

namespace Testing {

// The audio service as the main scene configures it: an "Audio" object with a sound pool and
// an interface-sound pool of the given sizes.
inline QuorvelFramework::Runtime::AudioComponent* AddAudioService(Engine::Scene& scene,
                                                                  int soundVoices = 8,
                                                                  int uiVoices = 4) {
    // The template below names its components by type, so their types are registered before it is
    // instantiated.
    QuorvelFramework::Runtime::RegisterServiceComponents();
    auto description = nlohmann::json::parse(R"({
        "name": "Audio",
        "components": [{"type": "AudioComponent",
                        "SoundGroups": [{"ref": "Sound"}, {"ref": "UISound"}]}],
        "children": [
            {"name": "Sound", "components": [{"type": "SoundGroupHelper",
                "m_SoundModuleType": 1, "m_Volume": 1}]},
            {"name": "UISound", "components": [{"type": "SoundGroupHelper",
                "m_SoundModuleType": 2, "m_Volume": 1}]}]})");
    // The pools are addressed by position: index 0 must stay Sound and index 1 UISound, or the two
    // limits change places.
    description["children"][0]["components"][0]["m_MaxVoices"] = soundVoices;
    description["children"][1]["components"][0]["m_MaxVoices"] = uiVoices;
    Engine::Template node("AudioService", description);
    int problems = 0;
    Engine::SceneObject* object = node.Instantiate(scene, nullptr, problems);
    EXPECT_EQ(problems, 0);
    return object->GetComponent<QuorvelFramework::Runtime::AudioComponent>();
}

// A scene of its own with the audio service on the given backend.
struct AudioScene {
    // Takes over the backend; a test that wants to inspect it later has to keep its own raw
    // pointer from before the move.
    explicit AudioScene(std::unique_ptr<Engine::AudioBackend> backend, int soundVoices = 8,
                        int uiVoices = 4) {
        scene.MakeCurrent();
        scene.AddSystem<Engine::AudioDevice>(std::move(backend));
        audio = AddAudioService(scene, soundVoices, uiVoices);
    }
    // Runs before the members are destroyed, so the objects go while the scene itself is still
    // whole.
    ~AudioScene() { scene.Clear(); }

    // With the default step, 30 frames make one second of scene time.
    void Frames(int count, float step = 1.0f / 30.0f) {
        for (int i = 0; i < count; ++i) {
            scene.Frame(step);
        }
    }

    Engine::Scene scene;
    QuorvelFramework::Runtime::AudioComponent* audio = nullptr;
};

}  // namespace Testing
