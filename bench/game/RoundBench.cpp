// A headless round in the real loop: simulated frames per second of processor time (items per
// second), against an empty scene's frame measured in the same run, and the heap allocations
// once the first round has been played, counted by a counter that sees malloc, realloc and
// aligned allocations as well as operator new: per frame of a round (from the run-up to the
// car's rest), per round end (everything between one round's rest and the next one's start:
// the round's end, which saves the record and makes the car again, the result panel, the
// player's purchases, the next start) and per frame of the lobby standing idle (IdleLobbyFrame,
// nobody touching anything), with the share of frames that allocated nothing. The round runs
// with the full world (argument 1) and with the world switched off (0: no chunks, effects,
// sky, weather or ambient traffic; the road's collider stays).
// The log runs as in the game (its lines formatted, collected by the debug component and shown
// in its console), but stays off the terminal.
// SKARDEN_TRACE_FRAME=N writes the calling stack of every allocation of the N-th measured
// frame of a round (and of the idle lobby) to standard error, SKARDEN_TRACE_FRAME=all those of
// every such frame, each after a line "-- round R frame N" (what is left after the first
// rounds, and when it stops); SKARDEN_TRACE_ROUND_END=N those of the N-th measured round end,
// each frame's headed by its number. SKARDEN_BENCH_SERVER_PORT=P sends the game's requests (a
// new best's upload) to a game server on 127.0.0.1:P instead of the configured one, which the
// benchmark machine does not run, so that an upload is answered as it would be in play.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "app/play/AutoPlayer.hpp"
#include "app/play/GameSession.hpp"
#include "bench/support/HeapCounter.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Random.hpp"
#include "engine/platform/DataFolder.hpp"
#include "engine/platform/Preferences.hpp"
#include "engine/scene/SceneObject.hpp"
#include "framework/core/UtilityRandom.hpp"
#include "framework/network/ServerComponent.hpp"
#include "framework/services/SettingComponent.hpp"
#include "game/CarState.hpp"
#include "game/round/CarControl.hpp"
#include "game/round/CentralControlComponent.hpp"
#include "tests/support/TempDir.hpp"

