/*
 * Checks JSON values and turns them into floats or scene objects for the field codecs. A value of
 * the wrong shape gives false or null with an error text, to which callers add the field's name.
 */
#include "engine/assets/FieldCodec.hpp"

#include <cmath>

namespace Engine {

namespace FieldDetail {

bool ExpectNumber(const nlohmann::json& value, std::string& error) {
    if (!value.is_number()) {
        error = "expected a number";
        return false;
    }
    // JSON text cannot spell infinity or NaN, but a json value built in code can hold one.
    if (value.is_number_float() && !std::isfinite(value.get<double>())) {
        error = "expected a finite number";
        return false;
    }
    return true;
}

// The length must match exactly: for a count of 3, a list of two or four is refused before out is
// touched.
bool ReadFloats(const nlohmann::json& value, float* out, std::size_t count, std::string& error) {
    if (!value.is_array() || value.size() != count) {
        error = "expected a list of " + std::to_string(count) + " numbers";
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!ExpectNumber(value[i], error)) {
            return false;
        }
        out[i] = value[i].get<float>();
    }
    return true;
}

}  // namespace FieldDetail

SceneObject* FieldContext::ResolveObject(const nlohmann::json& value, std::string& error) const {
    // The order matters: operator[] on a const json needs the key to exist, so contains() runs
    // first.
    if (!value.is_object() || !value.contains("ref") || !value["ref"].is_string()) {
        error = "expected a reference {\"ref\": \"path/from/root\"}";
        return nullptr;
    }
    std::string path = value["ref"].get<std::string>();
    if (root == nullptr) {
        error = "reference '" + path + "' has nothing to resolve against";
        return nullptr;
    }
    if (path.empty() || path == ".") {
        return root;
    }
    SceneObject* found = root->Find(path);
    if (found == nullptr) {
        error = "reference '" + path + "' points to no object under '" + root->Name() + "'";
    }
    return found;
}

}  // namespace Engine
