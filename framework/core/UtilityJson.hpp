#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "framework/core/Log.hpp"
#include "framework/core/UtilityText.hpp"

namespace QuorvelFramework::Runtime::Utility {

// JSON of an object's serializable fields. A type takes part by declaring its fields to the
// JSON library next to its definition, by their field names:
//     NLOHMANN_DEFINE_TYPE_INTRUSIVE(PlayerInfo, Id, Name, Distance)
class Json {
  public:
    // The object as one compact JSON object.
    template <typename T>
    static std::string ToJson(const T& obj) {
        return nlohmann::json(obj).dump();
    }

    // The object read back; none, after logging an error naming the type and the fault, when
    // the text is not JSON or does not have the type's shape.
    template <typename T>
    static std::optional<T> ToObject(std::string_view json) {
        try {
            return nlohmann::json::parse(json).get<T>();
        } catch (const nlohmann::json::exception& error) {
            QuorvelFramework::Log::Error("Json.ToObject<{0}>: {1}", Text::GetFullName<T>(),
                                         error.what());
            return std::nullopt;
        }
    }
};

}  // namespace QuorvelFramework::Runtime::Utility
