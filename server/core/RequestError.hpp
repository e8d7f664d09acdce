#pragma once

#include <stdexcept>
#include <string>

namespace SkardenServer {

// A request the server refuses: the HTTP status (4xx) and a short reason for the client and the
// log. Thrown by request handling before anything is stored.
class RequestError : public std::runtime_error {
  public:
    RequestError(int status, const std::string& reason)
        : std::runtime_error(reason), m_Status(status) {}
    int Status() const { return m_Status; }

  private:
    int m_Status;
};

}  // namespace SkardenServer
