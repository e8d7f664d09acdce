/*
 * Ties the type name "AdsComponent", as content files write it, to the class the loader creates.
 */
#include "framework/ads/AdsComponents.hpp"

#include "engine/assets/ComponentTypes.hpp"
#include "framework/ads/AdsComponent.hpp"

namespace QuorvelFramework::Runtime {

void RegisterAdsComponents() {
    Engine::ComponentTypes::Global().Register<AdsComponent>("AdsComponent");
}

}  // namespace QuorvelFramework::Runtime
