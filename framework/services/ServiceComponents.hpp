#pragma once

namespace QuorvelFramework::Runtime {

// Make the framework's service components (the settings store, audio, localization, toasts,
// dialogs, tab bars) available to content.
void RegisterServiceComponents();

}  // namespace QuorvelFramework::Runtime
