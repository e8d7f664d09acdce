#pragma once

namespace QuorvelFramework::Runtime {

// Make the camera shake nameable by content ("CameraShake"). Call once at start-up.
void RegisterCameraComponents();

}  // namespace QuorvelFramework::Runtime
