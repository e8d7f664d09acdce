/*
 * Stores a surface's look as a colour, a texture path and two lists of named values, and derives
 * from them what the renderer draws. Names are found by linear search, and the colour accessors
 * route _Color to m_Color instead of the list. The texture is loaded on demand and cached together
 * with its path, so a changed path is noticed at the next read.
 */
#include "engine/render/Material.hpp"

#include <algorithm>

namespace Engine {

namespace {

// List deduces as const or not, so one search serves getters and setters; an absent name gives
// end().
template <class List>
auto FindNamed(List& list, std::string_view name) {
    return std::find_if(list.begin(), list.end(),
                        [&](const auto& entry) { return entry.first == name; });
}

// Overwrites in place or appends, so setting a name repeatedly never adds a second entry.
template <class T>
void SetNamed(std::vector<std::pair<std::string, T>>& list, std::string_view name, const T& value) {
    if (auto found = FindNamed(list, name); found != list.end()) {
        found->second = value;
    } else {
        list.emplace_back(std::string(name), value);
    }
}

}  // namespace

const FieldList<Material>& Material::Fields() {
    static const FieldList<Material> fields = FieldList<Material>()
                                                  .Field("m_Color", &Material::m_Color)
                                                  .Field("m_Texture", &Material::m_Texture)
                                                  .Field("m_Properties", &Material::m_Properties);
    return fields;
}

float Material::GetFloat(std::string_view name, float fallback) const {
    auto found = FindNamed(m_Properties.floats, name);
    return found != m_Properties.floats.end() ? found->second : fallback;
}

void Material::SetFloat(std::string_view name, float value) {
    SetNamed(m_Properties.floats, name, value);
}

glm::vec4 Material::GetColor(std::string_view name, const glm::vec4& fallback) const {
    if (name == kColor) {
        return m_Color;
    }
    auto found = FindNamed(m_Properties.colors, name);
    return found != m_Properties.colors.end() ? found->second : fallback;
}

void Material::SetColor(std::string_view name, const glm::vec4& value) {
    if (name == kColor) {
        m_Color = value;
    } else {
        SetNamed(m_Properties.colors, name, value);
    }
}

// Floats and colours are separate lists, so one name may sit in both; _Color counts as present
// even when neither holds it.
bool Material::HasProperty(std::string_view name) const {
    return name == kColor || FindNamed(m_Properties.floats, name) != m_Properties.floats.end() ||
           FindNamed(m_Properties.colors, name) != m_Properties.colors.end();
}

void Material::SetTexturePath(std::string path) {
    m_Texture = std::move(path);
}

const Image* Material::Texture() const {
    if (m_Texture.empty()) {
        return nullptr;
    }
    // Comparing paths catches a change made by any route, not just SetTexturePath. The material
    // holds the old image only until this reload, so callers must not keep the returned pointer
    // across a path change.
    if (m_LoadedTexture == nullptr || m_LoadedPath != m_Texture) {
        m_LoadedTexture = LoadTexture(m_Texture);
        m_LoadedPath = m_Texture;
    }
    return m_LoadedTexture.get();
}

glm::vec4 Material::FinalColor() const {
    glm::vec4 color = m_Color;
    // Scales alpha alone: a colour alpha of 0.8 with _Alpha 0.5 gives 0.4, which IsTransparent
    // reports as transparent.
    color.a *= GetFloat(kAlpha, 1.0f);
    return color;
}

glm::vec4 Material::Emission() const {
    return GetColor(kEmissionColor, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
}

bool FieldCodec<MaterialProperties>::Read(const nlohmann::json& value, MaterialProperties& out,
                                          const FieldContext& context, std::string& error) {
    if (!value.is_object()) {
        error = "expected an object of property names";
        return false;
    }
    // Filled locally and moved out at the end, so one bad entry leaves out untouched.
    MaterialProperties properties;
    for (auto it = value.begin(); it != value.end(); ++it) {
        // The JSON type picks the list: 0.5 becomes a float, while [1, 0.5, 0, 1] goes on to the
        // colour codec.
        if (it.value().is_number()) {
            properties.floats.emplace_back(it.key(), it.value().get<float>());
            continue;
        }
        glm::vec4 color;
        if (!FieldCodec<glm::vec4>::Read(it.value(), color, context, error)) {
            error = "property '" + it.key() + "': expected a number or a colour [r, g, b, a]";
            return false;
        }
        properties.colors.emplace_back(it.key(), color);
    }
    out = std::move(properties);
    return true;
}

}  // namespace Engine
