#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/TempDir.hpp"

namespace Testing {

// A local SMTP server (tests/support/smtp_server.py over Debian's python3-aiosmtpd) started for
// one test and stopped with it; it logs in `user` with `password` and keeps what it receives in
// a temporary folder.
class SmtpServer {
  public:
    enum class Mode {
        StartTls,  // TLS by STARTTLS with a throwaway certificate, required before login
        Plain,     // offers no TLS
        Refuse     // as StartTls, but refuses every recipient
    };

    SmtpServer(Mode mode, const std::string& user, const std::string& password);
    ~SmtpServer();
    SmtpServer(const SmtpServer&) = delete;
    SmtpServer& operator=(const SmtpServer&) = delete;

    // Whether it started; what it wrote to standard error otherwise.
    bool Ready() const { return m_Port > 0; }
    std::string Problem() const;
    int Port() const { return m_Port; }
    // The certificate it presents (StartTls), to trust instead of the system's.
    std::filesystem::path Certificate() const { return Folder() / "cert.pem"; }
    // Messages received so far, and where message n (from 1) was taken apart: subject.txt,
    // body.txt and files/NAME.
    int Received() const;
    std::filesystem::path Mail(int n) const { return Folder() / ("mail-" + std::to_string(n)); }
    std::filesystem::path Envelope(int n) const {
        return Folder() / ("envelope-" + std::to_string(n) + ".txt");
    }

  private:
    std::filesystem::path Folder() const { return m_Dir / "server"; }

    TempDir m_Dir;
    std::FILE* m_Input = nullptr;
    int m_Port = 0;
};

}  // namespace Testing
