#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <glm/vec2.hpp>

#include "framework/core/EnumTraits.hpp"
#include "framework/core/UtilityDateTime.hpp"

namespace QuorvelFramework::Runtime {

// Small operations on plain values that game code calls as helpers.
class Extension {
  public:
    // A float in [x, y] (Utility::Random::GetRandom on floats).
    static float Random(glm::vec2 range);
    // An int32 in [x, y]: both bounds included.
    static std::int32_t Random(glm::ivec2 range);
    // x + (int32)(random / 100 × (y − x)): a percentage pick.
    static std::int32_t Random(glm::ivec2 range, float random);
    // x + (y − x) × random / 100.
    static float Random(glm::vec2 range, float random);

    // x ≤ value ≤ y.
    static bool IsInRange(glm::ivec2 range, std::int32_t value);
    static bool IsInRange(glm::vec2 range, float value);

    // A uniformly chosen element. Throws std::out_of_range for an empty list.
    template <typename T>
    static const T& GetRandom(std::span<const T> list) {
        return list[RandomIndex(list.size())];
    }
    template <typename T>
    static const T& GetRandom(const std::vector<T>& list) {
        return GetRandom(std::span<const T>(list));
    }
    // The element at randomValue modulo the count. Throws std::out_of_range for an empty list
    // or a negative randomValue.
    template <typename T>
    static const T& GetRandom(std::span<const T> list, std::int32_t randomValue) {
        return list[ModuloIndex(list.size(), randomValue)];
    }
    template <typename T>
    static const T& GetRandom(const std::vector<T>& list, std::int32_t randomValue) {
        return GetRandom(std::span<const T>(list), randomValue);
    }

    // Whether d2 lies on an earlier calendar day than d1: an earlier year, or the same year
    // and an earlier day of the year (any earlier day, not only the one before).
    static bool IsYesterday(Utility::LocalDateTime d1, Utility::LocalDateTime d2);

    // Add value to the count under key, creating the entry when absent.
    template <typename Map>
    requires std::is_same_v<typename Map::mapped_type, std::int32_t> ||
        std::is_same_v<typename Map::mapped_type, std::int64_t>
    static void Append(Map& dictionary, const typename Map::key_type& key,
                       typename Map::mapped_type value) {
        dictionary[key] += value;
    }

    // The value under key, or none.
    template <typename Map>
    static std::optional<typename Map::mapped_type> Get(const Map& dictionary,
                                                        const typename Map::key_type& key) {
        auto found = dictionary.find(key);
        if (found == dictionary.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    // The elements that are of type Derived, in order; the others are skipped.
    template <typename Derived, typename Base>
    requires std::is_base_of_v<Base, Derived> && std::is_polymorphic_v<Base>
    static std::vector<Derived*> TakeWhileType(std::span<Base* const> source) {
        std::vector<Derived*> found;
        for (Base* element : source) {
            if (auto* derived = dynamic_cast<Derived*>(element)) {
                found.push_back(derived);
            }
        }
        return found;
    }
    template <typename Derived, typename Base>
    static std::vector<Derived*> TakeWhileType(const std::vector<Base*>& source) {
        return TakeWhileType<Derived, Base>(std::span<Base* const>(source));
    }

    // The display label declared for an enumeration value, or none.
    template <LabelledEnum T>
    static std::optional<std::string_view> GetEnumLabel(T value) {
        auto index = EnumIndex(value);
        if (!index || EnumTraits<T>::Labels[*index].empty()) {
            return std::nullopt;
        }
        return EnumTraits<T>::Labels[*index];
    }

  private:
    static std::size_t RandomIndex(std::size_t count);
    static std::size_t ModuloIndex(std::size_t count, std::int32_t randomValue);
};

}  // namespace QuorvelFramework::Runtime
