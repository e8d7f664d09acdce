/*
 * Blends colours channel by channel and converts between RGB and HSV. Both conversions divide the
 * hue circle into six sectors, with hue 0 to 1 covering sectors 0 to 6.
 */
#include "framework/core/UtilityColor.hpp"

#include <algorithm>
#include <cmath>

namespace QuorvelFramework::Runtime::Utility {

Color Color::Lerp(Color from, Color to, float t) {
    return LerpUnclamped(from, to, std::clamp(t, 0.0f, 1.0f));
}

Color Color::LerpUnclamped(Color from, Color to, float t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
            from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t};
}

Color::Hsv Color::RGBToHSV(Color color) {
    float max = std::max({color.r, color.g, color.b});
    float min = std::min({color.r, color.g, color.b});
    float delta = max - min;
    Hsv hsv{0.0f, 0.0f, max};
    // A grey has no hue, and returning here also avoids dividing by zero below.
    if (delta <= 0.0f) {
        return hsv;
    }
    hsv.s = max > 0.0f ? delta / max : 0.0f;
    float sector = 0.0f;
    if (max == color.r) {
        sector = (color.g - color.b) / delta;
    } else if (max == color.g) {
        sector = 2.0f + (color.b - color.r) / delta;
    } else {
        sector = 4.0f + (color.r - color.g) / delta;
    }
    float h = sector / 6.0f;
    // Reds leaning to blue give a negative sector: (1, 0, 0.5) gives -0.5, so h is about -0.083
    // and wraps to 0.917.
    hsv.h = h < 0.0f ? h + 1.0f : h;
    return hsv;
}

Color Color::HSVToRGB(float h, float s, float v, bool hdr) {
    s = std::clamp(s, 0.0f, 1.0f);
    // Subtracting the floor wraps negative hues too: -0.25 becomes 0.75, which is sector 4 with f
    // = 0.5.
    float hue = h - std::floor(h);
    float scaled = hue * 6.0f;
    float sector = std::floor(scaled);
    float f = scaled - sector;
    float p = v * (1.0f - s);
    float q = v * (1.0f - s * f);
    float t = v * (1.0f - s * (1.0f - f));
    Color color{0.0f, 0.0f, 0.0f, 1.0f};
    // A tiny negative hue can round up to exactly 1 and give sector 6; the remainder brings it
    // back to red.
    switch (static_cast<int>(sector) % 6) {
        case 0:
            color = {v, t, p, 1.0f};
            break;
        case 1:
            color = {q, v, p, 1.0f};
            break;
        case 2:
            color = {p, v, t, 1.0f};
            break;
        case 3:
            color = {p, q, v, 1.0f};
            break;
        case 4:
            color = {t, p, v, 1.0f};
            break;
        default:
            color = {v, p, q, 1.0f};
            break;
    }
    if (!hdr) {
        color.r = std::clamp(color.r, 0.0f, 1.0f);
        color.g = std::clamp(color.g, 0.0f, 1.0f);
        color.b = std::clamp(color.b, 0.0f, 1.0f);
    }
    return color;
}

}  // namespace QuorvelFramework::Runtime::Utility
