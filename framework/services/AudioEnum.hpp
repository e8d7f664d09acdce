/*
 * Ties each sound's enum value to its name and clip resource through three parallel tables:
 * Values, Names and AssetPath. The values run from 0 to 18 without a gap, so a value is also its
 * index: Button is 5, Names[5] is "Button" and AssetPath[5] is "Sounds/Button". AudioComponent
 * reads names and paths with one index, and Parse goes from a name's index to Values, so a new
 * sound must be entered at the same place in the enum and all three tables.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "framework/core/EnumTraits.hpp"

namespace QuorvelFramework::Runtime {

// Every sound of the game by name; each one is one clip resource (AudioAsset::AssetPath).
// None means no sound.
enum class AudioEnum : int32_t {
    // AudioComponent loads and plays nothing for None, but None still has an entry in each table,
    // which keeps the indexes aligned.
    None = 0,
    Bgm = 1,
    bomb_04 = 2,
    bonus_01 = 3,
    Boot = 4,
    Button = 5,
    Collect_item_11 = 6,
    Double = 7,
    // These names have underscores where the resource names have spaces, so a path cannot be built
    // by putting "Sounds/" before the name.
    EFX_EXT_Car_Drops_01_A_01 = 8,
    EFX_EXT_Car_Drops_01_B_01 = 9,
    EFX_EXT_Car_Drops_02_A_01 = 10,
    N2O = 11,
    Puzzle_Game_Break_Magic_01 = 12,
    Puzzle_Game_Break_Magic_02 = 13,
    Puzzle_Game_Break_Magic_03 = 14,
    Puzzle_Game_Break_Magic_04 = 15,
    Puzzle_Game_Break_Magic_05 = 16,
    Puzzle_Game_Unlock_01 = 17,
    // A value added after this one takes 19, and the sizes of AssetPath and Names must then grow
    // to 20.
    Switch = 18,
};

// The array size is written out: with too few paths the rest would be empty views and still
// compile, while too many would not compile.
struct AudioAsset {
    // The clip resource of each value, indexed by the value; the car drops keep the spaces of
    // their file names.
    static constexpr std::array<std::string_view, 19> AssetPath{
        "",
        "Sounds/Bgm",
        "Sounds/bomb_04",
        "Sounds/bonus_01",
        "Sounds/Boot",
        "Sounds/Button",
        "Sounds/Collect_item_11",
        "Sounds/Double",
        "Sounds/EFX EXT Car Drops 01 A_01",
        "Sounds/EFX EXT Car Drops 01 B_01",
        "Sounds/EFX EXT Car Drops 02 A_01",
        "Sounds/N2O",
        "Sounds/Puzzle_Game_Break_Magic_01",
        "Sounds/Puzzle_Game_Break_Magic_02",
        "Sounds/Puzzle_Game_Break_Magic_03",
        "Sounds/Puzzle_Game_Break_Magic_04",
        "Sounds/Puzzle_Game_Break_Magic_05",
        "Sounds/Puzzle_Game_Unlock_01",
        "Sounds/Switch",
    };

    // The value of exactly this name ("Boot"), or none.
    static std::optional<AudioEnum> Parse(std::string_view name);
};

}  // namespace QuorvelFramework::Runtime

// Kept beside the enum, so code that sees AudioEnum also has its traits.
template <>
struct QuorvelFramework::Runtime::EnumTraits<QuorvelFramework::Runtime::AudioEnum> {
    using T = QuorvelFramework::Runtime::AudioEnum;
    // The size follows from the list. A forgotten value would shorten this array while Names stays
    // at 19, and Parse would then read past the end for the last name.
    static constexpr std::array Values{T::None,
                                       T::Bgm,
                                       T::bomb_04,
                                       T::bonus_01,
                                       T::Boot,
                                       T::Button,
                                       T::Collect_item_11,
                                       T::Double,
                                       T::EFX_EXT_Car_Drops_01_A_01,
                                       T::EFX_EXT_Car_Drops_01_B_01,
                                       T::EFX_EXT_Car_Drops_02_A_01,
                                       T::N2O,
                                       T::Puzzle_Game_Break_Magic_01,
                                       T::Puzzle_Game_Break_Magic_02,
                                       T::Puzzle_Game_Break_Magic_03,
                                       T::Puzzle_Game_Break_Magic_04,
                                       T::Puzzle_Game_Break_Magic_05,
                                       T::Puzzle_Game_Unlock_01,
                                       T::Switch};
    // These are the exact texts that Parse accepts and the keys of AudioComponent's clip cache, so
    // renaming one breaks content that spells the old name, such as a ClickHandler's Audio.
    static constexpr std::array<std::string_view, 19> Names{"None",
                                                            "Bgm",
                                                            "bomb_04",
                                                            "bonus_01",
                                                            "Boot",
                                                            "Button",
                                                            "Collect_item_11",
                                                            "Double",
                                                            "EFX_EXT_Car_Drops_01_A_01",
                                                            "EFX_EXT_Car_Drops_01_B_01",
                                                            "EFX_EXT_Car_Drops_02_A_01",
                                                            "N2O",
                                                            "Puzzle_Game_Break_Magic_01",
                                                            "Puzzle_Game_Break_Magic_02",
                                                            "Puzzle_Game_Break_Magic_03",
                                                            "Puzzle_Game_Break_Magic_04",
                                                            "Puzzle_Game_Break_Magic_05",
                                                            "Puzzle_Game_Unlock_01",
                                                            "Switch"};
};
