// The game in a browser: the page hands over its query as the command line (--autoplay N
// --seed S); the browser drives the frames, one call at a time, so everything the game needs
// lives on the heap until the page goes.

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/play/AutoPlayer.hpp"
#include "app/play/CommandLine.hpp"
#include "app/play/GameSession.hpp"
#include "app/play/RoundText.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Random.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/DataFolder.hpp"
#include "engine/platform/Preferences.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/window/WindowHost.hpp"
#include "framework/core/UtilityRandom.hpp"
#include "framework/services/DeviceComponent.hpp"
#include "framework/services/LocalizationComponent.hpp"
#include "framework/storage/SaveKey.hpp"
#include "game/Game.hpp"
#include "game/replay/ReplayRecorder.hpp"
#include "game/round/CentralControlComponent.hpp"

namespace {

// Where the page mounts the browser's lasting storage (IndexedDB) before the game starts.
constexpr const char* kDataFolder = "/data";

// Everything a running page holds.
struct WebGame {
    Skarden::CommandLine line;
    std::unique_ptr<Skarden::GameSession> session;
    std::unique_ptr<Engine::WindowHost> host;
    std::unique_ptr<Skarden::AutoPlayer> player;
    float fixedStep = 1.0f / 30.0f;
    // Game frames the built-in player runs for each frame of the browser's.
    int stepsPerFrame = 1;
    std::chrono::steady_clock::time_point previous;
    bool firstFrame = true;
    bool ended = false;
};

// The page's hooks (app/web/index.html).
EM_JS(void, PageShowMessage, (const char* text), {
    if (Module.skardenShowMessage)
        Module.skardenShowMessage(UTF8ToString(text));
});
// The frames shown so far, a signal a test can wait on.
EM_JS(void, PageFramed, (), { Module.skardenFrames = (Module.skardenFrames || 0) + 1; });
EM_JS(void, PageEnded, (), {
    if (Module.skardenEnded)
        Module.skardenEnded();
});

// The page shows this line in place of the game.
void ShowMessage(const std::string& text) {
    std::fprintf(stderr, "skarden: %s\n", text.c_str());
    PageShowMessage(text.c_str());
}

void End(WebGame& game) {
    if (game.ended) {
        return;
    }
    game.ended = true;
    game.session->App().Leave();
    Engine::Preferences::Default().Save();
    emscripten_cancel_main_loop();
    PageEnded();
}

void Frame(void* argument) {
    WebGame& game = *static_cast<WebGame*>(argument);
    Engine::Application& application = game.session->App();
    if (game.player != nullptr) {
        // The built-in player steps a fixed frame, so the same seed plays the same rounds as
        // on a desktop; several a call when asked, to get through its rounds sooner, drawing
        // only the last of them, the one the page shows.
        auto* renderer = game.session->Scene().GetSystem<Engine::Renderer>();
        for (int i = 0; i < game.stepsPerFrame && !game.player->Done(); ++i) {
            if (renderer != nullptr && i + 1 < game.stepsPerFrame) {
                renderer->SkipNextDraw();
            }
            application.Step(game.fixedStep);
        }
    } else {
        const auto now = std::chrono::steady_clock::now();
        const float seconds =
            game.firstFrame ? 0.0f : std::chrono::duration<float>(now - game.previous).count();
        game.previous = now;
        application.Step(seconds);
    }
    game.firstFrame = false;
    PageFramed();
    const Skarden::CentralControlComponent* control = Skarden::Game::CentralControl();
    if (control != nullptr && !control->RecordRefused().empty()) {
        ShowMessage("the saved record cannot be used: " + control->RecordRefused());
        game.ended = true;
        emscripten_cancel_main_loop();
        return;
    }
    if (application.QuitRequested() || (game.player != nullptr && game.player->Done())) {
        End(game);
    }
}

// Leaving the tab (or closing it) is leaving the front: the game saves, as a desktop's does
// when its window goes; coming back, the next frame brings it to the front again.
EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* argument) {
    WebGame& game = *static_cast<WebGame*>(argument);
    if (event->hidden && !game.ended) {
        game.session->App().Leave();
        Engine::Preferences::Default().Save();
    }
    return EM_FALSE;
}

