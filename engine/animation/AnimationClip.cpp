/*
 * Builds read-only animation clips from JSON and computes curve values at a given time. Load turns
 * a resource path into a file, returns the cached clip if there is one, and otherwise reads the
 * JSON and passes it to Parse. Parse reads curves and events one by one and stops at the first
 * problem, putting the index of the failing entry before the helper's error text. It accepts only
 * curves with at least one key and with times that never go back, the order Evaluate's binary
 * search depends on.
 */
#include "engine/animation/AnimationClip.hpp"

#include <algorithm>
#include <map>

#include "engine/animation/AnimationProperties.hpp"
#include "engine/animation/JsonResource.hpp"
#include "engine/assets/Assets.hpp"
#include "engine/core/Log.hpp"

namespace Engine {

// Finds the two keys around the time and blends between them. With keys [0, 0], [0.5, 1.2] and
// [1.5, 0], time 1 lies half-way between the last two and gives 1.2 + (0 - 1.2) * 0.5 = 0.6; a
// constant curve gives 1.2. A curve without keys gives 0.
float AnimationCurve::Evaluate(float time) const {
    if (keys.empty()) {
        return 0.0f;
    }
    if (time <= keys.front().time) {
        return keys.front().value;
    }
    if (time >= keys.back().time) {
        return keys.back().value;
    }
    // The returns above leave only times strictly between the first and last key, so `next` is
    // neither the beginning nor the end and both neighbours exist. Where inner keys share a time,
    // the search passes all of them and the last one counts: [0, 0], [1, 0], [1, 5], [2, 5] gives
    // 5 at time 1.
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const Keyframe& key) { return t < key.time; });
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    if (interpolation == Interpolation::Constant || b.time <= a.time) {
        return a.value;
    }
    return a.value + (b.value - a.value) * ((time - a.time) / (b.time - a.time));
}

namespace {

bool ReadNumber(const nlohmann::json& value, float& out) {
    if (!value.is_number()) {
        return false;
    }
    out = value.get<float>();
    return true;
}

// Fills `curve` as it goes, so after a false return it may be half filled and must be dropped, as
// Parse does.
bool ReadCurve(const nlohmann::json& json, AnimationCurve& curve, std::string& error) {
    if (!json.is_object()) {
        error = "expected an object";
        return false;
    }
    if (auto path = json.find("path"); path != json.end()) {
        if (!path->is_string()) {
            error = "\"path\" is not a text";
            return false;
        }
        curve.path = path->get<std::string>();
    }
    auto property = json.find("property");
    if (property == json.end() || !property->is_string()) {
        error = "\"property\" is missing or not a text";
        return false;
    }
    curve.property = property->get<std::string>();
    // Checked against the groups registered so far, so a module has to register its properties
    // before a clip that uses them is parsed.
    if (!AnimationProperties::IsKnown(curve.property)) {
        error = "unknown property '" + curve.property + "'";
        return false;
    }
    if (auto mode = json.find("interpolation"); mode != json.end()) {
        if (*mode == "linear") {
            curve.interpolation = Interpolation::Linear;
        } else if (*mode == "constant") {
            curve.interpolation = Interpolation::Constant;
        } else {
            error = "\"interpolation\" is neither \"linear\" nor \"constant\"";
            return false;
        }
    }
    auto keys = json.find("keys");
    if (keys == json.end() || !keys->is_array() || keys->empty()) {
        error = "\"keys\" is missing or empty";
        return false;
    }
    for (std::size_t i = 0; i < keys->size(); ++i) {
        const nlohmann::json& entry = (*keys)[i];
        Keyframe key;
        if (!entry.is_array() || entry.size() != 2 || !ReadNumber(entry[0], key.time) ||
            !ReadNumber(entry[1], key.value)) {
            error = "key " + std::to_string(i) + " is not [time, value]";
            return false;
        }
        // Only a step back in time is refused. Equal times are allowed and make the value jump at
        // that moment.
        if (!curve.keys.empty() && key.time < curve.keys.back().time) {
            error = "key " + std::to_string(i) + " comes before the key ahead of it";
            return false;
        }
        curve.keys.push_back(key);
    }
    return true;
}

bool ReadEvent(const nlohmann::json& json, AnimationEvent& event, std::string& error) {
    // Anything but an object is given the end iterator, so it fails the next test just as a
    // missing time does, before the iterator is read.
    auto time = json.is_object() ? json.find("time") : json.end();
    if (time == json.end() || !ReadNumber(*time, event.time) || event.time < 0.0f) {
        error = "\"time\" is missing or not a number of at least 0";
        return false;
    }
    auto name = json.find("name");
    if (name == json.end() || !name->is_string() || name->get<std::string>().empty()) {
        error = "\"name\" is missing or empty";
        return false;
    }
    event.name = name->get<std::string>();
    if (auto argument = json.find("argument"); argument != json.end()) {
        if (!argument->is_string()) {
            error = "\"argument\" is not a text";
            return false;
        }
        event.argument = argument->get<std::string>();
    }
    return true;
}

}  // namespace

