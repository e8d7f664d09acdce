#pragma once

namespace QuorvelFramework::Runtime {

// Make the framework's service components (the settings store) available to content.
void RegisterServiceComponents();

}  // namespace QuorvelFramework::Runtime
