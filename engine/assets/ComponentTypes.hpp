#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"

namespace Engine {

// A component type that content can name: how to make one and how to set its fields.
struct ComponentType {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    // Whether a component is of exactly this type.
    std::function<bool(const Component&)> is;
    std::function<bool(Component&, std::string_view field, const nlohmann::json& value,
                       const FieldContext& context, std::string& error)>
        readField;
};

// The process-wide table of component types, filled once at start-up by each module's
// registration function (for example RegisterSceneComponents()).
class ComponentTypes {
  public:
    static ComponentTypes& Global();

    // Register T under a name; its fields come from `static const FieldList<T>& Fields()` when
    // it has one. Registering a name twice keeps the first and reports false.
    template <class T>
    bool Register(std::string name) {
        ComponentType type;
        type.name = name;
        type.create = [] { return std::make_unique<T>(); };
        type.is = [](const Component& component) { return typeid(component) == typeid(T); };
        type.readField = [](Component& component, std::string_view field,
                            const nlohmann::json& value, const FieldContext& context,
                            std::string& error) {
            if constexpr (HasFieldList<T>) {
                return T::Fields().ReadField(static_cast<T&>(component), field, value, context,
                                             error);
            } else {
                (void)component;
                (void)value;
                (void)context;
                error = "unknown field '" + std::string(field) + "'";
                return false;
            }
        };
        return Add(std::move(type));
    }

    const ComponentType* Find(std::string_view name) const;
    std::vector<std::string> Names() const;

  private:
    bool Add(ComponentType type);
    std::vector<ComponentType> m_Types;
};

}  // namespace Engine
