// Whatever way the player leaves the game (closing the window, a quit signal to a headless
// run, another window taking the focus), what was bought in the lobby is on disk when the
// game starts again.

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/play/GameSession.hpp"
#include "engine/platform/DataFolder.hpp"
#include "engine/platform/Preferences.hpp"
#include "engine/window/WindowHost.hpp"
#include "framework/services/SettingComponent.hpp"
#include "game/round/CentralControlComponent.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/TempDir.hpp"

namespace {

constexpr float kStep = 1.0f / 30.0f;

struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

// The game program with the arguments; `onError` sees the standard error as it comes and may
// signal the process (by its id).
Ran RunGame(const std::vector<std::string>& arguments,
            const std::function<void(const std::string&, pid_t)>& onError = {}) {
    int out[2];
    int err[2];
    Ran ran;
    if (::pipe(out) != 0 || ::pipe(err) != 0) {
        return ran;
    }
    const std::string program = (Testing::BuildDir() / "app" / "skarden").string();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close(out[0]);
        ::close(err[0]);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    char buffer[4096];
    for (ssize_t got; (got = ::read(err[0], buffer, sizeof buffer)) > 0;) {
        ran.err.append(buffer, static_cast<std::size_t>(got));
        if (onError) {
            onError(ran.err, child);
        }
    }
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) {
        ran.out.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return ran;
}

TEST(Leaving, SigtermToAHeadlessRunSavesWhatTheLobbyBought) {
    Testing::TempDir data;
    const std::string folder = data.Path().string();
    // A round earns the coins, and its end saves them.
    const Ran earn = RunGame(
        {"--headless", "--autoplay", "1", "--no-upgrades", "--seed", "3", "--data-dir", folder});
    ASSERT_EQ(earn.status, 0) << earn.err;
    const auto before = nlohmann::json::parse(earn.out)["levels"].get<std::vector<int>>();

    // The next start buys in the lobby with the keys at once; the signal comes while the
    // built-in player still waits there, long before a round could end and save.
    bool sent = false;
    const Ran buy = RunGame(
        {"--headless", "--real-time", "--autoplay", "5", "--seed", "3", "--data-dir", folder},
        [&sent](const std::string& err, pid_t child) {
            if (!sent && err.find("Bought upgrade") != std::string::npos) {
                ::kill(child, SIGTERM);
                sent = true;
            }
        });
    ASSERT_TRUE(sent) << buy.err;
    EXPECT_EQ(buy.status, 0) << buy.err;
    EXPECT_EQ(buy.out, "") << "a round ended before the signal";
    EXPECT_NE(buy.err.find("the player record is saved"), std::string::npos) << buy.err;
    EXPECT_NE(buy.err.find("Quit on SIGTERM"), std::string::npos) << buy.err;

    const Ran again = RunGame(
        {"--headless", "--autoplay", "1", "--no-upgrades", "--seed", "3", "--data-dir", folder});
    ASSERT_EQ(again.status, 0) << again.err;
    const auto after = nlohmann::json::parse(again.out)["levels"].get<std::vector<int>>();
    EXPECT_GT(after[0] + after[1], before[0] + before[1]) << again.out;
}

SDL_Event WindowEvent(SDL_WindowEventID id) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = static_cast<Uint8>(id);
    return event;
}

SDL_Event KeyEvent(SDL_Scancode key, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = key;
    return event;
}

