/*
 * Turns a template's JSON into scene objects in two passes. Builder::Build makes the objects and
 * components of a node and its subtree and notes each component's JSON entry; ApplyFields then
 * sets the component fields, once the whole tree exists, so a reference may name an object that
 * comes later in the file. A nested template gets a Builder of its own and is finished before the
 * outer node's keys override it. Problems are logged and counted while the rest is still built,
 * and the entry points at the end hand the finished roots to the scene.
 */
#include "engine/assets/Template.hpp"

#include <memory>
#include <vector>

#include "engine/assets/Assets.hpp"
#include "engine/assets/ComponentTypes.hpp"
#include "engine/core/Log.hpp"
#include "engine/scene/Scene.hpp"

namespace Engine {

namespace {

// Nested templates deeper than this are taken to be a template that contains itself.
constexpr int kMaxNesting = 16;

// One component entry waiting for its fields. All three pointers are borrowed: the component
// belongs to its object, the type to the global table and the node to the template's JSON, so each
// must stay alive until ApplyFields has run.
struct PendingFields {
    Component* component;
    const ComponentType* type;
    const nlohmann::json* node;
};

// Works for one source at a time: its messages name that source, and its pending fields resolve
// references against the one root given to ApplyFields.
class Builder {
  public:
    Builder(Scene& scene, std::string source) : m_Scene(scene), m_Source(std::move(source)) {}

    int problems = 0;

    // The object may be null, as when the top node itself is unusable; the path is then shown as
    // "?".
    void Problem(const SceneObject* object, const std::string& what) {
        ++problems;
        Log::Error("Content error in " + m_Source + ": object '" +
                   (object != nullptr ? object->Path() : std::string("?")) + "': " + what);
    }

    // Build a node (and its subtree) detached from the scene; fields are applied later.
    std::unique_ptr<SceneObject> Build(const nlohmann::json& node, SceneObject* parent, int depth) {
        if (!node.is_object()) {
            Problem(parent, "an object entry is not a JSON object");
            return nullptr;
        }
        std::unique_ptr<SceneObject> object;
        const bool instance = node.contains("template");
        if (instance) {
            object = BuildNested(node, parent, depth);
            if (object == nullptr) {
                return nullptr;
            }
        } else {
            object = std::make_unique<SceneObject>(m_Scene, NameOf(node, "Object"));
        }
        SceneObject* raw = object.get();
        if (parent != nullptr) {
            // Attach now so that paths name the object correctly in messages and references.
            m_Scene.Adopt(std::move(object), parent);
        }
        // For an instance this runs on the finished nested root, so a key given here replaces the
        // template's value and a key left out keeps it.
        ApplyObjectKeys(node, *raw);
        if (auto it = node.find("components"); it != node.end()) {
            if (!it->is_array()) {
                Problem(raw, "\"components\" is not a list");
            } else {
                for (const auto& entry : *it) {
                    AddComponent(entry, *raw, instance);
                }
            }
        }
        // On an instance these children join the ones the template already built. The depth is
        // passed on unchanged, since it counts nested templates and not levels of the tree.
        if (auto it = node.find("children"); it != node.end()) {
            if (!it->is_array()) {
                Problem(raw, "\"children\" is not a list");
            } else {
                for (const auto& child : *it) {
                    Build(child, raw, depth);
                }
            }
        }
        // With a parent, ownership has already gone to Adopt, so callers that pass one ignore this
        // result; it is of use only for a node built without a parent.
        return object;
    }

    void ApplyFields(SceneObject* root) {
        FieldContext context{root};
        for (const PendingFields& pending : m_Fields) {
            // nlohmann::json keeps object keys sorted, so the fields of one entry are set in
            // alphabetical order and not in the order written. A field that fails is reported and
            // the next one is still tried.
            for (auto it = pending.node->begin(); it != pending.node->end(); ++it) {
                // AddComponent has already dealt with these two keys; passed on, they would be
                // looked up as fields of the component.
                if (it.key() == "type" || it.key() == "enabled") {
                    continue;
                }
                std::string error;
                if (!pending.type->readField(*pending.component, it.key(), it.value(), context,
                                             error)) {
                    Problem(&pending.component->Owner(),
                            "component '" + pending.type->name + "': " + error);
                }
            }
        }
        m_Fields.clear();
    }

