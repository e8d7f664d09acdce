/*
 * Evaluates a gradient from two independent key lists and reads one from JSON. The constructor
 * sorts both lists by time, and EvaluateKeys relies on that order to find the neighbours of a
 * point. Read checks the entry names, collects the keys through ReadKeys and ReadTime, and passes
 * them to the same constructor, so content may list keys in any order.
 */
#include "engine/particles/Gradient.hpp"

#include <algorithm>

namespace Engine {

namespace {

// The value of sorted keys at t: held before the first and after the last, linear between.
template <class Key, class Value, class Get>
Value EvaluateKeys(const std::vector<Key>& keys, float t, Value fallback, Get get) {
    if (keys.empty()) {
        return fallback;
    }
    if (t <= keys.front().time) {
        return get(keys.front());
    }
    for (std::size_t i = 1; i < keys.size(); ++i) {
        // The first key at or after t ends the segment, and the one before it lies strictly
        // earlier. With keys at 0.2 and 0.6 and t = 0.3, span is 0.4 and f is 0.25, a quarter of
        // the way from a to b.
        if (t <= keys[i].time) {
            const Key& a = keys[i - 1];
            const Key& b = keys[i];
            float span = b.time - a.time;
            float f = span > 0.0f ? (t - a.time) / span : 1.0f;
            return get(a) + (get(b) - get(a)) * f;
        }
    }
    return get(keys.back());
}

bool ReadTime(const nlohmann::json& key, float& time, std::string& error) {
    auto it = key.find("time");
    if (it == key.end()) {
        error = "missing \"time\"";
        return false;
    }
    if (!FieldDetail::ExpectNumber(*it, error)) {
        error = "\"time\": " + error;
        return false;
    }
    time = it->get<float>();
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // rejected too.
    if (!(time >= 0.0f && time <= 1.0f)) {
        error = "\"time\" must be between 0 and 1";
        return false;
    }
    return true;
}

// Reads one key list; `readValue` reads the key's own value.
template <class Key, class ReadValue>
bool ReadKeys(const nlohmann::json& value, const char* name, std::vector<Key>& keys,
              std::string& error, ReadValue readValue) {
    // A list left out is no error: keys stays empty, and Evaluate then uses its fallback.
    auto list = value.find(name);
    if (list == value.end()) {
        return true;
    }
    if (!list->is_array()) {
        error = std::string("\"") + name + "\": expected a list of keys";
        return false;
    }
    for (std::size_t i = 0; i < list->size(); ++i) {
        const nlohmann::json& entry = (*list)[i];
        Key key;
        if (!entry.is_object()) {
            // Whichever check fails first leaves its reason in error, and the code after the
            // branches puts the list and the zero-based index in front, as in "colorKeys" key 2:
            // missing "time" for the third entry.
            error = "expected an object";
        } else if (ReadTime(entry, key.time, error) && readValue(entry, key, error)) {
            keys.push_back(key);
            continue;
        }
        error = std::string("\"") + name + "\" key " + std::to_string(i) + ": " + error;
        return false;
    }
    return true;
}

}  // namespace

// Stable sorting keeps keys of equal time in the order given, which makes a hard step possible:
// alpha 1 and then 0, both at 0.5, gives 1 at t = 0.5 and blends onward from 0 just after it.
// Times are not checked here; the 0 to 1 range is enforced by ReadTime for content only.
Gradient::Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys)
    : m_ColorKeys(std::move(colorKeys)), m_AlphaKeys(std::move(alphaKeys)) {
    auto byTime = [](const auto& a, const auto& b) { return a.time < b.time; };
    std::stable_sort(m_ColorKeys.begin(), m_ColorKeys.end(), byTime);
    std::stable_sort(m_AlphaKeys.begin(), m_AlphaKeys.end(), byTime);
}

glm::vec4 Gradient::Evaluate(float t) const {
    t = std::clamp(t, 0.0f, 1.0f);
    glm::vec3 color = EvaluateKeys(m_ColorKeys, t, glm::vec3(1.0f),
                                   [](const GradientColorKey& key) { return key.color; });
    float alpha =
        EvaluateKeys(m_AlphaKeys, t, 1.0f, [](const GradientAlphaKey& key) { return key.alpha; });
    return {color, alpha};
}

bool FieldCodec<Gradient>::Read(const nlohmann::json& value, Gradient& out, const FieldContext&,
                                std::string& error) {
    if (!value.is_object()) {
        error = "expected a gradient {\"colorKeys\": [...], \"alphaKeys\": [...]}";
        return false;
    }
    // Unknown names are refused because a misspelt list would otherwise count as left out and
    // quietly give plain white or full opacity.
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (it.key() != "colorKeys" && it.key() != "alphaKeys") {
            error = "unknown gradient entry '" + it.key() + "'";
            return false;
        }
    }
    std::vector<GradientColorKey> colors;
    std::vector<GradientAlphaKey> alphas;
    // The alpha list is read only if the colour list succeeded, so the first error is the one
    // reported.
    bool ok = ReadKeys(value, "colorKeys", colors, error,
                       [](const nlohmann::json& entry, GradientColorKey& key, std::string& e) {
                           auto it = entry.find("color");
                           if (it == entry.end()) {
                               e = "missing \"color\"";
                               return false;
                           }
                           // The three floats go straight into the vector, whose components lie
                           // next to each other in memory.
                           return FieldDetail::ReadFloats(*it, &key.color[0], 3, e);
                       }) &&
              ReadKeys(value, "alphaKeys", alphas, error,
                       [](const nlohmann::json& entry, GradientAlphaKey& key, std::string& e) {
                           auto it = entry.find("alpha");
                           if (it == entry.end()) {
                               e = "missing \"alpha\"";
                               return false;
                           }
                           if (!FieldDetail::ExpectNumber(*it, e)) {
                               return false;
                           }
                           key.alpha = it->get<float>();
                           return true;
                       });
    if (!ok) {
        return false;
    }
    // Reached only when both lists were read, so a failed read leaves out as it was.
    out = Gradient(std::move(colors), std::move(alphas));
    return true;
}

}  // namespace Engine
