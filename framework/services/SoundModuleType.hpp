#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "framework/core/EnumTraits.hpp"

namespace QuorvelFramework::Runtime {

// The audio channels, each with its own volume: the one music voice, game sounds and
// interface sounds.
enum class SoundModuleType : int32_t { Music = 0, Sound = 1, UISound = 2 };

}  // namespace QuorvelFramework::Runtime

template <>
struct QuorvelFramework::Runtime::EnumTraits<QuorvelFramework::Runtime::SoundModuleType> {
    using T = QuorvelFramework::Runtime::SoundModuleType;
    static constexpr std::array Values{T::Music, T::Sound, T::UISound};
    static constexpr std::array<std::string_view, 3> Names{"Music", "Sound", "UISound"};
};
