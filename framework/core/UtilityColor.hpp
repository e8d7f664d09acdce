#pragma once

#include <glm/vec4.hpp>

namespace QuorvelFramework::Runtime::Utility {

// A colour of four floats, red, green, blue and alpha, nominally in [0, 1].
struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    static constexpr Color Red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color Green() { return {0.0f, 1.0f, 0.0f, 1.0f}; }
    static constexpr Color Blue() { return {0.0f, 0.0f, 1.0f, 1.0f}; }
    static constexpr Color White() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color Black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color Yellow() { return {1.0f, 1.0f, 0.0f, 1.0f}; }
    static constexpr Color Cyan() { return {0.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color Magenta() { return {1.0f, 0.0f, 1.0f, 1.0f}; }
    static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1.0f}; }
    static constexpr Color Clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }

    // Interpolate from `from` (t = 0) to `to` (t = 1); Lerp clamps t to [0, 1] first.
    static Color Lerp(Color from, Color to, float t);
    static Color LerpUnclamped(Color from, Color to, float t);

    // Hue, saturation and value of an RGB colour, each in [0, 1] (hue 0 is red).
    struct Hsv {
        float h = 0.0f;
        float s = 0.0f;
        float v = 0.0f;
    };
    static Hsv RGBToHSV(Color color);
    // The opaque colour of an HSV triple; the hue wraps around, saturation is clamped to
    // [0, 1], and value above 1 gives channels above 1 only when `hdr` is true.
    static Color HSVToRGB(float h, float s, float v, bool hdr = true);

    // The engine's form of a colour (r, g, b, a).
    glm::vec4 ToVec4() const { return {r, g, b, a}; }
    static Color FromVec4(glm::vec4 value) { return {value.r, value.g, value.b, value.a}; }

    friend Color operator+(Color x, Color y) {
        return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
    }
    friend Color operator-(Color x, Color y) {
        return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
    }
    friend Color operator*(Color x, Color y) {
        return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
    }
    friend Color operator*(Color x, float k) { return {x.r * k, x.g * k, x.b * k, x.a * k}; }
    friend Color operator*(float k, Color x) { return x * k; }
    friend Color operator/(Color x, float k) { return {x.r / k, x.g / k, x.b / k, x.a / k}; }
    bool operator==(const Color&) const = default;
};

}  // namespace QuorvelFramework::Runtime::Utility
