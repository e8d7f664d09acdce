/*
 * Starts a private Redis server on a free loopback port for the tests and shuts it down again. The
 * constructor checks that the program is installed, launches it as a daemon and polls with PING
 * until it answers, trying a new port if that fails. As the daemon is not a child of the test, the
 * destructor finds it through its pid file, not by waiting on it. FreePort is also used by the
 * tests that start other servers.
 */
#include "tests/server/RedisProcess.hpp"

#include <arpa/inet.h>
#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace Testing {

namespace {

// Looks for an executable file in each folder of PATH, in order, so a missing program can be
// reported by name instead of as a failed start.
bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        // For the last folder find returns npos, and the minimum turns that into the end of the
        // text. With "/usr/bin:/bin" the first round covers 0 to 8, the second 9 to 13, and start
        // = 14 then ends the loop.
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Runs a program to its end; returns its exit status, or -1 when it could not run.
int Run(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The spawnp form searches PATH itself, so argv[0] may be a bare program name.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Sends one command; true when Redis answered without an error.
bool Command(int port, const char* command) {
    // Limits only the connection attempt, to one second, not the wait for a reply.
    const timeval timeout{1, 0};
    redisContext* context = redisConnectWithTimeout("127.0.0.1", port, timeout);
    if (context == nullptr || context->err != 0) {
        redisFree(context);
        return false;
    }
    // hiredis reads the command as a format string, so a percent sign in it would need escaping.
    auto* reply = static_cast<redisReply*>(redisCommand(context, command));
    // A null reply means the connection failed or was closed before an answer came.
    const bool ok = reply != nullptr && reply->type != REDIS_REPLY_ERROR;
    freeReplyObject(reply);
    redisFree(context);
    return ok;
}

}  // namespace

// Port 0, left by the zeroed address, makes the system choose a free port, and getsockname reads
// back which one. The socket is closed before returning, so the number is not reserved and another
// process can still take it.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        throw std::runtime_error("cannot find a free loopback port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

RedisProcess::RedisProcess() {
    if (!OnPath("redis-server")) {
        throw std::runtime_error(
            "redis-server is not installed; scripts/setup.sh installs it (package redis-server)");
    }
    const std::string folder = m_Folder.Path().string();
    // Another process may take the port between the check and the start: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int port = FreePort();
        // Snapshots and the append-only file are turned off, so this Redis keeps its data in
        // memory only. Because it daemonizes, Run returns as soon as the launching process exits.
        const int status = Run({"redis-server", "--port", std::to_string(port), "--bind",
                                "127.0.0.1", "--save", "", "--appendonly", "no", "--daemonize",
                                "yes", "--dir", folder, "--pidfile", folder + "/r.pid"});
        if (status != 0) {
            continue;
        }
        // Status 0 does not yet mean that Redis accepts connections. The loop allows 250 pauses of
        // 20 ms, about five seconds, before the next attempt with a new port.
        for (int wait = 0; wait < 250; ++wait) {
            if (Command(port, "PING")) {
                m_Port = port;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    throw std::runtime_error("redis-server did not start on a loopback port (folder " + folder +
                             ")");
}

RedisProcess::~RedisProcess() {
    // SHUTDOWN answers by closing the connection, so its reply is an error here.
    Command(m_Port, "SHUTDOWN NOSAVE");
    // If the file is gone or holds no number, the process is taken to have ended and nothing more
    // is done.
    std::ifstream pidFile(m_Folder / "r.pid");
    pid_t pid = 0;
    if (pidFile >> pid && pid > 0) {
        // Signal 0 delivers nothing and only tests whether the process still exists. Redis gets
        // about one second to end by itself before it is killed.
        for (int wait = 0; wait < 100 && ::kill(pid, 0) == 0; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (::kill(pid, 0) == 0) {
            ::kill(pid, SIGKILL);
        }
    }
}

// Has the same form as the address that the server program takes after --store.
std::string RedisProcess::Address() const {
    return "redis://127.0.0.1:" + std::to_string(m_Port);
}

}  // namespace Testing
