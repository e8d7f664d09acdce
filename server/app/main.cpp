// skarden-server: the game server and the feedback server in one process.
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "engine/core/Log.hpp"
#include "server/core/Config.hpp"
#include "server/core/ServerHost.hpp"
#include "server/core/Store.hpp"

// Exit status: 2 for a command line that cannot be parsed, 1 for a failure while resolving,
// starting or running, 0 after help, version or a stop by signal.
int main(int argc, char** argv) {
    SkardenServer::ServerConfig config;
    try {
        config = SkardenServer::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const SkardenServer::UsageError& error) {
        std::fprintf(stderr, "skarden-server: %s (skarden-server --help lists the options)\n",
                     error.what());
        return 2;
    }
    if (config.help) {
        std::fputs(SkardenServer::UsageText, stdout);
        return 0;
    }
    if (config.version) {
        std::puts("skarden-server " SKARDEN_VERSION);
        return 0;
    }

    // Blocked before any thread starts, so only the wait below ever receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit the mask of the thread that creates them, so this has to come before the
    // host is built and started. sigwait also needs its signals blocked beforehand.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A client that hangs up mid-answer must not end the process.
    std::signal(SIGPIPE, SIG_IGN);

    try {
        const SkardenServer::ResolvedConfig resolved = SkardenServer::Resolve(config);
        auto store = SkardenServer::OpenStore(resolved.store);
        Engine::Log::Info("store " + store->Describe() + ", uploads in " +
                          resolved.uploadDir.string());
        // Stays null when verifyGame is empty, which is how Resolve reports that --verify was not
        // given.
        std::unique_ptr<SkardenServer::ReplayVerifier> verifier;
        if (!resolved.verifyGame.empty()) {
            verifier = std::make_unique<SkardenServer::ReplayVerifier>(resolved.verifyGame,
                                                                       resolved.verifyLimits);
            Engine::Log::Info("new bests are ranked only when their replay plays them, with " +
                              resolved.verifyGame.string());
        }
        // The store and the verifier move into the host here, so the store's description had to be
        // logged earlier.
        SkardenServer::ServerHost host(std::move(store), resolved.idKey, resolved.uploadDir,
                                       resolved.http, std::move(verifier));
        host.Start(resolved.game, resolved.feedback);
        int received = 0;
        // The main thread waits here for the whole life of the server; SIGINT or SIGTERM lets it
        // go on to Stop.
        sigwait(&stopSignals, &received);
        Engine::Log::Info("skarden-server stopping on signal " + std::to_string(received));
        host.Stop();
    } catch (const std::exception& error) {
        Engine::Log::Error(std::string("skarden-server: ") + error.what());
        return 1;
    }
    return 0;
}
