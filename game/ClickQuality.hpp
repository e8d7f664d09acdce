#pragma once

#include <cstdint>
#include <string_view>

namespace Skarden {

// The grade of a tap by how late inside its window it came; Fail outside the window.
enum class ClickQuality : int32_t { Good = 0, Great, Perfect, Fail };

constexpr std::string_view ClickQualityName(ClickQuality quality) {
    switch (quality) {
        case ClickQuality::Good:
            return "Good";
        case ClickQuality::Great:
            return "Great";
        case ClickQuality::Perfect:
            return "Perfect";
        case ClickQuality::Fail:
            return "Fail";
    }
    return "Unknown";
}

}  // namespace Skarden
