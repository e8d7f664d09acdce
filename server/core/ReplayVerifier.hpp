#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game/replay/Replay.hpp"

namespace SkardenServer {

struct VerifyLimits {
    // Replays played at once; each is a process of its own.
    std::size_t workers = 2;
    // Uploads waiting for a worker; one more is refused as "busy".
    std::size_t queue = 64;
    // How long one replay may play, and how long an upload waits for its verdict in all.
    std::chrono::seconds timeout{60};
};

// Plays an uploaded best's replay before it is ranked. The game program plays it headless in a
// process of its own, so a hostile file can neither crash the server nor outlast the time-out
// (the file's size is bounded before it is read, and a round ends by itself), and the game's
// process-wide state never meets the server's threads.
// Requests wait for their verdict; the work runs on the verifier's own threads.
class ReplayVerifier {
  public:
    // game: the path of the game program, which answers `--replay FILE --check`.
    ReplayVerifier(std::filesystem::path game, VerifyLimits limits = {});
    ~ReplayVerifier();
    ReplayVerifier(const ReplayVerifier&) = delete;
    ReplayVerifier& operator=(const ReplayVerifier&) = delete;

    // The game version whose replays this server can play (its own).
    static const char* Version();
    // The largest replay text an upload may carry, from the longest round a replay may hold:
    // a header line and the longest frame line ("[0.00416666688,1]" and its line feed) for
    // every frame.
    static constexpr std::size_t MaxReplayBytes = 1024 + Skarden::Replay::kMaxFrames * 20;

    // Nothing when the replay plays the round it claims and that round scores `distance`;
    // else the reason the upload is refused. Throws RequestError (503) when the queue is full
    // or the verdict does not come in time.
    std::string Verify(const std::string& replay, std::int64_t distance);

  private:
    struct Job;

    void Work();
    std::string Play(const std::string& replay) const;

    std::filesystem::path m_Game;
    VerifyLimits m_Limits;
    std::filesystem::path m_Folder;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<std::shared_ptr<Job>> m_Queue;
    bool m_Stopping = false;
    std::vector<std::thread> m_Workers;
};

}  // namespace SkardenServer
