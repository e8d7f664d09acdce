#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

namespace QuorvelFramework::Runtime {

// C++ cannot list an enumeration's declarations, so an enumeration that needs it
// specialises this trait next to its declaration:
//
//     template <>
//     struct EnumTraits<Weather> {
//         static constexpr std::array Values{Weather::Sunny, Weather::Rain};
//         static constexpr std::array<std::string_view, 2> Names{"Sunny", "Rain"};  // optional
//         static constexpr std::array<std::string_view, 2> Labels{"晴", ""};        // optional
//     };
//
// `Values` lists the declared values (random picks draw from it); `Names` gives the names that
// formatting writes; `Labels` gives the display labels, "" where a value has none.
template <typename T>
struct EnumTraits;

template <typename T>
concept ListedEnum = std::is_enum_v<T> && requires {
    EnumTraits<T>::Values.size();
};

template <typename T>
concept NamedEnum = ListedEnum<T> && requires {
    EnumTraits<T>::Names.size();
} &&(EnumTraits<T>::Names.size() == EnumTraits<T>::Values.size());

template <typename T>
concept LabelledEnum = ListedEnum<T> && requires {
    EnumTraits<T>::Labels.size();
} &&(EnumTraits<T>::Labels.size() == EnumTraits<T>::Values.size());

// The position of a value in its enumeration's list, or none for a value not listed.
template <ListedEnum T>
constexpr std::optional<std::size_t> EnumIndex(T value) {
    for (std::size_t i = 0; i < EnumTraits<T>::Values.size(); ++i) {
        if (EnumTraits<T>::Values[i] == value) {
            return i;
        }
    }
    return std::nullopt;
}

// The declared name of a value, or none for a value not listed.
template <NamedEnum T>
constexpr std::optional<std::string_view> EnumName(T value) {
    if (auto index = EnumIndex(value)) {
        return EnumTraits<T>::Names[*index];
    }
    return std::nullopt;
}

}  // namespace QuorvelFramework::Runtime
