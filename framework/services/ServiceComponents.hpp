#pragma once

namespace QuorvelFramework::Runtime {

// Make the framework's service components (the settings store, audio) available to content.
void RegisterServiceComponents();

}  // namespace QuorvelFramework::Runtime
