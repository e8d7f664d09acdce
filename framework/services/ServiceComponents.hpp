#pragma once

namespace QuorvelFramework::Runtime {

// Make the framework's service components (the settings store, audio, localization, toasts,
// dialogs, tab bars, the debug component and its console) available to content.
void RegisterServiceComponents();

}  // namespace QuorvelFramework::Runtime
