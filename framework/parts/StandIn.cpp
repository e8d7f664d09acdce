#include "framework/parts/StandIn.hpp"

#include "framework/core/Log.hpp"

namespace QuorvelFramework::Runtime {

void StandIn::Tell(std::string_view call) {
    if (m_Told) {
        return;
    }
    m_Told = true;
    Log::Info("{0} is not built yet: {0}.{1} and every later call to it do nothing.", m_Part, call);
}

}  // namespace QuorvelFramework::Runtime
