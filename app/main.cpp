// The game program: reads the command line, sets up the engine's services and runs the scene.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/CommandLine.hpp"
#include "engine/app/Application.hpp"
#include "engine/assets/Assets.hpp"
#include "engine/assets/Template.hpp"
#include "engine/core/Log.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/ScriptedInput.hpp"
#include "engine/platform/DataFolder.hpp"
#include "engine/platform/Preferences.hpp"
#include "engine/scene/Scene.hpp"
#include "game/GameComponents.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    auto line = Skarden::ParseCommandLine(arguments, error);
    if (!line) {
        std::fprintf(stderr, "skarden: %s\n%s", error.c_str(), Skarden::UsageText());
        return 2;
    }
    if (line->help) {
        std::fputs(Skarden::UsageText(), stdout);
        return 0;
    }
    if (!line->headless) {
        std::fprintf(stderr, "skarden: this build has no window yet; running headless\n");
        line->headless = true;
    }

    Engine::DataFolder::Use(Engine::DataFolder::Resolve(line->dataDir));
    if (line->contentDir) {
        Engine::Assets::SetContentRoot(*line->contentDir);
    }
    Skarden::RegisterGameComponents();

    Engine::Scene scene;
    Engine::ScriptedInput script;
    scene.AddSystem<Engine::Input>(&script);
    // Made before the scene is built, so that the scene's run settings (the target frame rate)
    // reach it when their component is created.
    Engine::Application application(scene);

    auto sceneTemplate = Engine::Assets::LoadTemplate(line->scene);
    if (sceneTemplate == nullptr) {
        std::fprintf(stderr, "skarden: cannot load the scene '%s'\n", line->scene.c_str());
        return 1;
    }
    if (int problems = sceneTemplate->InstantiateScene(scene); problems > 0) {
        std::fprintf(stderr, "skarden: the scene '%s' has %d problem(s); see the errors above\n",
                     line->scene.c_str(), problems);
        return 1;
    }

    if (line->frameRate) {
        application.SetTargetFrameRate(*line->frameRate);
    }
    const uint64_t frames =
        line->frames.value_or(line->scene == Skarden::kMainScene ? Skarden::kMainSceneFrames : 0);
    if (line->realTime) {
        application.RunRealTime(frames);
    } else {
        // "As fast as possible" has no frame step of its own; a headless run then steps as at
        // the default rate.
        const int frameRate =
            application.TargetFrameRate() > 0 ? application.TargetFrameRate() : 30;
        const float frameSeconds = 1.0f / static_cast<float>(frameRate);
        application.RunFrames(frames == 0 ? UINT64_MAX : frames, frameSeconds);
    }
    scene.Clear();
    Engine::Preferences::Default().Save();
    return 0;
}
