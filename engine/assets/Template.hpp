#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace Engine {

class Scene;
class SceneObject;

// An object template (or a whole scene) read from content. One node is
//   {"name": "Car", "tag": "Player", "active": true,
//    "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z],
//    "template": "Prefabs/Wheel"        (optional: this node is an instance of that template,
//                                        and the keys here override its root; a component
//                                        entry of a type its root carries sets that
//                                        component's fields),
//    "components": [{"type": "RigidBody", "enabled": true, "m_Mass": 1000, ...}],
//    "children": [ ...nodes... ]}
// A scene is {"objects": [ ...nodes... ]}. Component fields that refer to objects or components
// are written {"ref": "Body/Wheel"}: a path of names from the template's root (in a scene, from
// the scene's top, so the first name is a root object).
class Template {
  public:
    Template(std::string source, nlohmann::json root)
        : m_Source(std::move(source)), m_Root(std::move(root)) {}

    const std::string& Source() const { return m_Source; }
    const nlohmann::json& Json() const { return m_Root; }

    // Build a deep copy under the parent (null: a root of the scene). Every object's active
    // state is the template's; all creation steps run before any first-run step. Problems
    // (unknown component type, unknown or wrong field, broken reference, missing template)
    // are logged naming the file and the object path; the rest is still built.
    // Returns the new root, or null when the template is unusable.
    SceneObject* Instantiate(Scene& scene, SceneObject* parent = nullptr) const;
    // As Instantiate, and counts the problems logged.
    SceneObject* Instantiate(Scene& scene, SceneObject* parent, int& problems) const;

    // Build every root of a scene file into the scene; returns the number of problems logged
    // (0 when the scene loaded cleanly).
    int InstantiateScene(Scene& scene) const;

  private:
    std::string m_Source;
    nlohmann::json m_Root;
};

}  // namespace Engine
