// The game program: reads the command line, sets up the engine's services and runs the scene,
// or lets the built-in player play rounds.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

#include "app/play/AutoPlayer.hpp"
#include "app/play/CommandLine.hpp"
#include "app/play/FrameRateReport.hpp"
#include "app/play/GameSession.hpp"
#include "app/play/ReplayRun.hpp"
#include "app/play/RoundText.hpp"
#include "app/play/ScreenState.hpp"
#include "engine/assets/Assets.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Random.hpp"
#include "engine/core/StartTimeline.hpp"
#include "engine/input/Input.hpp"
#include "engine/net/HttpClient.hpp"
#include "engine/platform/DataFolder.hpp"
#include "engine/platform/Preferences.hpp"
#include "engine/ui/UiSystem.hpp"
#include "engine/window/WindowHost.hpp"
#include "framework/ads/AdsComponent.hpp"
#include "framework/core/UtilityRandom.hpp"
#include "framework/services/DebugComponent.hpp"
#include "framework/services/DeviceComponent.hpp"
#include "framework/services/LocalizationComponent.hpp"
#include "framework/storage/SaveKey.hpp"
#include "game/BuildConfiguration.hpp"
#include "game/Game.hpp"
#include "game/replay/GhostCar.hpp"
#include "game/replay/Replay.hpp"
#include "game/replay/ReplayRecorder.hpp"
#include "game/round/CentralControlComponent.hpp"