// The program's game in a window, its events through SDL's real queue.
class LeavingTheWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        Skarden::RegisterAllComponents();
        Engine::DataFolder::Use(m_Data.Path());
    }

    struct Game {
        Skarden::GameSession session;
        std::unique_ptr<Engine::WindowHost> host;
        Skarden::CentralControlComponent* central = nullptr;
        QuorvelFramework::Runtime::SettingComponent* settings = nullptr;
    };

    // Start the game; null host when no window can be opened here.
    void Start(Game& game) {
        std::string error;
        ASSERT_TRUE(game.session.Load("Scenes/Main", error)) << error;
        game.settings =
            game.session.Scene().FindComponents<QuorvelFramework::Runtime::SettingComponent>()[0];
        game.settings->UseStore(m_Store);
        Engine::WindowOptions window;
        window.width = 320;
        window.height = 180;
        window.hidden = true;
        window.allowOffscreen = true;
        game.host = Engine::WindowHost::Open(game.session.Scene(), window, {}, error);
        if (game.host == nullptr) {
            GTEST_SKIP() << "no window here: " << error;
        }
        game.session.App().Step(kStep);
        game.central = game.session.Scene().FindComponents<Skarden::CentralControlComponent>()[0];
    }

    void Push(SDL_Event event, Game& game) {
        SDL_PushEvent(&event);
        game.session.App().Step(kStep);
    }

    // Buy a nitrous upgrade with the N key, as the lobby's keys do today.
    void BuyNitrous(Game& game) {
        game.central->UserData.AddCoin(1000);
        Push(KeyEvent(SDL_SCANCODE_N, true), game);
        Push(KeyEvent(SDL_SCANCODE_N, false), game);
        ASSERT_EQ(game.central->UserData.N2OSystemLevel, 1);
    }

    // The nitrous level and LastPlayTime of the record the next start loads.
    std::pair<int, std::int64_t> Stored() {
        Game next;
        Start(next);
        return {next.central->UserData.N2OSystemLevel, next.central->UserData.LastPlayTime};
    }

    Testing::TempDir m_Data;
    Engine::Preferences m_Store{m_Data / "preferences.json"};
};

TEST_F(LeavingTheWindow, ClosingItSavesWhatTheLobbyBought) {
    {
        Game game;
        Start(game);
        if (game.host == nullptr) {
            return;
        }
        BuyNitrous(game);
        Push(SDL_Event{SDL_QUIT}, game);
        ASSERT_TRUE(game.session.App().QuitRequested());
        // The program's exit path.
        game.session.App().Leave();
    }
    const auto [level, lastPlay] = Stored();
    EXPECT_EQ(level, 1);
    EXPECT_GT(lastPlay, 0);
}

TEST_F(LeavingTheWindow, LosingTheFocusOrMinimisingSavesUnlessTheGameRunsInTheBackground) {
    struct Case {
        SDL_WindowEventID away;
        SDL_WindowEventID back;
        bool runInBackground;
    };
    const Case cases[] = {
        {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED, false},
        {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED, false},
        {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.away) + (c.runInBackground ? " in the background" : ""));
        std::filesystem::remove_all(m_Data / "Save");
        {
            Game game;
            Start(game);
            if (game.host == nullptr) {
                return;
            }
            game.settings->SetRunInBackground(c.runInBackground);
            BuyNitrous(game);
            Push(WindowEvent(c.away), game);
            EXPECT_EQ(game.session.Scene().ApplicationPaused(), !c.runInBackground);
            EXPECT_EQ(std::filesystem::exists(m_Data / "Save" / "UserData.json"),
                      !c.runInBackground);
            // Five minutes away: coming back offers the coins earned meanwhile. (Without a
            // return the next frame would wait for one.)
            game.central->UserData.LastPlayTime -= 5 * 60 * 10'000'000LL;
            const Engine::Time& time = game.session.Scene().GetTime();
            const double away = time.UnscaledTimeSinceStartPrecise();
            Testing::LogCapture log;
            Push(WindowEvent(c.back), game);
            EXPECT_EQ(time.UnscaledTimeSinceStartPrecise() == away, !c.runInBackground)
                << "the clocks stand still only while the game is away";
            EXPECT_FALSE(game.session.Scene().ApplicationPaused());
            EXPECT_EQ(log.Contains("Offline earnings of 100 coins are offered"),
                      !c.runInBackground);
        }
        EXPECT_EQ(Stored().first, c.runInBackground ? 0 : 1);
    }
}

}  // namespace
