#pragma once

#include <string_view>

namespace QuorvelFramework::Runtime {

// Base of a part's stand-in: what the hub's slot of a part holds until the part's component is
// built. A stand-in does nothing but say once that its part was asked for and is missing. The
// memory of having said so belongs to the instance, and the hub clears it whenever it fills its
// slots, so every scene (every test) hears it again.
class StandIn {
  public:
    explicit constexpr StandIn(std::string_view part) : m_Part(part) {}

    std::string_view Part() const { return m_Part; }
    bool Told() const { return m_Told; }
    void Forget() { m_Told = false; }

  protected:
    // The first call logs one line naming the part and the call; later calls do nothing.
    void Tell(std::string_view call);

  private:
    std::string_view m_Part;
    bool m_Told = false;
};

}  // namespace QuorvelFramework::Runtime
