/*
 * Ties light components to the renderer and reads their settings from content. While enabled, a
 * light sits in the renderer's m_Lights as a plain pointer, so enabling and disabling have to stay
 * paired. The field list maps content names to members, and the codec turns JSON into a LightType.
 */
#include "engine/render/Light.hpp"

#include "engine/render/Renderer.hpp"

namespace Engine {

const FieldList<Light>& Light::Fields() {
    static const FieldList<Light> fields = FieldList<Light>()
                                               .Field("m_Type", &Light::m_Type)
                                               .Field("m_Color", &Light::m_Color)
                                               .Field("m_Intensity", &Light::m_Intensity)
                                               .Field("m_Range", &Light::m_Range)
                                               .Field("m_SpotAngle", &Light::m_SpotAngle)
                                               .Field("m_Shadows", &Light::m_Shadows);
    return fields;
}

void Light::OnEnable() {
    Renderer::Of(GetScene()).m_Lights.push_back(this);
}

void Light::OnDisable() {
    // Looks the renderer up rather than calling Of as OnEnable does, because there may be none by
    // now; the light then has no list to leave.
    if (Renderer* renderer = GetScene().GetSystem<Renderer>(); renderer != nullptr) {
        Renderer::Remove(renderer->m_Lights, this);
    }
}

bool FieldCodec<LightType>::Read(const nlohmann::json& value, LightType& out,
                                 const FieldContext& context, std::string& error) {
    static constexpr std::pair<const char*, LightType> kNames[] = {
        {"Directional", LightType::Directional},
        {"Spot", LightType::Spot},
        {"Point", LightType::Point}};
    if (value.is_string()) {
        for (const auto& [name, type] : kNames) {
            if (value.get<std::string>() == name) {
                out = type;
                return true;
            }
        }
    } else if (int number = 0; FieldCodec<int>::Read(value, number, context, error)) {
        // Checked before the cast, since the enum could otherwise hold a number that names no
        // type: 2 gives Point, 3 falls through to the error.
        if (number >= 0 && number <= 2) {
            out = static_cast<LightType>(number);
            return true;
        }
    }
    // A differently cased name ends here too; out keeps its old value.
    error = "expected \"Directional\", \"Spot\" or \"Point\" (or 0, 1, 2)";
    return false;
}

}  // namespace Engine
