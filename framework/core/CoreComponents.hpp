#pragma once

namespace QuorvelFramework::Runtime {

// Make the core framework components that content places (the dispatcher) available to it.
void RegisterCoreComponents();

}  // namespace QuorvelFramework::Runtime
