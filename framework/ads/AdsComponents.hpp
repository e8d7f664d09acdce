#pragma once

namespace QuorvelFramework::Runtime {

// Registers the ads' component types with the content loader.
void RegisterAdsComponents();

}  // namespace QuorvelFramework::Runtime
