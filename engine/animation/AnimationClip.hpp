#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace Engine {

// How a curve moves between two keys: straight from one value to the next, or holding the
// earlier key's value until the next key's time.
enum class Interpolation : uint8_t { Linear, Constant };

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
};

// One animated float: a property of the object at a child path below the animated object.
struct AnimationCurve {
    // Child names from the animated object ("Body/Wheel"); empty: the animated object itself.
    std::string path;
    // A name AnimationProperties knows ("localPosition.y", "active", "anchoredPosition.x").
    std::string property;
    Interpolation interpolation = Interpolation::Linear;
    // In ascending time order.
    std::vector<Keyframe> keys;

    // The value at a time; before the first key the first value, after the last the last.
    float Evaluate(float time) const;
};

// A named call at a moment of the clip: SendMessage(name, argument) on the animated object.
struct AnimationEvent {
    float time = 0.0f;
    std::string name;
    std::string argument;
};

// A clip of keyframed float curves and events, read from a JSON resource:
//   {"length": 1.5,                                  (optional: the last key or event time)
//    "curves": [{"path": "Body", "property": "localPosition.y",
//                "interpolation": "linear" | "constant",   (optional, linear)
//                "keys": [[0, 0], [0.5, 1.2], [1.5, 0]]}],  ([time, value], times ascending)
//    "events": [{"time": 0.5, "name": "Sleep", "argument": ""}]}   (argument optional)
class AnimationClip {
  public:
    // Load (once per file) the clip at a resource path ("Animations/Car/Arrival0"); null after
    // one error line naming the file and what is wrong.
    static std::shared_ptr<const AnimationClip> Load(std::string_view path);
    // As Load, with the problem given back instead of logged (for loaders that report it).
    static std::shared_ptr<const AnimationClip> Load(std::string_view path, std::string& error);
    // Build a clip from parsed JSON; `source` names it in errors. Null with the error text.
    static std::shared_ptr<const AnimationClip> Parse(const nlohmann::json& json,
                                                      std::string source, std::string& error);

    const std::string& Source() const { return m_Source; }
    float Length() const { return m_Length; }
    const std::vector<AnimationCurve>& Curves() const { return m_Curves; }
    // In ascending time order.
    const std::vector<AnimationEvent>& Events() const { return m_Events; }

  private:
    std::string m_Source;
    float m_Length = 0.0f;
    std::vector<AnimationCurve> m_Curves;
    std::vector<AnimationEvent> m_Events;
};

}  // namespace Engine
