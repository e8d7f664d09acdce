/*
 * Checks an uploaded replay by having the game program play it in a child process. Verify first
 * compares the replay's own version and distance on the caller's thread, then queues a Job and
 * waits on its future. Worker threads take jobs in arrival order, run Play and hand the verdict
 * back through the job's promise. An empty verdict means the replay holds, other text says why it
 * does not, and a RequestError means there is no verdict for now. m_Mutex guards the queue and the
 * stop flag.
 */
#include "server/core/ReplayVerifier.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <future>
#include <sstream>
#include <system_error>

#include "engine/core/Log.hpp"
#include "server/core/RequestError.hpp"

namespace SkardenServer {

// Held by shared_ptr from both sides, so a worker can still set the verdict after Verify has given
// up waiting and returned.
struct ReplayVerifier::Job {
    std::string replay;
    std::promise<std::string> verdict;
};

namespace {

using Clock = std::chrono::steady_clock;

// A file that cannot be opened reads as empty text; for the game's error output, Play then falls
// back to the exit status.
std::string Slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The game's own words about the replay: its "skarden: FILE: what" line, without the file.
std::string GameSays(const std::string& errors, const std::string& file) {
    const std::string prefix = "skarden: " + file + ": ";
    // Searches from the end, so the last such line counts when there are several.
    std::size_t at = errors.rfind(prefix);
    if (at == std::string::npos) {
        return {};
    }
    at += prefix.size();
    // Without a final newline, find gives npos and substr stops at the end of the text.
    return errors.substr(at, errors.find('\n', at) - at);
}

}  // namespace

ReplayVerifier::ReplayVerifier(std::filesystem::path game, VerifyLimits limits)
    : m_Game(std::move(game)), m_Limits(limits) {
    std::error_code error;
    // Checked at construction, so a wrong path shows at start-up and not at the first upload. The
    // error_code overload makes a missing file a plain false.
    if (!std::filesystem::is_regular_file(m_Game, error) || ::access(m_Game.c_str(), X_OK) != 0) {
        throw std::runtime_error("cannot verify replays: " + m_Game.string() + " is not a program");
    }
    m_Folder = std::filesystem::temp_directory_path() /
               ("skarden-server-replays-" + std::to_string(static_cast<long long>(::getpid())));
    std::filesystem::create_directories(m_Folder, error);
    if (error) {
        throw std::runtime_error("cannot verify replays: cannot make " + m_Folder.string() + ": " +
                                 error.message());
    }
    // At least one worker starts even when the limit is 0, as nothing else empties the queue. The
    // folder they write to exists by now.
    for (std::size_t i = 0; i < std::max<std::size_t>(1, m_Limits.workers); ++i) {
        m_Workers.emplace_back([this] { Work(); });
    }
}

ReplayVerifier::~ReplayVerifier() {
    {
        // Set under the mutex, so a worker that has just found nothing to do cannot miss the
        // wake-up.
        std::lock_guard lock(m_Mutex);
        m_Stopping = true;
    }
    m_Wake.notify_all();
    // Joined before the folder is removed, because a worker may still be playing a replay from it.
    for (std::thread& worker : m_Workers) {
        worker.join();
    }
    std::error_code ignored;
    std::filesystem::remove_all(m_Folder, ignored);
}

const char* ReplayVerifier::Version() {
    return SKARDEN_VERSION;
}

std::string ReplayVerifier::Verify(const std::string& replay, std::int64_t distance) {
    std::string error;
    const std::optional<Skarden::Replay> parsed = Skarden::Replay::Parse(replay, error);
    if (!parsed) {
        return "the replay is not readable: " + error;
    }
    if (parsed->game != Version()) {
        return "the replay was recorded by game version " + parsed->game +
               "; this server replays version " + Version() + " only";
    }
    // The negated comparison also turns away NaN, which fails every comparison. The fraction is
    // dropped: a round of 1234.9 matches an upload of 1234.
    if (!(parsed->distance >= 0.0) ||
        static_cast<std::int64_t>(std::trunc(parsed->distance)) != distance) {
        return "the replay's round scores " + std::to_string(std::trunc(parsed->distance)) +
               " m, not the uploaded " + std::to_string(distance) + " m";
    }
    auto job = std::make_shared<Job>();
    job->replay = replay;
    std::future<std::string> verdict = job->verdict.get_future();
    {
        std::lock_guard lock(m_Mutex);
        // Counts waiting jobs only; those being played have already left the queue.
        if (m_Queue.size() >= m_Limits.queue) {
            throw RequestError(503, "too many replays wait to be verified; try again later");
        }
        m_Queue.push_back(job);
    }
    m_Wake.notify_one();
    // The queue's wait and the play itself, each bounded by the time-out.
    if (verdict.wait_for(2 * m_Limits.timeout) != std::future_status::ready) {
        throw RequestError(503, "the replay was not verified in time; try again later");
    }
    return verdict.get();
}

void ReplayVerifier::Work() {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(m_Mutex);
            m_Wake.wait(lock, [this] { return m_Stopping || !m_Queue.empty(); });
            if (m_Stopping) {
                return;
            }
            job = std::move(m_Queue.front());
            m_Queue.pop_front();
        }
        std::string result;
        // Runs without the lock, so workers play side by side. An exception leaving the thread
        // would end the whole server, so it becomes a verdict: the log gets the detail, the caller
        // a general sentence.
        try {
            result = Play(job->replay);
        } catch (const std::exception& failure) {
            Engine::Log::Error(std::string("replay verification: ") + failure.what());
            result = "the replay could not be played on this server";
        }
        job->verdict.set_value(std::move(result));
    }
}

