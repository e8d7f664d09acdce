/*
 * Checks how the server's settings are put together from the command line, the environment and the
 * data folder, and how the secret key turns device ids into public ones. Parsing gives a
 * ServerConfig, and Resolve fills what was left open with paths and a key from the data folder,
 * which it gets through a callback. Tests that touch the environment change it through a scoped
 * guard, so that one test's variables do not leak into the next.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "server/core/Config.hpp"
#include "server/core/IdHasher.hpp"
#include "tests/support/TempDir.hpp"

namespace {

using namespace SkardenServer;

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
  public:
    // Only the pointer to the name is kept, so the name must outlive the guard, as a string
    // literal does. A null value removes the variable for the guard's lifetime.
    ScopedVariable(const char* name, const char* value) : m_Name(name) {
        if (const char* old = std::getenv(name)) {
            // The old value is copied into a string here, because the pointer from getenv may
            // become invalid once setenv or unsetenv runs.
            m_Old = old;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // Guards on the same variable may be nested: they are destroyed in reverse order, so each one
    // puts back what it found.
    ~ScopedVariable() {
        if (m_Old) {
            setenv(m_Name, m_Old->c_str(), 1);
        } else {
            unsetenv(m_Name);
        }
    }
    // A copy would restore the variable a second time, at the wrong moment.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const char* m_Name;
    // Empty when the variable was not set at all, which is kept apart from a variable set to an
    // empty string.
    std::optional<std::string> m_Old;
};

TEST(ServerConfig, CommandLineTakesEveryOptionInBothForms) {
    // Options with the value as the next argument are mixed with options that join it by an equals
    // sign, so both forms are read in one call.
    const ServerConfig config = ParseCommandLine(
        {"--listen", "0.0.0.0:9000", "--log-listen=127.0.0.1:0", "--store", "redis://db:6380",
         "--upload-dir", "/srv/uploads", "--id-key-file=/etc/skarden/key"});
    EXPECT_EQ(config.game.host, "0.0.0.0");
    EXPECT_EQ(config.game.port, 9000);
    EXPECT_EQ(config.feedback.host, "127.0.0.1");
    // Port 0 must be accepted here: binding to it asks the system for any free port.
    EXPECT_EQ(config.feedback.port, 0);
    EXPECT_EQ(config.store, "redis://db:6380");
    EXPECT_EQ(config.uploadDir, "/srv/uploads");
    EXPECT_EQ(config.idKeyFile, "/etc/skarden/key");
    EXPECT_FALSE(config.help);

    const ServerConfig defaults = ParseCommandLine({});
    EXPECT_EQ(defaults.game.port, 8080);
    EXPECT_EQ(defaults.feedback.port, 8081);
    EXPECT_TRUE(ParseCommandLine({"--help"}).help);
}

TEST(ServerConfig, ConnectionLimitsComeFromTheCommandLine) {
    const ServerConfig config = ParseCommandLine(
        {"--listen-backlog", "512", "--keep-alive-requests=7", "--keep-alive-timeout", "3",
         "--header-timeout", "4", "--body-timeout=20", "--max-connections", "900",
         "--max-connections-per-address", "30", "--workers", "5", "--event-threads", "3"});
    EXPECT_EQ(config.http.listenBacklog, 512);
    EXPECT_EQ(config.http.keepAliveRequests, 7u);
    EXPECT_EQ(config.http.keepAliveIdle, std::chrono::seconds(3));
    EXPECT_EQ(config.http.headerDeadline, std::chrono::seconds(4));
    EXPECT_EQ(config.http.bodyDeadline, std::chrono::seconds(20));
    EXPECT_EQ(config.http.maxConnections, 900u);
    EXPECT_EQ(config.http.connectionsPerAddress, 30u);
    EXPECT_EQ(config.http.workers, 5u);
    EXPECT_EQ(config.http.EventThreads(), 3u);
    // The defaults hold thousands of clients, not the handful of a small library default.
    const HttpLimits defaults = ParseCommandLine({}).http;
    EXPECT_GE(defaults.listenBacklog, 1024);
    EXPECT_GE(defaults.keepAliveRequests, 100u);
    EXPECT_GE(defaults.maxConnections, 10000u);
    EXPECT_GE(defaults.EventThreads(), 1u);
}

TEST(ServerConfig, UsageErrorsNameTheArgument) {
    // Each row is one complete command line that must be refused: unknown options, missing or
    // empty values, ports out of range or with trailing letters, numbers that are zero, negative,
    // fractional or words, and a stray argument.
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},
        {"--listen"},
        {"--listen", "8080"},
        {"--listen", ":80"},
        {"--listen", "h:99999"},
        {"--listen", "h:-1"},
        {"--listen", "h:8x"},
        {"--store", "mysql://x"},
        {"--listen-backlog", "0"},
        {"--workers", "many"},
        {"--keep-alive-requests", "-1"},
        {"--header-timeout", "1.5"},
        {"--max-connections-per-address"},
        {"--store="},
        {"--upload-dir"},
        {"extra"},
    };
    for (const auto& arguments : bad) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        try {
            ParseCommandLine(arguments);
            // Reached only when nothing was thrown. It records a failure without leaving the loop,
            // so the remaining rows are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& error) {
            // Only the first four characters of the first argument are looked for, such as "--li"
            // for "--listen" or "extr" for "extra", which leaves the wording of the message free.
            EXPECT_NE(std::string(error.what()).find(arguments.front().substr(0, 4)),
                      std::string::npos)
                << error.what();
        }
    }
}

TEST(ServerConfig, DataFolderPrefersTheOverrideThenXdgThenHome) {
    {
        ScopedVariable data("SKARDEN_DATA_DIR", "/d");
        ScopedVariable xdg("XDG_DATA_HOME", "/x");
        EXPECT_EQ(DataFolder(), "/d");
    }
    {
        ScopedVariable data("SKARDEN_DATA_DIR", nullptr);
        ScopedVariable xdg("XDG_DATA_HOME", "/x");
        EXPECT_EQ(DataFolder(), "/x/skarden");
    }
    {
        // An override set to an empty string counts as not set, so the search goes on to HOME.
        ScopedVariable data("SKARDEN_DATA_DIR", "");
        ScopedVariable xdg("XDG_DATA_HOME", nullptr);
        ScopedVariable home("HOME", "/home/p");
        EXPECT_EQ(DataFolder(), "/home/p/.local/share/skarden");
    }
}

TEST(ServerConfig, DefaultsLiveInTheDataFolderWithAKeyMadeOnce) {
    // The variable must be absent, or its value could be taken as the key and no key file would be
    // made.
    ScopedVariable key(IdKeyVariable, nullptr);
    Testing::TempDir folder;
    // Passed as a function, so that Resolve asks for the folder only when it needs a default from
    // it.
    const auto data = [&] { return folder.Path(); };
    const ResolvedConfig first = Resolve(ParseCommandLine({}), data);
    EXPECT_EQ(first.store, "sqlite:" + (folder / "server.sqlite").string());
    EXPECT_EQ(first.uploadDir, folder / "uploads");
    EXPECT_EQ(first.idKey.size(), 64u);

    const std::filesystem::path keyFile = folder / GeneratedIdKeyFile;
    // The struct keyword is required, because the function stat hides the type of the same name.
    struct stat info {};
    ASSERT_EQ(::stat(keyFile.c_str(), &info), 0);
    // The mask drops the file type bits. What remains says that the owner may read and write the
    // key and nobody else has access.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The next start reads the same key, so published ids stay the same.
    EXPECT_EQ(Resolve(ParseCommandLine({}), data).idKey, first.idKey);

    // Given everything, the data folder is not needed at all.
    const std::filesystem::path given = folder / "given.key";
    // The newline ending the file is not part of the key, as the comparison below expects.
    std::ofstream(given) << "a-configured-key-of-enough-bytes\n";
    // The callback throws, so any request for the data folder would end this test with an
    // exception.
    const ResolvedConfig explicitConfig =
        Resolve(ParseCommandLine({"--store", "sqlite:/s.db", "--upload-dir", "/u", "--id-key-file",
                                  given.string()}),
                []() -> std::filesystem::path { throw std::runtime_error("not needed"); });
    EXPECT_EQ(explicitConfig.idKey, "a-configured-key-of-enough-bytes");
}

TEST(ServerConfig, KeyComesFromTheFileThenTheVariable) {
    Testing::TempDir folder;
    // Stands for the data folder in every call here. Its exception is a runtime_error too, so the
    // throwing cases do not tell a bad key from a request for the folder.
    const auto noData = []() -> std::filesystem::path { throw std::runtime_error("no data"); };
    ScopedVariable key(IdKeyVariable, "key-from-the-environment");
    // An empty path means that no key file was given, which lets the variable supply the key.
    EXPECT_EQ(LoadIdKey({}, noData), "key-from-the-environment");

    std::ofstream(folder / "short.key") << "short";
    // The variable still holds a usable key here, so a file that was named but is too short or
    // missing is an error and not a reason to fall back.
    EXPECT_THROW(LoadIdKey(folder / "short.key", noData), std::runtime_error);
    EXPECT_THROW(LoadIdKey(folder / "missing.key", noData), std::runtime_error);
    ScopedVariable shortKey(IdKeyVariable, "short");
    EXPECT_THROW(LoadIdKey({}, noData), std::runtime_error);
}

TEST(ServerConfig, OpaqueIdsDependOnTheKey) {
    const IdHasher one("first-key-0123456789");
    const IdHasher two("second-key-0123456789");
    EXPECT_EQ(one.PublicId("ANDROID-1"), one.PublicId("ANDROID-1"));
    EXPECT_NE(one.PublicId("ANDROID-1"), one.PublicId("ANDROID-2"));
    // The same device gets another public id under another key, so replacing a server's key
    // changes the ids it has published.
    EXPECT_NE(one.PublicId("ANDROID-1"), two.PublicId("ANDROID-1"));
    // HMAC-SHA256 test vector (RFC 4231, case 2).
    EXPECT_EQ(IdHasher("Jefe").PublicId("what do ya want for nothing?"),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

}  // namespace
