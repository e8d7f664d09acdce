/*
 * Gives each landscape a fixed number and supplies matching tables of values and names for generic
 * enum code. Entry i of one table belongs to entry i of the other, so a new landscape goes into
 * both at the same position.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "framework/core/EnumTraits.hpp"

namespace Skarden {

// The landscapes the road runs through; each has its own set of chunk templates.
enum class ChunkType : int32_t {
    City = 0,
    Desert1 = 1,
    Forest = 2,
    Town = 3,
    Western = 4,
    FireLand = 5,
    SnowMountain = 6,
    Desert2 = 7,
    Iceberg = 8,
    SciFiCity = 9,
};

}  // namespace Skarden

template <>
struct QuorvelFramework::Runtime::EnumTraits<Skarden::ChunkType> {
    using T = Skarden::ChunkType;
    static constexpr std::array Values{T::City,    T::Desert1,  T::Forest,       T::Town,
                                       T::Western, T::FireLand, T::SnowMountain, T::Desert2,
                                       T::Iceberg, T::SciFiCity};
    // The size is written out here, while Values deduces its own.
    static constexpr std::array<std::string_view, 10> Names{
        "City",     "Desert1",      "Forest",  "Town",    "Western",
        "FireLand", "SnowMountain", "Desert2", "Iceberg", "SciFiCity"};
};
