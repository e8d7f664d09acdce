/*
 * Starts the Python mail server as a child process and learns its port from the file that receives
 * its standard output. The constructor polls that file for up to 30 seconds; if no port appears it
 * stays 0, which callers can check through Ready. Errors and received mail are likewise read from
 * files in the temporary folder.
 */
#include "tests/support/SmtpServer.hpp"

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/support/Command.hpp"

namespace Testing {

namespace {

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

const char* ModeName(SmtpServer::Mode mode) {
    switch (mode) {
        case SmtpServer::Mode::StartTls:
            return "starttls";
        case SmtpServer::Mode::Plain:
            return "plain";
        case SmtpServer::Mode::Refuse:
            return "refuse";
    }
    return "starttls";
}

}  // namespace

SmtpServer::SmtpServer(Mode mode, const std::string& user, const std::string& password) {
    // Debian's interpreter, which has the packaged server, whatever else is first on the path.
    const std::string command =
        "exec /usr/bin/python3 " + ShellQuoted(SourceDir() / "tests/support/smtp_server.py") + " " +
        ShellQuoted(Folder()) + " " + ModeName(mode) + " " + ShellQuoted(user) + " " +
        ShellQuoted(password) + " > " + ShellQuoted(m_Dir / "out.txt") + " 2> " +
        ShellQuoted(m_Dir / "err.txt");
    m_Input = popen(command.c_str(), "w");
    if (m_Input == nullptr) {
        return;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        const std::string out = ReadAll(m_Dir / "out.txt");
        // The final newline shows that the line is complete; without it, port 2525 could be read
        // as 25 while still being written.
        if (out.starts_with("port ") && out.ends_with("\n")) {
            m_Port = std::stoi(out.substr(5));
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

SmtpServer::~SmtpServer() {
    if (m_Input != nullptr) {
        // pclose also waits for the process to end, so it is gone before m_Dir is removed.
        pclose(m_Input);  // its standard input closes, and it stops
    }
}

std::string SmtpServer::Problem() const {
    return ReadAll(m_Dir / "err.txt");
}

int SmtpServer::Received() const {
    int count = 0;
    // The first missing number ends the count, so mail-1 and mail-2 without mail-3 give 2.
    while (std::filesystem::exists(Mail(count + 1))) {
        ++count;
    }
    return count;
}

}  // namespace Testing