  private:
    // A name that is absent or not a string gives the fallback.
    static std::string NameOf(const nlohmann::json& node, const char* fallback) {
        auto it = node.find("name");
        return it != node.end() && it->is_string() ? it->get<std::string>() : fallback;
    }

    std::unique_ptr<SceneObject> BuildNested(const nlohmann::json& node, SceneObject* parent,
                                             int depth) {
        const auto& path = node["template"];
        if (!path.is_string()) {
            Problem(parent, "\"template\" is not a resource path");
            return nullptr;
        }
        // Stops a template that contains itself from recursing for ever. The outermost template
        // builds at depth 0 and each nested one a step deeper, so nesting from depth 15 still
        // works and nesting from depth 16 is refused.
        if (depth >= kMaxNesting) {
            Problem(parent, "template '" + path.get<std::string>() + "' nests too deep");
            return nullptr;
        }
        // This shared pointer must live until inner.ApplyFields returns, because inner's pending
        // fields point into the nested JSON.
        auto nested = Assets::LoadTemplate(path.get<std::string>());
        if (nested == nullptr) {
            Problem(parent, "template '" + path.get<std::string>() + "' cannot be loaded");
            return nullptr;
        }
        Builder inner(m_Scene, nested->Source());
        auto object = inner.Build(nested->Json(), nullptr, depth + 1);
        if (object != nullptr) {
            // Fields are applied here, against the nested root, so references inside the template
            // resolve within it wherever the instance is placed. It also means the outer node's
            // component fields, applied later, win.
            inner.ApplyFields(object.get());
            // Without a "name" key the instance keeps the name of the template's root.
            if (node.contains("name")) {
                object->SetName(NameOf(node, "Object"));
            }
        }
        // Counted even when no object came out, so the caller's total includes what was logged
        // inside the nested template.
        problems += inner.problems;
        return object;
    }

    // Each value is read into a local first, so a bad one is reported and the object keeps what it
    // had. The context has no root because none of these keys takes a reference.
    void ApplyObjectKeys(const nlohmann::json& node, SceneObject& object) {
        std::string error;
        FieldContext none;
        if (auto it = node.find("tag"); it != node.end()) {
            std::string tag;
            if (FieldCodec<std::string>::Read(*it, tag, none, error)) {
                object.SetTag(tag);
            } else {
                Problem(&object, "\"tag\": " + error);
            }
        }
        if (auto it = node.find("active"); it != node.end()) {
            bool active = true;
            if (FieldCodec<bool>::Read(*it, active, none, error)) {
                object.SetActive(active);
            } else {
                Problem(&object, "\"active\": " + error);
            }
        }
        Transform& transform = object.GetTransform();
        if (auto it = node.find("position"); it != node.end()) {
            glm::vec3 value;
            if (FieldCodec<glm::vec3>::Read(*it, value, none, error)) {
                transform.SetLocalPosition(value);
            } else {
                Problem(&object, "\"position\": " + error);
            }
        }
        if (auto it = node.find("rotation"); it != node.end()) {
            glm::quat value;
            if (FieldCodec<glm::quat>::Read(*it, value, none, error)) {
                transform.SetLocalRotation(value);
            } else {
                Problem(&object, "\"rotation\": " + error);
            }
        }
        if (auto it = node.find("scale"); it != node.end()) {
            glm::vec3 value;
            if (FieldCodec<glm::vec3>::Read(*it, value, none, error)) {
                transform.SetLocalScale(value);
            } else {
                Problem(&object, "\"scale\": " + error);
            }
        }
    }