// Both lists are optional: an empty object gives a clip without curves or events and with length
// 0.
std::shared_ptr<const AnimationClip> AnimationClip::Parse(const nlohmann::json& json,
                                                          std::string source, std::string& error) {
    if (!json.is_object()) {
        error = "expected an object";
        return nullptr;
    }
    auto clip = std::make_shared<AnimationClip>();
    clip->m_Source = std::move(source);
    // The latest key or event time seen so far. It starts at 0, so a clip whose keys all lie
    // before 0 still gets no negative length.
    float last = 0.0f;
    if (auto curves = json.find("curves"); curves != json.end()) {
        if (!curves->is_array()) {
            error = "\"curves\" is not a list";
            return nullptr;
        }
        for (std::size_t i = 0; i < curves->size(); ++i) {
            AnimationCurve curve;
            if (!ReadCurve((*curves)[i], curve, error)) {
                error = "curve " + std::to_string(i) + ": " + error;
                return nullptr;
            }
            // Reading the last key is enough because ReadCurve guarantees at least one key and
            // ascending times.
            last = std::max(last, curve.keys.back().time);
            clip->m_Curves.push_back(std::move(curve));
        }
    }
    if (auto events = json.find("events"); events != json.end()) {
        if (!events->is_array()) {
            error = "\"events\" is not a list";
            return nullptr;
        }
        for (std::size_t i = 0; i < events->size(); ++i) {
            AnimationEvent event;
            if (!ReadEvent((*events)[i], event, error)) {
                error = "event " + std::to_string(i) + ": " + error;
                return nullptr;
            }
            last = std::max(last, event.time);
            clip->m_Events.push_back(std::move(event));
        }
        // The file may list events in any order. A stable sort keeps those with the same time in
        // the order they were written.
        std::stable_sort(
            clip->m_Events.begin(), clip->m_Events.end(),
            [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
    // The derived length is only a default. With keys up to 1.5 and an event at 2 it is 2, but a
    // given "length" replaces it even when it is shorter.
    clip->m_Length = last;
    if (auto length = json.find("length"); length != json.end()) {
        if (!ReadNumber(*length, clip->m_Length) || clip->m_Length < 0.0f) {
            error = "\"length\" is not a number of at least 0";
            return nullptr;
        }
    }
    return clip;
}

std::shared_ptr<const AnimationClip> AnimationClip::Load(std::string_view path) {
    std::string error;
    auto clip = Load(path, error);
    if (clip == nullptr) {
        Log::Error("Animation clip '" + std::string(path) + "': " + error);
    }
    return clip;
}

// The cache is keyed by the resolved file, not by the path asked for, and its shared pointers keep
// each loaded clip alive until the program ends. A file changed after its first successful load is
// therefore not read again.
std::shared_ptr<const AnimationClip> AnimationClip::Load(std::string_view path,
                                                         std::string& error) {
    static std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>> cache;
    auto file = Assets::Resolve(path);
    if (!file) {
        error = "no such resource";
        return nullptr;
    }
    if (auto found = cache.find(file->string()); found != cache.end()) {
        return found->second;
    }
    nlohmann::json json;
    if (!ReadJsonFile(*file, json, error)) {
        return nullptr;
    }
    // The source is the path of the first successful load, and later callers served from the cache
    // see that same one.
    auto clip = Parse(json, std::string(path), error);
    // Failures are not cached, so the next call reads the file again.
    if (clip != nullptr) {
        cache.emplace(file->string(), clip);
    }
    return clip;
}

}  // namespace Engine
