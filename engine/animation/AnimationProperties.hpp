#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class SceneObject;

// Writes one animated float into something the animation layer does not know itself (a UI
// rectangle's anchored position, a colour channel, a material value, a component's field).
class PropertyBinding {
  public:
    virtual ~PropertyBinding() = default;
    virtual void Write(float value) = 0;
};

// Makes the binding for "group.member" on an object, or returns null with an error text when the
// object lacks what the property needs (no UI rectangle, no material with that value).
using PropertyResolver = std::function<std::unique_ptr<PropertyBinding>(
    SceneObject& object, std::string_view member, std::string& error)>;

// The properties animation clips may name. The engine knows the transform's
//   "localPosition.x|y|z", "localEulerAngles.x|y|z" (degrees), "localScale.x|y|z"
// and "active" (on above 0.5); other modules add groups at start-up, for example the UI's
// "anchoredPosition.x|y" and "color.r|g|b|a" or the renderer's "material.<value name>".
// Main thread only, like the rest of the registry-filling start-up.
class AnimationProperties {
  public:
    enum class Builtin { None, LocalPosition, LocalEulerAngles, LocalScale, Active };

    // Add a group; `members` lists the names allowed after the dot (empty: any name). Adding a
    // group twice, or one of the engine's own, keeps the first and reports false.
    static bool Register(std::string group, std::vector<std::string> members,
                         PropertyResolver resolver);
    static bool IsKnown(std::string_view property);
    // The engine's own property and its axis (0 for "active"), or Builtin::None.
    static Builtin ParseBuiltin(std::string_view property, int& axis);
    // The resolver of a registered group and the member name after the dot, or null.
    static const PropertyResolver* Find(std::string_view property, std::string_view& member);
};

}  // namespace Engine
