#pragma once

#include "engine/scene/Component.hpp"

namespace QuorvelFramework::Runtime {

// A component with no fields and no behaviour: a host on which tasks run under a key
// (Utility::Scheduler keeps one per key).
class Empty final : public Engine::Component {};

}  // namespace QuorvelFramework::Runtime
