#pragma once

namespace Engine {

// Routes all of Bullet's memory through the engine's block pool, once per process: the broad
// phase makes and drops tree nodes as bodies move and its pair cache grows and shrinks, and
// with kept blocks a steady step allocates nothing. Must run before Bullet allocates anything
// (every block Bullet frees must have come from here); a physics server calls it first.
void UsePooledBulletMemory();

}  // namespace Engine
