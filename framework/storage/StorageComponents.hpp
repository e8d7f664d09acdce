#pragma once

namespace QuorvelFramework::Runtime {

// Make the storage components that content places (the save component) available to it.
void RegisterStorageComponents();

}  // namespace QuorvelFramework::Runtime
