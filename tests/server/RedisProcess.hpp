#pragma once

#include <string>

#include "tests/support/TempDir.hpp"

namespace Testing {

// A private redis-server on a free loopback port, with no persistence, in its own folder;
// shut down (without saving) on destruction.
class RedisProcess {
  public:
    // Throws std::runtime_error with a clear message when redis-server is missing or does not
    // come up.
    RedisProcess();
    ~RedisProcess();
    RedisProcess(const RedisProcess&) = delete;
    RedisProcess& operator=(const RedisProcess&) = delete;

    int Port() const { return m_Port; }
    // "redis://127.0.0.1:PORT"
    std::string Address() const;

  private:
    TempDir m_Folder;
    int m_Port = 0;
};

// A loopback TCP port that was free a moment ago.
int FreePort();

}  // namespace Testing