    // On an instance's root, an entry of a type the template's root already carries sets that
    // component's fields instead of adding a second one.
    void AddComponent(const nlohmann::json& entry, SceneObject& object, bool instanceRoot) {
        if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
            Problem(&object, "a component entry has no \"type\"");
            return;
        }
        std::string typeName = entry["type"].get<std::string>();
        const ComponentType* type = ComponentTypes::Global().Find(typeName);
        if (type == nullptr) {
            Problem(&object, "unknown component type '" + typeName + "'");
            return;
        }
        Component* raw = nullptr;
        if (instanceRoot) {
            // The n-th entry of a type sets the template's n-th component of that type; entries
            // past those the template has add components.
            std::size_t earlier = 0;
            // Only this Builder's entries are counted; those of the nested template were recorded
            // by its own Builder. Say the template's root has two components of a type: the first
            // entry finds earlier = 0 and takes component 0, the second finds 1, passes over
            // component 0 and takes component 1, and the third finds 2, matches nothing and
            // creates a new one.
            for (const PendingFields& pending : m_Fields) {
                if (pending.type == type && &pending.component->Owner() == &object) {
                    ++earlier;
                }
            }
            for (std::size_t i = 0; i < object.ComponentCount() && raw == nullptr; ++i) {
                // The type test comes first so that earlier drops only on components of this type.
                if (type->is(*object.ComponentAt(i)) && earlier-- == 0) {
                    raw = object.ComponentAt(i);
                }
            }
        }
        std::unique_ptr<Component> created = raw == nullptr ? type->create() : nullptr;
        Component& component = raw != nullptr ? *raw : *created;
        // A new component gets its enabled state before it is added to the object, so it never
        // joins with the wrong one.
        if (auto it = entry.find("enabled"); it != entry.end()) {
            if (it->is_boolean()) {
                component.SetEnabled(it->get<bool>());
            } else {
                Problem(&object, "component '" + typeName + "': \"enabled\" is not true/false");
            }
        }
        if (created != nullptr) {
            raw = object.AddComponent(std::move(created));
        }
        // Recorded for reused and new components alike; the count above relies on this to move on
        // to the next component of the type.
        m_Fields.push_back({raw, type, &entry});
    }

    Scene& m_Scene;
    std::string m_Source;
    std::vector<PendingFields> m_Fields;
};

}  // namespace

SceneObject* Template::Instantiate(Scene& scene, SceneObject* parent) const {
    int problems = 0;
    return Instantiate(scene, parent, problems);
}

SceneObject* Template::Instantiate(Scene& scene, SceneObject* parent, int& problems) const {
    Builder builder(scene, m_Source);
    // The tree stays detached until its fields are set; only the Adopt call below puts it under
    // the parent.
    auto root = builder.Build(m_Root, nullptr, 0);
    if (root != nullptr) {
        builder.ApplyFields(root.get());
    }
    // Adds to the caller's count instead of replacing it, so one counter can serve several calls.
    problems += builder.problems;
    return root != nullptr ? scene.Adopt(std::move(root), parent) : nullptr;
}

int Template::InstantiateScene(Scene& scene) const {
    Builder builder(scene, m_Source);
    auto objects = m_Root.find("objects");
    // find() on a json value that is not an object returns end(), so searching before the
    // is_object() test does no harm.
    if (!m_Root.is_object() || objects == m_Root.end() || !objects->is_array()) {
        builder.Problem(nullptr, "a scene needs an \"objects\" list");
        return builder.problems;
    }
    // Build under a holder so references may name any root ("Car/Body"), then hand each root
    // to the scene in order.
    auto holder = std::make_unique<SceneObject>(scene, "");
    for (const auto& node : *objects) {
        // The holder owns what is built, so the result is not needed; a node that fails is
        // reported and the others go on.
        builder.Build(node, holder.get(), 0);
    }
    builder.ApplyFields(holder.get());
    // Takes the first child each time because SetParent removes it from the holder. Counting an
    // index up instead would skip roots: with A, B and C, once A has left, index 1 is C.
    while (holder->ChildCount() > 0) {
        SceneObject* root = holder->Child(0);
        root->SetParent(nullptr, false);
    }
    return builder.problems;
}

}  // namespace Engine
