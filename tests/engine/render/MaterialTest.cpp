/*
 * Checks a material as a bag of named floats and colours with a few names that have meaning to the
 * renderer. Values set by name and through the dedicated setters must agree, and transparency and
 * emission are worked out from them. The last two cases fill a material from JSON through its
 * field table, which reports a bad value by returning false and putting the property's name in the
 * error text.
 */
#include <gtest/gtest.h>

#include "engine/render/Material.hpp"

namespace {

using Engine::Material;

// Both ways in lead to one value: set by name and read directly, then set directly and read by
// name.
TEST(Material, TheColourPropertyIsTheMaterialsColour) {
    Material material;
    material.SetColor(Material::kColor, {0.1f, 0.2f, 0.3f, 1.0f});
    EXPECT_EQ(material.Color(), glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
    material.SetColor({1.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(material.GetColor(Material::kColor), glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(material.HasProperty(Material::kColor));
}

TEST(Material, NamedValuesKeepTheLastSetAndFallBackWhenUnset) {
    Material material;
    EXPECT_FALSE(material.HasProperty("_Glow"));
    EXPECT_EQ(material.GetFloat("_Glow", 2.5f), 2.5f);
    material.SetFloat("_Glow", 1.0f);
    material.SetFloat("_Glow", 3.0f);
    EXPECT_EQ(material.GetFloat("_Glow"), 3.0f);
    // "_Glow" exists as a float by now, yet asking for a colour of that name gives the fallback.
    EXPECT_EQ(material.GetColor("_Glow", glm::vec4(7.0f)), glm::vec4(7.0f))
        << "floats and colours are separate";
    material.SetColor("_Tint", glm::vec4(0.5f));
    EXPECT_EQ(material.GetColor("_Tint"), glm::vec4(0.5f));
}

TEST(Material, AlphaBelowOneMakesItTransparentAndEmissionDefaultsToBlack) {
    Material material;
    EXPECT_FALSE(material.IsTransparent());
    EXPECT_EQ(material.Emission(), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    material.SetFloat(Material::kAlpha, 0.5f);
    EXPECT_TRUE(material.IsTransparent());
    EXPECT_FLOAT_EQ(material.FinalColor().a, 0.5f);
    // Alpha goes back to 1 first, so the transparency seen next can come only from the colour's
    // own 0.25.
    material.SetFloat(Material::kAlpha, 1.0f);
    material.SetColor({1.0f, 1.0f, 1.0f, 0.25f});
    EXPECT_TRUE(material.IsTransparent());
    material.SetColor(Material::kEmissionColor, {1.0f, 0.5f, 0.0f, 1.0f});
    EXPECT_EQ(material.Emission(), glm::vec4(1.0f, 0.5f, 0.0f, 1.0f));
}

TEST(Material, ContentSetsColourTextureAndProperties) {
    Material material;
    std::string error;
    Engine::FieldContext context;
    // The JSON kind decides where a property goes: a number becomes a float and a list of four a
    // colour.
    ASSERT_TRUE(Material::Fields().Read(
        material, nlohmann::json::parse(R"({"m_Color": [0, 1, 0, 1], "m_Texture": "Img/Road",
            "m_Properties": {"_Alpha": 0.5, "_EmissionColor": [1, 0, 0, 1]}})"),
        context, error))
        << error;
    EXPECT_EQ(material.Color(), glm::vec4(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(material.TexturePath(), "Img/Road");
    EXPECT_EQ(material.GetFloat(Material::kAlpha), 0.5f);
    EXPECT_EQ(material.Emission(), glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
}

TEST(Material, ABadPropertyValueIsAnErrorNamingIt) {
    Material material;
    std::string error;
    Engine::FieldContext context;
    EXPECT_FALSE(Material::Fields().Read(
        material, nlohmann::json::parse(R"({"m_Properties": {"_Alpha": "half"}})"), context,
        error));
    EXPECT_NE(error.find("_Alpha"), std::string::npos) << error;
    // The properties must be an object; a list has no names to store values under.
    EXPECT_FALSE(Material::Fields().Read(
        material, nlohmann::json::parse(R"({"m_Properties": [1, 2]})"), context, error));
}

}  // namespace