namespace {

constexpr float kStep = 1.0f / 30.0f;

void EmptySceneFrame(benchmark::State& state) {
    Engine::Scene scene;
    for (auto _ : state) {
        scene.Frame(kStep);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(EmptySceneFrame);

constexpr uint64_t kEveryFrame = std::numeric_limits<uint64_t>::max();

// The count the variable names, counting from 1; 0 for none, kEveryFrame for "all".
uint64_t Traced(const char* variable) {
    const char* traced = std::getenv(variable);
    if (traced != nullptr && std::string_view(traced) == "all") {
        return kEveryFrame;
    }
    return traced != nullptr ? std::strtoull(traced, nullptr, 10) : 0;
}

// Whether `frame` is traced; a frame traced among all is marked first.
bool Traces(uint64_t traceFrame, int round, uint64_t frame) {
    if (traceFrame == kEveryFrame) {
        std::fprintf(stderr, "-- round %d frame %llu\n", round,
                     static_cast<unsigned long long>(frame));
        return true;
    }
    return frame == traceFrame;
}

// The main scene loaded headless with the built-in player driving it, its first round played.
struct PlayedSession {
    Testing::TempDir data;
    std::optional<Engine::Preferences> store;
    std::optional<Skarden::GameSession> session;
    std::optional<Skarden::AutoPlayer> player;

    // False, with the reason, when the scene does not load.
    bool Start(bool world, std::string& error) {
        Skarden::RegisterAllComponents();
        Engine::DataFolder::Use(data.Path());
        QuorvelFramework::Runtime::Utility::Random::SetSeed(1);
        Engine::Random::Shared().SetSeed(1);
        store.emplace(data / "preferences.json");
        session.emplace();
        if (!session->Load("Scenes/Main", error)) {
            return false;
        }
        if (!world) {
            for (const char* name :
                 {"Chunk", "Effect", "Sky", "Environment", "Light", "DynamicObjectSpawn"}) {
                if (Engine::SceneObject* object = session->Scene().FindObject(name)) {
                    object->SetActive(false);
                }
            }
        }
        for (auto* settings :
             session->Scene().FindComponents<QuorvelFramework::Runtime::SettingComponent>()) {
            settings->UseStore(*store);
        }
        if (const char* port = std::getenv("SKARDEN_BENCH_SERVER_PORT")) {
            char* end = nullptr;
            const long number = std::strtol(port, &end, 10);
            if (*port < '0' || *port > '9' || *end != '\0' || number < 1 || number > 65535) {
                error = "SKARDEN_BENCH_SERVER_PORT is '" + std::string(port) +
                        "'; it must be a port number from 1 to 65535";
                return false;
            }
            for (auto* server :
                 session->Scene().FindComponents<QuorvelFramework::Runtime::ServerComponent>()) {
                server->UseLocalHost = true;
                server->Port = port;
            }
        }
        Skarden::AutoPlayOptions options;
        options.rounds = std::numeric_limits<int>::max();
        options.seed = 1;
        player.emplace(options, [](const std::string&) {});
        player->Watch(session->Scene());
        session->Input().SetDriver([this](Engine::InputState& input, const Engine::Time& time) {
            player->Drive(input, time);
        });
        while (player->RoundsPlayed() < 1) {
            session->App().Step(kStep);
        }
        return true;
    }
};

void HeadlessRoundFrame(benchmark::State& state) {
    Engine::Log::SetStandardErrorSink(false);
    PlayedSession played;
    std::string error;
    if (!played.Start(state.range(0) != 0, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Skarden::GameSession& session = *played.session;
    Skarden::AutoPlayer& player = *played.player;
    const auto* central =
        session.Scene().FindComponents<Skarden::CentralControlComponent>().front();
    auto inRound = [central] {
        const Skarden::CarControl* car = central->CarControl.Get();
        return car != nullptr && car->State != Skarden::CarState::Wait;
    };
    const uint64_t traceFrame = Traced("SKARDEN_TRACE_FRAME");
    const uint64_t traceRoundEnd = Traced("SKARDEN_TRACE_ROUND_END");
    uint64_t roundEnds = 0;
    uint64_t frame = 0;
    bool wasRound = false;
    const int roundsBefore = player.RoundsPlayed();
    const uint64_t before = Bench::HeapAllocations();
    uint64_t quietFrames = 0;
    uint64_t roundFrames = 0;
    uint64_t roundAllocations = 0;
    for (auto _ : state) {
        const bool round = inRound();
        ++frame;
        roundFrames += round ? 1u : 0u;
        roundEnds += wasRound && !round ? 1u : 0u;
        wasRound = round;
        const bool traceEnd = traceRoundEnd != 0 && !round && roundEnds == traceRoundEnd;
        if (traceEnd) {
            std::fprintf(stderr, "-- frame %llu\n", static_cast<unsigned long long>(frame));
        }
        const bool trace =
            (round && Traces(traceFrame, player.RoundsPlayed() + 1, roundFrames)) || traceEnd;
        Bench::TraceAllocations(trace);
        const uint64_t frameStart = Bench::HeapAllocations();
        session.App().Step(kStep);
        const uint64_t made = Bench::HeapAllocations() - frameStart;
        Bench::TraceAllocations(false);
        quietFrames += made == 0 ? 1u : 0u;
        roundAllocations += round ? made : 0u;
    }
    const auto frames = static_cast<double>(state.iterations());
    const double all = static_cast<double>(Bench::HeapAllocations() - before);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["allocations/frame"] = all / frames;
    state.counters["in round/frame"] =
        roundFrames > 0 ? static_cast<double>(roundAllocations) / static_cast<double>(roundFrames)
                        : 0.0;
    state.counters["per round end"] =
        (all - static_cast<double>(roundAllocations)) /
        std::max(1.0, static_cast<double>(player.RoundsPlayed() - roundsBefore));
    // The frames that allocated nothing.
    state.counters["quiet frames %"] =
        100.0 * static_cast<double>(quietFrames) / static_cast<double>(state.iterations());
    state.counters["rounds"] = static_cast<double>(player.RoundsPlayed());
    Engine::Log::SetStandardErrorSink(true);
}
BENCHMARK(HeadlessRoundFrame)->ArgName("world")->Arg(1)->Arg(0);

// The lobby after a round with nobody touching it: the result taken, the street idling behind
// the lobby's screen.
void IdleLobbyFrame(benchmark::State& state) {
    Engine::Log::SetStandardErrorSink(false);
    PlayedSession played;
    std::string error;
    if (!played.Start(true, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    played.session->Input().SetDriver([](Engine::InputState&, const Engine::Time&) {});
    // Whatever the last click set going (a panel's tween, a sound) plays out first.
    for (int i = 0; i < 300; ++i) {
        played.session->App().Step(kStep);
    }
    const uint64_t traceFrame = Traced("SKARDEN_TRACE_FRAME");
    uint64_t frame = 0;
    const uint64_t before = Bench::HeapAllocations();
    for (auto _ : state) {
        Bench::TraceAllocations(Traces(traceFrame, 0, ++frame));
        played.session->App().Step(kStep);
        Bench::TraceAllocations(false);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["allocations/frame"] = static_cast<double>(Bench::HeapAllocations() - before) /
                                          static_cast<double>(state.iterations());
    Engine::Log::SetStandardErrorSink(true);
}
BENCHMARK(IdleLobbyFrame);

}  // namespace

BENCHMARK_MAIN();
