#pragma once

namespace QuorvelFramework::Runtime {

// Make the pool component nameable by content ("ObjectPoolComponent"). Call once at start-up.
void RegisterPoolComponents();

}  // namespace QuorvelFramework::Runtime