namespace {

// Seconds of game time one round may take before the run is called stuck; a round ends by
// itself well within this (a car at rest ends it, the time-out after 30 seconds without
// progress, the car's failsafe when it falls under the road or stays in the air longer than
// any flight can last, some minutes at the highest levels).
constexpr int kMaxRoundSeconds = 3600;

int Play(const Skarden::CommandLine& line, Skarden::GameSession& session);

// The saved record cannot be used without risking it; the game did not start.
constexpr int kExitRecordUnusable = 3;

bool RecordRefused() {
    const Skarden::CentralControlComponent* control = Skarden::Game::CentralControl();
    return control != nullptr && !control->RecordRefused().empty();
}

// Let what the game sent (a new best distance, say) reach the server before the program ends.
constexpr float kFinishRequestsSeconds = 5.0f;

int PlayAndFinish(const Skarden::CommandLine& line) {
    // A player at a window hears the game; headless runs and screenshots keep silent time.
    const bool heard = !line.headless && !line.screenshot && Engine::WindowHost::DisplayAvailable();
    Skarden::Backends backends;
    backends.audio = heard ? "auto" : "null";
    Skarden::GameSession session(backends);
    const int result = Play(line, session);
    if (RecordRefused()) {
        return kExitRecordUnusable;
    }
    // However the run ended (the window closed, a quit signal, the frames or rounds asked for
    // are done), the game leaves as from the front: it saves before the process ends.
    session.App().Leave();
    if (const int signal = Engine::Application::QuitSignal(); signal != 0) {
        Engine::Log::Info(std::string("Quit on ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                          "; the game is saved.");
    }
    if (auto* client = session.Scene().GetSystem<Engine::HttpClient>()) {
        if (!client->FinishPending(session.Scene(), kFinishRequestsSeconds)) {
            Engine::Log::Warning("Requests to the game server were still running at exit.");
        }
    }
    return result;
}

// Render the frames asked for (one by default) at a fixed step and write the last one.
int Screenshot(Engine::WindowHost& host, Engine::Application& application,
               const Skarden::CommandLine& line) {
    std::uint64_t frames = line.frames.value_or(1);
    if (!line.state.empty()) {
        // The scene has started (the hub, the record, the lobby) before the screen opens.
        constexpr std::uint64_t kStartFrames = 2;
        const int rate = application.TargetFrameRate() > 0 ? application.TargetFrameRate() : 30;
        application.RunFrames(kStartFrames, 1.0f / static_cast<float>(rate));
        frames = frames > kStartFrames ? frames - kStartFrames : 1;
        // What the screen shows may come from a service that answers in real time (an ad
        // network's video); up to ten seconds for it.
        for (int wait = 0; wait < 1000 && !Skarden::ScreenStateReady(line.state); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            application.RunFrames(1, 1.0f / static_cast<float>(rate));
        }
        if (!Skarden::EnterScreenState(line.state)) {
            std::fprintf(stderr, "skarden: the scene has no screen '%s'\n", line.state.c_str());
            return 1;
        }
    }
    if (auto error = host.RenderScreenshot(application, frames, *line.screenshot)) {
        std::fprintf(stderr, "skarden: %s\n", error->c_str());
        return 1;
    }
    return 0;
}

// A window where the player asked for one (or a hidden one for a screenshot); null, after a
// one-line notice, where none can be opened.
std::unique_ptr<Engine::WindowHost> OpenWindow(const Skarden::CommandLine& line,
                                               Skarden::GameSession& session) {
    if (line.headless && !line.screenshot) {
        return nullptr;
    }
    Engine::WindowOptions window;
    window.hidden = window.allowOffscreen = line.screenshot.has_value();
    // The scene's run settings, as the settings store handed them to the application.
    Engine::Application& application = session.App();
    std::string why;
    auto host =
        Engine::WindowHost::Open(session.Scene(), window, application.GetRunSettings(), why);
    if (host != nullptr) {
        using Choice = Engine::WindowHost::QualityChoice;
        host->SetQualityChoice(line.quality == "full"    ? Choice::Full
                               : line.quality == "cheap" ? Choice::Cheap
                                                         : Choice::Auto);
        host->Follow(application);
    } else if (!line.screenshot) {
        std::fprintf(stderr, "skarden: no window (%s); playing headless\n", why.c_str());
    } else {
        std::fprintf(stderr, "skarden: --screenshot needs an OpenGL window: %s\n", why.c_str());
    }
    return host;
}

// A data folder of the replay's own, so that replaying never touches the player's record.
std::filesystem::path ReplayDataFolder() {
    return std::filesystem::temp_directory_path() /
           ("skarden-replay-" + std::to_string(static_cast<long long>(getpid())));
}

int PlayReplayFile(const Skarden::CommandLine& line) {
    const std::string file = line.replay->string();
    std::string error;
    auto replay = Skarden::Replay::Load(*line.replay, error);
    if (!replay) {
        std::fprintf(stderr, "skarden: %s\n", error.c_str());
        return 1;
    }
    std::optional<Skarden::ReplayOutcome> outcome;
    bool closed = false;
    bool noWindow = false;
    {
        Skarden::Backends backends;
        backends.audio = "null";
        backends.http = "null";
        Skarden::GameSession session(backends);
        if (session.Load(Skarden::kMainScene, error)) {
            // A check is the same every time and never waits for the clock: it runs headless.
            std::unique_ptr<Engine::WindowHost> host =
                line.check ? nullptr : OpenWindow(line, session);
            noWindow = line.screenshot && host == nullptr;
            // A screenshot's window is hidden: its frames are not paced, and the picture is
            // the one after --frames frames of the round (by default, after its end).
            outcome = noWindow
                          ? std::nullopt
                          : Skarden::PlayReplay(
                                *replay, session, error,
                                host != nullptr && !line.screenshot ? &host->GetInput() : nullptr,
                                line.screenshot ? line.frames : std::nullopt);
            closed = !outcome && session.App().QuitRequested();
            if (outcome && line.screenshot) {
                if (outcome->ended && line.frames) {
                    std::fprintf(stderr,
                                 "skarden: %s: the round ended before frame %llu; the picture is "
                                 "after its end\n",
                                 file.c_str(), static_cast<unsigned long long>(*line.frames));
                }
                if (auto failed = host->RenderScreenshot(session.App(), 1, *line.screenshot)) {
                    outcome.reset();
                    error = *failed;
                }
            }
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(Engine::DataFolder::Current(), ignored);
    if (noWindow) {
        return 1;
    }
    if (closed) {
        return 0;
    }
    if (!outcome) {
        std::fprintf(stderr, "skarden: %s: %s\n", file.c_str(), error.c_str());
        return 1;
    }
    if (!outcome->ended) {
        return 0;
    }
    std::fputs((outcome->line + "\n").c_str(), stdout);
    if (line.check && !Skarden::SameDistance(outcome->distance, replay->distance)) {
        std::fprintf(stderr, "skarden: %s: the round replays to %.3f m, the file says %.3f m\n",
                     file.c_str(), outcome->distance, replay->distance);
        return 1;
    }
    return 0;
}

int Play(const Skarden::CommandLine& line, Skarden::GameSession& session) {
    session.Scene().AddSystem<Skarden::RoundText>(line.debugOverlay);
    session.Scene().AddSystem<Skarden::ReplayRecorder>();
    session.Scene().AddSystem<Skarden::GhostCar>();
    if (line.fps) {
        session.Scene().AddSystem<Skarden::FrameRateReport>(Engine::StartTimeline::ProgramStart());
    }
    std::string error;
    if (!session.Load(line.scene, error)) {
        std::fprintf(stderr, "skarden: %s\n", error.c_str());
        return 1;
    }
    Engine::StartTimeline::Mark("scene loaded");
    // Opened once the scene is built, so that its run settings shape the window.
    std::unique_ptr<Engine::WindowHost> host = OpenWindow(line, session);
    if (line.noUi) {
        Engine::Ui::UiSystem::Of(session.Scene()).SetDrawn(false);
    }
    if (host == nullptr && line.screenshot) {
        return 1;
    }
    Engine::Application& application = session.App();
    if (line.frameRate) {
        application.SetTargetFrameRate(*line.frameRate);
    }
    Skarden::Game::SetLaunchFrameRate(line.frameRate);
    // "As fast as possible" has no frame step of its own; a headless run then steps as at the
    // default rate.
    const int frameRate = application.TargetFrameRate() > 0 ? application.TargetFrameRate() : 30;
    const float frameSeconds = 1.0f / static_cast<float>(frameRate);

    const bool mainScene = line.scene == Skarden::kMainScene;
    const bool interactive = host != nullptr && !line.screenshot && !line.autoplay;
    const bool autoplay =
        !interactive && (line.autoplay.has_value() || (mainScene && !line.frames));
    if (interactive) {
        host->Run(application, line.frames.value_or(0));
        return 0;
    }
    if (!autoplay) {
        if (line.screenshot) {
            return Screenshot(*host, application, line);
        }
        const uint64_t frames = line.frames.value_or(mainScene ? Skarden::kMainSceneFrames : 0);
        if (line.realTime) {
            application.RunRealTime(frames);
        } else {
            application.RunFrames(frames == 0 ? UINT64_MAX : frames, frameSeconds);
        }
        return 0;
    }

    Skarden::AutoPlayOptions options;
    options.rounds = line.autoplay.value_or(1);
    options.taps =
        Skarden::AutoPlayer::ParseTapStyle(line.taps).value_or(Skarden::TapStyle::Random);
    options.holdSeconds = line.holdSeconds;
    options.seed = line.seed.value_or(0);
    options.buy = Skarden::AutoPlayer::ParseBuyChoice(line.buy).value_or(options.buy);
    Skarden::AutoPlayer player(options, [](const std::string& text) {
        std::fputs((text + "\n").c_str(), stdout);
        std::fflush(stdout);
    });
    if (!player.Watch(session.Scene())) {
        std::fprintf(stderr, "skarden: the scene '%s' has no round to play\n", line.scene.c_str());
        return 1;
    }
    // The built-in player presses keys through the script, also in a window.
    if (auto* input = session.Scene().GetSystem<Engine::Input>()) {
        input->SetSource(&session.Input());
    }
    // The window's events still count (closing it, the focus, F12); the player's keys replace
    // the keyboard's. The run ends when the player has played its rounds.
    Engine::WindowHost* window = host.get();
    session.Input().SetDriver(
        [&player, &application, window](Engine::InputState& state, const Engine::Time& time) {
            if (window != nullptr) {
                window->GetInput().Poll(state, time);
            }
            player.Drive(state, time);
            if (player.Done()) {
                application.Quit();
            }
        });
    if (line.screenshot) {
        return Screenshot(*host, application, line);
    }
    const uint64_t limit =
        static_cast<uint64_t>(options.rounds) * static_cast<uint64_t>(kMaxRoundSeconds * frameRate);
    if (line.realTime || host != nullptr) {
        // One run, so that its clock goes on from frame to frame; the player ends it.
        application.RunRealTime(limit);
    } else {
        for (uint64_t frames = 0; !player.Done() && frames < limit && !application.QuitRequested();
             ++frames) {
            application.Step(frameSeconds);
        }
    }
    if (!player.Done() && !RecordRefused() && !application.QuitRequested()) {
        std::fprintf(stderr, "skarden: only %d of %d rounds ended within %d seconds each\n",
                     player.RoundsPlayed(), options.rounds, kMaxRoundSeconds);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    auto line = Skarden::ParseCommandLine(arguments, error);
    if (!line) {
        std::fprintf(stderr, "skarden: %s (skarden --help lists the options)\n", error.c_str());
        return 2;
    }
    if (line->help) {
        std::fputs(Skarden::UsageText(), stdout);
        return 0;
    }
    if (line->version) {
        std::puts("skarden " SKARDEN_VERSION);
        return 0;
    }

    Engine::DataFolder::Use(line->replay ? ReplayDataFolder()
                                         : Engine::DataFolder::Resolve(line->dataDir));
    if (line->contentDir) {
        Engine::Assets::SetContentRoot(*line->contentDir);
    }
    // A run without a seed takes one from the clock and names it, so it can be replayed (a
    // replay file holds the seed of its round).
    if (!line->seed && !line->replay) {
        line->seed = static_cast<uint32_t>(
            std::chrono::steady_clock::now().time_since_epoch().count() & 0xffffffffu);
    }
    if (line->seed) {
        Engine::Log::Info("Random seed " + std::to_string(*line->seed) + ".");
        QuorvelFramework::Runtime::Utility::Random::SetSeed(static_cast<int32_t>(*line->seed));
        Engine::Random::Shared().SetSeed(*line->seed);
    }
    Skarden::RegisterAllComponents();
    // A configuration error, reported before any record is read.
    if (auto key = QuorvelFramework::Runtime::SaveKey::Resolve(); !key.Ok()) {
        std::fprintf(stderr, "skarden: cannot start: %s; nothing in %s was changed\n",
                     key.Error.c_str(), Engine::DataFolder::Current().string().c_str());
        return kExitRecordUnusable;
    }
    QuorvelFramework::Runtime::LocalizationComponent::SetLaunchLanguage(line->language);
    QuorvelFramework::Runtime::DeviceComponent::SetLaunchSafeArea(line->safeArea);
    QuorvelFramework::Runtime::DebugComponent::SetLaunchOverlay(line->debugOverlay);
    if (line->ads) {
        QuorvelFramework::Runtime::AdsComponent::SetNetworkSettings(*line->ads);
    }
    if (line->channel) {
        Skarden::BuildConfiguration::SetLaunchChannel(*line->channel);
    }
    Engine::Application::CatchQuitSignals();
    if (line->replay) {
        return PlayReplayFile(*line);
    }

    const int result = PlayAndFinish(*line);
    if (result != kExitRecordUnusable) {
        Engine::Preferences::Default().Save();
    }
    return result;
}
