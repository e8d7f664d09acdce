#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/scene/Object.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/scene/Transform.hpp"

namespace Engine {

// What a field reader may look at while a template is being built: the tree so far, to resolve
// references ({"ref": "Body/Wheel"} names an object by its path from the template's root; "" is
// the root itself).
struct FieldContext {
    SceneObject* root = nullptr;
    // Resolve a reference value to an object of the tree, or null with an error text.
    SceneObject* ResolveObject(const nlohmann::json& value, std::string& error) const;
};

// How content values become field values. Specialise FieldCodec<T> for a new field type:
// static bool Read(const nlohmann::json&, T&, const FieldContext&, std::string& error).
template <class T, class Enable = void>
struct FieldCodec;

namespace FieldDetail {
bool ExpectNumber(const nlohmann::json& value, std::string& error);
bool ReadFloats(const nlohmann::json& value, float* out, std::size_t count, std::string& error);
}  // namespace FieldDetail

template <>
struct FieldCodec<bool> {
    static bool Read(const nlohmann::json& value, bool& out, const FieldContext&,
                     std::string& error) {
        if (!value.is_boolean()) {
            error = "expected true or false";
            return false;
        }
        out = value.get<bool>();
        return true;
    }
};

template <>
struct FieldCodec<std::string> {
    static bool Read(const nlohmann::json& value, std::string& out, const FieldContext&,
                     std::string& error) {
        if (!value.is_string()) {
            error = "expected a text";
            return false;
        }
        out = value.get<std::string>();
        return true;
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static bool Read(const nlohmann::json& value, T& out, const FieldContext&, std::string& error) {
        if (!value.is_number_integer()) {
            error = "expected a whole number";
            return false;
        }
        if constexpr (std::is_signed_v<T>) {
            auto wide = value.get<int64_t>();
            if (wide < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
                wide > static_cast<int64_t>(std::numeric_limits<T>::max())) {
                error = "number out of range";
                return false;
            }
            out = static_cast<T>(wide);
        } else {
            if (value.is_number_unsigned()) {
                auto wide = value.get<uint64_t>();
                if (wide > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
                    error = "number out of range";
                    return false;
                }
                out = static_cast<T>(wide);
            } else {
                error = "expected a number of at least 0";
                return false;
            }
        }
        return true;
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static bool Read(const nlohmann::json& value, T& out, const FieldContext&, std::string& error) {
        if (!FieldDetail::ExpectNumber(value, error)) {
            return false;
        }
        out = value.get<T>();
        return true;
    }
};

// Enumerations are written as their numbers.
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static bool Read(const nlohmann::json& value, T& out, const FieldContext& context,
                     std::string& error) {
        std::underlying_type_t<T> raw{};
        if (!FieldCodec<std::underlying_type_t<T>>::Read(value, raw, context, error)) {
            return false;
        }
        out = static_cast<T>(raw);
        return true;
    }
};

template <int N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
    static bool Read(const nlohmann::json& value, glm::vec<N, float, glm::defaultp>& out,
                     const FieldContext&, std::string& error) {
        return FieldDetail::ReadFloats(value, &out[0], N, error);
    }
};

// Rotations are written as Euler degrees [x, y, z].
template <>
struct FieldCodec<glm::quat> {
    static bool Read(const nlohmann::json& value, glm::quat& out, const FieldContext&,
                     std::string& error) {
        glm::vec3 euler;
        if (!FieldDetail::ReadFloats(value, &euler[0], 3, error)) {
            return false;
        }
        out = EulerToQuaternion(euler);
        return true;
    }
};

template <>
struct FieldCodec<Ref<SceneObject>> {
    static bool Read(const nlohmann::json& value, Ref<SceneObject>& out,
                     const FieldContext& context, std::string& error) {
        if (value.is_null()) {
            out = {};
            return true;
        }
        SceneObject* object = context.ResolveObject(value, error);
        out = object;
        return object != nullptr;
    }
};

// A reference to a component: the first component of type T on the object named by "ref", or
// the one counted by "component" (0 the first) when an object carries several:
//   {"ref": "CameraRig", "component": 1}
template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static bool Read(const nlohmann::json& value, Ref<T>& out, const FieldContext& context,
                     std::string& error) {
        if (value.is_null()) {
            out = {};
            return true;
        }
        SceneObject* object = context.ResolveObject(value, error);
        if (object == nullptr) {
            return false;
        }
        std::size_t index = 0;
        if (auto counted = value.find("component"); counted != value.end()) {
            if (!counted->is_number_unsigned()) {
                error = "expected \"component\" to be a count from 0";
                return false;
            }
            index = counted->get<std::size_t>();
        }
        const std::vector<T*> components = object->GetComponents<T>();
        if (index >= components.size()) {
            error = "object '" + object->Path() + "' has no component of the referenced type" +
                    (index > 0 ? " at position " + std::to_string(index) : std::string());
            return false;
        }
        out = components[index];
        return true;
    }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static bool Read(const nlohmann::json& value, std::vector<T>& out, const FieldContext& context,
                     std::string& error) {
        if (!value.is_array()) {
            error = "expected a list";
            return false;
        }
        // A bad item is reported and left out; the good ones are kept, so one broken
        // reference in a list of wheels leaves the other wheels turning.
        std::vector<T> items;
        items.reserve(value.size());
        std::string firstError;
        for (std::size_t i = 0; i < value.size(); ++i) {
            T item{};
            std::string itemError;
            if (FieldCodec<T>::Read(value[i], item, context, itemError)) {
                items.push_back(std::move(item));
            } else if (firstError.empty()) {
                firstError = "item " + std::to_string(i) + ": " + itemError;
            }
        }
        out = std::move(items);
        if (!firstError.empty()) {
            error = firstError;
            return false;
        }
        return true;
    }
};

}  // namespace Engine

