#pragma once

namespace Skarden {

// Make the car model's components nameable by content ("Car", "Wheel", "CarAudio"). Call once
// at start-up, before any car template is loaded.
void RegisterCarBodyComponents();

}  // namespace Skarden
