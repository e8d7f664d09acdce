/*
 * Registers in OnCreate, because typeid inside this base's constructor would name the base.
 */
#include "framework/core/QuorvelFrameworkComponent.hpp"

#include "framework/core/Game.hpp"

namespace QuorvelFramework::Runtime {

void QuorvelFrameworkComponent::OnCreate() {
    Game::RegisterComponent(this);
}

}  // namespace QuorvelFramework::Runtime