std::string ReplayVerifier::Play(const std::string& replay) const {
    // Shared by all workers, so no two plays in this process use the same file names.
    static std::atomic<std::uint64_t> counter{0};
    const std::string name = std::to_string(++counter);
    const std::filesystem::path file = m_Folder / (name + ".replay");
    const std::filesystem::path out = m_Folder / (name + ".out");
    const std::filesystem::path err = m_Folder / (name + ".err");
    {
        std::ofstream write(file, std::ios::binary);
        write << replay;
        // Buffered data may fail only when flushed, and the child must find the whole replay on
        // disk.
        if (!write.flush()) {
            throw std::runtime_error("cannot write " + file.string());
        }
    }
    // Built before the fork: other threads may hold the allocator's lock at that moment, so the
    // child must not allocate.
    const std::string game = m_Game.string();
    const std::string path = file.string();
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error(std::string("cannot start the game: ") +
                                 std::system_category().message(errno));
    }
    // The child leaves through _exit, which skips the server's exit handlers and stream buffers.
    // Code 126 stands for files that could not be opened, 127 for a failed execv.
    if (child == 0) {
        // Its own process group, so that a time-out ends whatever it started too.
        ::setpgid(0, 0);
        const int output = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errors = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int nothing = ::open("/dev/null", O_RDONLY);
        if (output < 0 || errors < 0 || nothing < 0) {
            ::_exit(126);
        }
        ::dup2(nothing, STDIN_FILENO);
        ::dup2(output, STDOUT_FILENO);
        ::dup2(errors, STDERR_FILENO);
        // The path goes to execv as one argument, with no shell to interpret it; the null ends the
        // list.
        const char* arguments[] = {game.c_str(), "--replay", path.c_str(), "--check", nullptr};
        ::execv(game.c_str(), const_cast<char* const*>(arguments));
        ::_exit(127);
    }
    const Clock::time_point deadline = Clock::now() + m_Limits.timeout;
    int status = 0;
    bool late = false;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        // The group kill reaches what the game started; the second kill covers a child that has
        // not made its group yet. The blocking waitpid then reaps it, so no zombie stays behind.
        if (Clock::now() >= deadline) {
            ::kill(-child, SIGKILL);
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            late = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The output must be read before the files go, and they go before the first return below, so
    // each outcome cleans up.
    const std::string said = GameSays(Slurp(err), path);
    std::error_code ignored;
    for (const auto& made : {file, out, err}) {
        std::filesystem::remove(made, ignored);
    }
    if (late) {
        return "the replay did not end within " + std::to_string(m_Limits.timeout.count()) + " s";
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return {};
    }
    // The game's own reason is preferred to the bare status. With none, a failed execv reads "the
    // replay could not be played (the game exited with 127)".
    if (!said.empty()) {
        return "the replay does not hold: " + said;
    }
    return "the replay could not be played (the game " +
           (WIFSIGNALED(status) ? "died of signal " + std::to_string(WTERMSIG(status))
                                : "exited with " + std::to_string(WEXITSTATUS(status))) +
           ")";
}

}  // namespace SkardenServer
