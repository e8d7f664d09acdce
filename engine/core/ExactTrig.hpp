#pragma once

namespace Engine {

// Sine and cosine from +, -, * and / alone, worked out in double and rounded once: the same bits
// in every build. The C libraries' sinf differ in the last bit for some arguments (glibc
// picks one of two by the processor), which is enough for a spinning body to fly apart; physics
// that must replay alike everywhere turns bodies with these.
float ExactSin(float x);
float ExactCos(float x);

}  // namespace Engine