bool Start(WebGame& game) {
    const Skarden::CommandLine& line = game.line;
    Engine::DataFolder::Use(kDataFolder);
    if (line.seed) {
        Engine::Log::Info("Random seed " + std::to_string(*line.seed) + ".");
        QuorvelFramework::Runtime::Utility::Random::SetSeed(static_cast<int32_t>(*line.seed));
        Engine::Random::Shared().SetSeed(*line.seed);
    }
    Skarden::RegisterAllComponents();
    if (auto key = QuorvelFramework::Runtime::SaveKey::Resolve(); !key.Ok()) {
        ShowMessage("cannot start: " + key.Error);
        return false;
    }
    QuorvelFramework::Runtime::LocalizationComponent::SetLaunchLanguage(line.language);
    QuorvelFramework::Runtime::DeviceComponent::SetLaunchSafeArea(line.safeArea);

    Skarden::Backends backends;
    // The built-in player keeps silent time, as a desktop's headless one does.
    backends.audio = line.autoplay ? "null" : "auto";
    game.session = std::make_unique<Skarden::GameSession>(backends);
    Engine::Scene& scene = game.session->Scene();
    scene.AddSystem<Skarden::RoundText>(line.debugOverlay);
    scene.AddSystem<Skarden::ReplayRecorder>();
    std::string error;
    if (!game.session->Load(line.scene, error)) {
        ShowMessage(error);
        return false;
    }
    Engine::Application& application = game.session->App();
    Engine::WindowOptions window;
    game.host = Engine::WindowHost::Open(scene, window, application.GetRunSettings(), error);
    if (game.host == nullptr) {
        ShowMessage("no WebGL 2: " + error);
        return false;
    }
    using Choice = Engine::WindowHost::QualityChoice;
    game.host->SetQualityChoice(line.quality == "full"    ? Choice::Full
                                : line.quality == "cheap" ? Choice::Cheap
                                                          : Choice::Auto);
    game.host->Follow(application);
    if (line.frameRate) {
        application.SetTargetFrameRate(*line.frameRate);
    }
    const int rate = application.TargetFrameRate() > 0 ? application.TargetFrameRate() : 30;
    game.fixedStep = 1.0f / static_cast<float>(rate);

    if (line.autoplay) {
        Skarden::AutoPlayOptions options;
        options.rounds = *line.autoplay;
        options.taps =
            Skarden::AutoPlayer::ParseTapStyle(line.taps).value_or(Skarden::TapStyle::Random);
        options.holdSeconds = line.holdSeconds;
        options.seed = line.seed.value_or(0);
        options.buy = Skarden::AutoPlayer::ParseBuyChoice(line.buy).value_or(options.buy);
        game.player = std::make_unique<Skarden::AutoPlayer>(options, [](const std::string& text) {
            std::fputs((text + "\n").c_str(), stdout);
            std::fflush(stdout);
        });
        if (!game.player->Watch(scene)) {
            ShowMessage("the scene '" + line.scene + "' has no round to play");
            return false;
        }
        if (auto* input = scene.GetSystem<Engine::Input>()) {
            input->SetSource(&game.session->Input());
        }
        Engine::WindowHost* host = game.host.get();
        Skarden::AutoPlayer* player = game.player.get();
        game.session->Input().SetDriver(
            [player, host](Engine::InputState& state, const Engine::Time& time) {
                host->GetInput().Poll(state, time);
                player->Drive(state, time);
            });
    }
    emscripten_set_visibilitychange_callback(&game, EM_FALSE, &OnVisibility);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // The page's own option, beside the game's: --steps K (1 to 100).
    int steps = 1;
    if (auto at = std::find(arguments.begin(), arguments.end(), "--steps");
        at != arguments.end() && at + 1 != arguments.end()) {
        steps = std::clamp(std::atoi((at + 1)->c_str()), 1, 100);
        arguments.erase(at, at + 2);
    }
    std::string error;
    auto line = Skarden::ParseCommandLine(arguments, error);
    if (!line) {
        ShowMessage(error);
        return 2;
    }
    // The page lives as long as its tab: the game is never destroyed, only left.
    auto* game = new WebGame();
    game->line = *line;
    game->stepsPerFrame = steps;
    if (!Start(*game)) {
        return 1;
    }
    // Frames come from the browser's display refresh; the built-in player asks for a timer
    // instead, which also runs where no frame is ever shown (a headless browser).
    emscripten_set_main_loop_arg(&Frame, game, line->autoplay ? 60 : 0, EM_FALSE);
    return 0;
}
