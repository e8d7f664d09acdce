/*
 * Registers component types with the engine in one pass: first the engine's own groups, then the
 * framework's, and last three types of the game. The three game types go straight into the global
 * type registry, each under a text name, while the groups are left to their libraries' own
 * functions.
 */
#include "game/GameComponents.hpp"

#include "engine/animation/AnimationComponents.hpp"
#include "engine/assets/ComponentTypes.hpp"
#include "engine/audio/AudioComponents.hpp"
#include "engine/debug/DebugComponents.hpp"
#include "engine/particles/ParticleComponents.hpp"
#include "framework/ads/AdsComponents.hpp"
#include "framework/camera/CameraComponents.hpp"
#include "framework/core/CoreComponents.hpp"
#include "framework/network/NetworkComponents.hpp"
#include "framework/pool/PoolComponents.hpp"
#include "framework/services/ServiceComponents.hpp"
#include "framework/storage/StorageComponents.hpp"
#include "game/ChannelComponent.hpp"
#include "game/Game.hpp"
#include "game/SplashComponent.hpp"

namespace Skarden {

void RegisterGameComponents() {
    Engine::RegisterDebugComponents();
    Engine::RegisterAnimationComponents();
    Engine::RegisterAudioComponents();
    Engine::RegisterParticleComponents();
    QuorvelFramework::Runtime::RegisterCoreComponents();
    QuorvelFramework::Runtime::RegisterServiceComponents();
    QuorvelFramework::Runtime::RegisterStorageComponents();
    QuorvelFramework::Runtime::RegisterNetworkComponents();
    QuorvelFramework::Runtime::RegisterPoolComponents();
    QuorvelFramework::Runtime::RegisterCameraComponents();
    QuorvelFramework::Runtime::RegisterAdsComponents();
    Engine::ComponentTypes& types = Engine::ComponentTypes::Global();
    // Inside this namespace the unqualified name means the hub, Skarden::Game, and not the
    // framework's class of the same name. The quoted names are the ones content uses, so changing
    // one cuts off content that still has the old name.
    types.Register<Game>("Game");
    types.Register<SplashComponent>("SplashComponent");
    types.Register<ChannelComponent>("ChannelComponent");
}

}  // namespace Skarden
