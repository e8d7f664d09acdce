#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "framework/core/EnumTraits.hpp"

namespace QuorvelFramework::Runtime {

// Which ad network serves a channel's videos: the maker's own ad library for Vivo, Oppo and
// Mi, the mediation service for MediationAds; Upsdk and Toutiao have no ad support.
enum class AdsPlatform : int32_t {
    Upsdk = 0,
    Toutiao = 1,
    Vivo = 2,
    Oppo = 3,
    Mi = 4,
    MediationAds = 5,
};

template <>
struct EnumTraits<AdsPlatform> {
    using A = AdsPlatform;
    static constexpr std::array Values{A::Upsdk, A::Toutiao, A::Vivo,
                                       A::Oppo,  A::Mi,      A::MediationAds};
    static constexpr std::array<std::string_view, 6> Names{"Upsdk", "Toutiao", "Vivo",
                                                           "Oppo",  "Mi",      "MediationAds"};
};

}  // namespace QuorvelFramework::Runtime
