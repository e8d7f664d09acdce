/*
 * Runs the built server program as a child process and checks what can only be seen from outside:
 * exit codes, printed output, the files it creates and their permissions. Program starts the child
 * with its output redirected to files, and the tests read those files back after the child has
 * ended or to explain a failure. Each test gives the child a data folder of its own through the
 * environment, so runs share no stored data. A test either waits for the program to end by itself
 * or asks it to stop first, because Wait has no time limit.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/core/IdHasher.hpp"
#include "tests/server/RedisProcess.hpp"
#include "tests/support/TempDir.hpp"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace {

// Copies the whole file byte for byte. A file that cannot be opened gives an empty string, not an
// error, so callers that need content must check for it.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// The skarden-server program, run with its output in files of a temporary folder.
class Program {
  public:
    Program(std::vector<std::string> arguments, const std::string& dataFolder) {
        // The program's path goes in front because it serves both as argv[0] and as the file to
        // start; posix_spawn does not search PATH.
        arguments.insert(arguments.begin(), SKARDEN_SERVER_PROGRAM);
        std::vector<char*> argv;
        // argv only points into these strings, so arguments must not grow or change from here
        // until the spawn call has returned.
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        // The environment less any configured key, with the data folder moved.
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string entry = *variable;
            // The comparison includes the equals sign, so a variable whose name merely starts the
            // same way is kept. Dropping the old entries also avoids having the data folder
            // defined twice.
            if (!entry.starts_with("SKARDEN_DATA_DIR=") &&
                !entry.starts_with(std::string(SkardenServer::IdKeyVariable) + "=")) {
                m_Environment.push_back(entry);
            }
        }
        m_Environment.push_back("SKARDEN_DATA_DIR=" + dataFolder);
        std::vector<char*> envp;
        // Pointers are taken only once m_Environment is complete. A later push_back could move the
        // strings and leave envp pointing at freed memory.
        for (std::string& entry : m_Environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // These actions run in the child and open the files directly as descriptors 1 and 2, so
        // the test has no pipe to drain and the child cannot block on a full one.
        posix_spawn_file_actions_addopen(&actions, 1, (m_Output / "out").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, (m_Output / "err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // posix_spawn returns an error number instead of setting errno. When the constructor
        // throws, the destructor does not run, so no signal is sent to a process that was never
        // started.
        const int spawned =
            posix_spawn(&m_Pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            throw std::runtime_error("cannot start " + arguments[0]);
        }
    }
    // Covers a test that leaves early through a failed ASSERT. SIGKILL cannot be ignored, so the
    // Wait that follows ends, and it also reaps the child.
    ~Program() {
        if (m_Pid > 0) {
            ::kill(m_Pid, SIGKILL);
            Wait();
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Waits for the end; the exit status, or -1 for a signal.
    int Wait() {
        int status = 0;
        waitpid(m_Pid, &status, 0);
        // Zero marks the child as reaped. The destructor then leaves the number alone, which the
        // system may since have given to another process.
        m_Pid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Must come before Wait: with m_Pid at 0, kill would signal the test's own process group.
    void Terminate() const { ::kill(m_Pid, SIGTERM); }
    std::string Output() const { return ReadFile(m_Output / "out"); }
    std::string Errors() const { return ReadFile(m_Output / "err"); }

  private:
    // Members are destroyed after the destructor's body, so the child has ended before this folder
    // object goes.
    Testing::TempDir m_Output;
    std::vector<std::string> m_Environment;
    pid_t m_Pid = 0;
};

TEST(ServerProgram, HelpAndUsageErrors) {
    Testing::TempDir data;
    Program help({"--help"}, data.Path().string());
    // Waiting comes first so that the output file is complete when it is read.
    EXPECT_EQ(help.Wait(), 0);
    EXPECT_NE(help.Output().find("usage: skarden-server"), std::string::npos);

    Program bogus({"--listen", "nowhere"}, data.Path().string());
    EXPECT_EQ(bogus.Wait(), 2);
    EXPECT_NE(bogus.Errors().find("--listen"), std::string::npos);
    EXPECT_NE(bogus.Errors().find("--help"), std::string::npos);
}

TEST(ServerProgram, AloneItServesARankingAndStopsCleanlyOnTerm) {
    Testing::TempDir data;
    const int gamePort = Testing::FreePort();
    const int feedbackPort = Testing::FreePort();
    Program server({"--listen", "127.0.0.1:" + std::to_string(gamePort), "--log-listen",
                    "127.0.0.1:" + std::to_string(feedbackPort)},
                   data.Path().string());
    httplib::Client client("127.0.0.1", gamePort);
    bool up = false;
    // The child needs time to open its port, so early requests fail. Up to 500 tries with pauses
    // of 10 ms allow at least five seconds before the test gives up and prints the child's errors.
    for (int attempt = 0; attempt < 500 && !up; ++attempt) {
        httplib::Result result = client.Get("/serverTime");
        up = result && result->status == 200;
        if (!up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ASSERT_TRUE(up) << server.Errors();
    httplib::Result upload = client.Post(
        "/uploadData",
        httplib::Params{{"uploadData", R"({"Id":"ANDROID-p","Name":"Player_p","Distance":77})"}});
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->status, 200);
    httplib::Result ranking =
        client.Post("/getRankInfo", httplib::Params{{"rankType", "DistanceRank"}});
    ASSERT_TRUE(ranking);
    // The quotes are part of the search: the ranking carries scores as JSON strings, so a bare
    // number 77 would not match.
    EXPECT_NE(ranking->body.find("\"77\""), std::string::npos);

    server.Terminate();
    // Zero requires that the program handled SIGTERM and exited by itself. Death by the signal
    // would make Wait return -1.
    EXPECT_EQ(server.Wait(), 0);
    // Its defaults went to the data folder; the key it made there is never printed.
    EXPECT_TRUE(std::filesystem::exists(data / "server.sqlite"));
    EXPECT_TRUE(std::filesystem::is_directory(data / "uploads"));
    // The database holds raw player ids: no one but the server's user reads it or its journal.
    for (const char* file : {"server.sqlite", "server.sqlite-wal", "server.sqlite-shm"}) {
        struct stat info {};
        // SQLite normally removes the two side files when the last connection closes, so a missing
        // one is skipped. The main file was already required above.
        if (::stat((data / file).c_str(), &info) == 0) {
            // The mask drops the file type bits and leaves the nine permission bits.
            EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
        }
    }
    // A trailing newline in the file is not part of the key. Left in place, it would make the
    // searches below miss a key printed without one.
    std::string key = ReadFile(data / SkardenServer::GeneratedIdKeyFile);
    while (!key.empty() && key.back() == '\n') {
        key.pop_back();
    }
    // An empty search text is found in any output, so the two checks below mean something only
    // with a real key.
    ASSERT_FALSE(key.empty());
    EXPECT_EQ(server.Errors().find(key), std::string::npos);
    EXPECT_EQ(server.Output().find(key), std::string::npos);
}

TEST(ServerProgram, AStoreThatCannotBeOpenedEndsItWithAReason) {
    Testing::TempDir data;
    // FreePort has closed its socket again by the time it returns, so a connection to this port is
    // expected to be refused.
    const int unused = Testing::FreePort();
    Program server({"--store", "redis://127.0.0.1:" + std::to_string(unused), "--listen",
                    "127.0.0.1:0", "--log-listen", "127.0.0.1:0"},
                   data.Path().string());
    // The program has to give up by itself, since nothing here signals it. Status 1 sets this
    // failure apart from the usage error above, which gives 2.
    EXPECT_EQ(server.Wait(), 1);
    EXPECT_NE(server.Errors().find("redis store redis://127.0.0.1:" + std::to_string(unused)),
              std::string::npos)
        << server.Errors();
}

}  // namespace
