/*
 * Turns the property names of animation clips into objects that write floats into a material or a
 * light. Each property group is registered with a resolver, which finds the component, works out
 * the channel or value from the member name and returns a ComponentBinding around a small writer,
 * or null with an error text. The binding then passes each value to its writer for as long as the
 * component exists.
 */
#include "engine/render/RenderAnimation.hpp"

#include <functional>

#include "engine/animation/AnimationProperties.hpp"
#include "engine/render/RenderTweens.hpp"
#include "engine/scene/SceneObject.hpp"

namespace Engine {

namespace {

// Writes through a handle: a clip may outlive the component it animates.
template <class T>
class ComponentBinding final : public PropertyBinding {
  public:
    using Writer = std::function<void(T&, float)>;
    ComponentBinding(T& component, Writer writer)
        : m_Component(&component), m_Writer(std::move(writer)) {}

    void Write(float value) override {
        if (T* component = m_Component.Get()) {
            m_Writer(*component, value);
        }
    }

  private:
    Ref<T> m_Component;
    Writer m_Writer;
};

template <class T>
std::unique_ptr<PropertyBinding> Bind(T& component, typename ComponentBinding<T>::Writer writer) {
    return std::make_unique<ComponentBinding<T>>(component, std::move(writer));
}

// 0..3 for "r", "g", "b", "a"; -1 for anything else.
int Channel(std::string_view name) {
    constexpr std::string_view kChannels = "rgba";
    // The size test comes first, so name[0] is read only when there is a character; an empty name
    // gives -1.
    return name.size() == 1 && kChannels.find(name[0]) != std::string_view::npos
               ? static_cast<int>(kChannels.find(name[0]))
               : -1;
}

template <class T>
T* Require(SceneObject& object, const char* type, std::string& error) {
    T* component = object.GetComponent<T>();
    if (component == nullptr) {
        error = std::string("no ") + type;
    }
    return component;
}

std::unique_ptr<PropertyBinding> ResolveColor(SceneObject& object, std::string_view member,
                                              std::string& error) {
    auto* renderer = Require<MeshRenderer>(object, "MeshRenderer", error);
    if (renderer == nullptr) {
        return nullptr;
    }
    const int channel = Channel(member);
    return Bind<MeshRenderer>(*renderer, [channel](MeshRenderer& target, float value) {
        // Each write reads the colour afresh and replaces one channel, so bindings for its other
        // channels keep their values.
        glm::vec4 color = target.GetMaterial().Color();
        color[channel] = value;
        target.GetMaterial().SetColor(color);
    });
}

// Whether the name is a value of the given kind: the renderer's own names are of one kind
// whether set or not, other names must have been set.
bool HasValueOfKind(const Material& material, std::string_view name, bool color) {
    // A channel of "_Alpha", or "_EmissionColor" as a plain float, is refused by these two tests.
    if (name == Material::kColor || name == Material::kEmissionColor) {
        return color;
    }
    if (name == Material::kAlpha) {
        return !color;
    }
    return material.HasProperty(name);
}

std::unique_ptr<PropertyBinding> ResolveMaterial(SceneObject& object, std::string_view member,
                                                 std::string& error) {
    auto* renderer = Require<MeshRenderer>(object, "MeshRenderer", error);
    if (renderer == nullptr) {
        return nullptr;
    }
    const Material& material = renderer->GetMaterial();
    // Only a last part that is a channel letter is split off: "_EmissionColor.r" gives channel 0
    // of "_EmissionColor", while "_Alpha" has no dot and stays whole as a float.
    const std::size_t dot = member.rfind('.');
    const int channel = dot == std::string_view::npos ? -1 : Channel(member.substr(dot + 1));
    std::string name(channel < 0 ? member : member.substr(0, dot));
    if (!HasValueOfKind(material, name, channel >= 0)) {
        error = "the MeshRenderer's material has no value '" + name + "'";
        return nullptr;
    }
    if (channel < 0) {
        // The name is captured as a string of its own, since member is only a view and the writer
        // outlives this call.
        return Bind<MeshRenderer>(*renderer, [name](MeshRenderer& target, float value) {
            target.GetMaterial().SetFloat(name, value);
        });
    }
    return Bind<MeshRenderer>(*renderer, [name, channel](MeshRenderer& target, float value) {
        // Starts from the value the renderer would use, so a colour never set keeps that default
        // in its other channels.
        glm::vec4 color = MaterialColorValue(target.GetMaterial(), name);
        color[channel] = value;
        target.GetMaterial().SetColor(name, color);
    });
}

std::unique_ptr<PropertyBinding> ResolveLight(SceneObject& object, std::string_view member,
                                              std::string& error) {
    auto* light = Require<Light>(object, "Light", error);
    if (light == nullptr) {
        return nullptr;
    }
    if (member == "intensity") {
        return Bind<Light>(*light, [](Light& target, float value) { target.SetIntensity(value); });
    }
    // In "color.g" the dot is at 5, so "g" is looked up and gives channel 1. This relies on member
    // being one of the names listed at registration.
    const int channel = Channel(member.substr(member.rfind('.') + 1));
    return Bind<Light>(*light, [channel](Light& target, float value) {
        glm::vec4 color = target.Color();
        color[channel] = value;
        target.SetColor(color);
    });
}

}  // namespace

void RegisterRenderAnimationProperties() {
    AnimationProperties::Register("color", {"r", "g", "b", "a"}, ResolveColor);
    // The list is empty because the valid names depend on each object's material; ResolveMaterial
    // checks them itself.
    AnimationProperties::Register("material", {}, ResolveMaterial);
    AnimationProperties::Register(
        "light", {"intensity", "color.r", "color.g", "color.b", "color.a"}, ResolveLight);
}

}  // namespace Engine
