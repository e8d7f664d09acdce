#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "framework/core/EnumTraits.hpp"

namespace Skarden {

// The distribution channel a build is made for; its numbers are written in the build
// configuration.
enum class MarketPlatform : int32_t {
    None = 0,
    IOS = 1,
    AndroidDomestic = 2,
    Vivo = 3,
    Oppo = 4,
    AndroidForeign = 5,
    Mi = 6,
};

}  // namespace Skarden

template <>
struct QuorvelFramework::Runtime::EnumTraits<Skarden::MarketPlatform> {
    using M = Skarden::MarketPlatform;
    static constexpr std::array Values{
        M::None, M::IOS, M::AndroidDomestic, M::Vivo, M::Oppo, M::AndroidForeign, M::Mi};
    static constexpr std::array<std::string_view, 7> Names{
        "None", "IOS", "AndroidDomestic", "Vivo", "Oppo", "AndroidForeign", "Mi"};
};
