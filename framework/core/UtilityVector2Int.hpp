/*
 * A small value type for integer pairs, with component-wise arithmetic and equality, and
 * conversions to and from glm at the engine's boundary.
 */
#pragma once

#include <cstdint>

#include <glm/vec2.hpp>

namespace QuorvelFramework::Runtime::Utility {

// Two int32 components, x and y.
struct Vector2Int {
    std::int32_t x = 0;
    std::int32_t y = 0;

    // The engine's form of an integer 2-vector.
    glm::ivec2 ToIVec2() const { return {x, y}; }
    static Vector2Int FromIVec2(glm::ivec2 value) { return {value.x, value.y}; }

    friend Vector2Int operator+(Vector2Int p, Vector2Int q) { return {p.x + q.x, p.y + q.y}; }
    friend Vector2Int operator-(Vector2Int p, Vector2Int q) { return {p.x - q.x, p.y - q.y}; }
    // Multiplies component by component and is not a dot product: (2, 3) * (4, 5) gives (8, 15).
    friend Vector2Int operator*(Vector2Int p, Vector2Int q) { return {p.x * q.x, p.y * q.y}; }
    friend Vector2Int operator*(Vector2Int p, std::int32_t k) { return {p.x * k, p.y * k}; }
    friend Vector2Int operator*(std::int32_t k, Vector2Int p) { return p * k; }
    bool operator==(const Vector2Int&) const = default;
};

}  // namespace QuorvelFramework::Runtime::Utility
