#pragma once

namespace QuorvelFramework::Runtime {

// Make the framework's network components (the server client) available to content.
void RegisterNetworkComponents();

}  // namespace QuorvelFramework::Runtime