namespace Engine {

// The configurable fields of a component or a plain record, by name. Content sets them by
// name; an unknown name or a value of the wrong kind is an error naming the field.
template <class T>
class FieldList {
  public:
    using Reader = bool (*)(const void* member, T& target, const nlohmann::json& value,
                            const FieldContext& context, std::string& error);

    template <class F>
    FieldList& Field(std::string name, F T::*member) {
        m_Fields.push_back(
            {std::move(name), [](const void* pointer, T& target, const nlohmann::json& value,
                                 const FieldContext& context, std::string& error) {
                 auto field = *static_cast<F T::*const*>(pointer);
                 return FieldCodec<F>::Read(value, target.*field, context, error);
             }});
        m_Members.push_back(std::make_shared<F T::*>(member));
        return *this;
    }

    bool Has(std::string_view name) const { return IndexOf(name) >= 0; }

    // Set one field; false with an error text when the name is unknown or the value is wrong.
    bool ReadField(T& target, std::string_view name, const nlohmann::json& value,
                   const FieldContext& context, std::string& error) const {
        int index = IndexOf(name);
        if (index < 0) {
            error = "unknown field '" + std::string(name) + "'";
            return false;
        }
        auto i = static_cast<std::size_t>(index);
        if (!m_Fields[i].read(m_Members[i].get(), target, value, context, error)) {
            error = "field '" + std::string(name) + "': " + error;
            return false;
        }
        return true;
    }

    // Set every field named in a JSON object (keys in `skip` are left alone).
    bool Read(T& target, const nlohmann::json& object, const FieldContext& context,
              std::string& error, std::initializer_list<std::string_view> skip = {}) const {
        if (!object.is_object()) {
            error = "expected an object of fields";
            return false;
        }
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (std::find(skip.begin(), skip.end(), it.key()) != skip.end()) {
                continue;
            }
            if (!ReadField(target, it.key(), it.value(), context, error)) {
                return false;
            }
        }
        return true;
    }

  private:
    struct Entry {
        std::string name;
        Reader read;
    };
    int IndexOf(std::string_view name) const {
        for (std::size_t i = 0; i < m_Fields.size(); ++i) {
            if (m_Fields[i].name == name) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    std::vector<Entry> m_Fields;
    // Member pointers differ in type per field, so each is kept behind a type-erased pointer.
    std::vector<std::shared_ptr<void>> m_Members;
};

// A record type with `static const FieldList<T>& Fields()` can be a field of another record
// or component, written as a JSON object.
template <class T>
concept HasFieldList = requires {
    T::Fields();
};

template <class T>
struct FieldCodec<T, std::enable_if_t<HasFieldList<T> && !std::is_base_of_v<Component, T>>> {
    static bool Read(const nlohmann::json& value, T& out, const FieldContext& context,
                     std::string& error) {
        return T::Fields().Read(out, value, context, error);
    }
};

}  // namespace Engine
