#include "engine/render/gl/GlShaders.hpp"

namespace Engine::GlShaders {

std::string Preamble(ShaderDialect dialect) {
    if (dialect == ShaderDialect::GlslEs300) {
        return "#version 300 es\nprecision highp float;\nprecision highp int;\n"
               "precision highp sampler2DShadow;\n";
    }
    return "#version 330 core\n";
}

std::string MeshDefines(ShadowQuality sunShadows, bool localLights) {
    return "#define SUN_SHADOWS " + std::to_string(static_cast<int>(sunShadows)) +
           "\n#define LOCAL_LIGHTS " + (localLights ? "1" : "0") + "\n";
}

const std::string_view kMeshVertex = R"(
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec2 a_Uv;
layout(location = 3) in vec4 a_Model0;
layout(location = 4) in vec4 a_Model1;
layout(location = 5) in vec4 a_Model2;
layout(location = 6) in vec4 a_Model3;
layout(location = 7) in vec4 a_Color;
layout(location = 8) in vec4 a_Emission;
uniform mat4 u_ViewProjection;
uniform mat4 u_ShadowMatrix;
#if LOCAL_LIGHTS
out vec3 v_World;
#endif
out vec3 v_Normal;
out vec2 v_Uv;
out vec4 v_Color;
out vec3 v_Emission;
#if SUN_SHADOWS
out vec4 v_Shadow;
#endif
out float v_FogDepth;
void main() {
    mat4 model = mat4(a_Model0, a_Model1, a_Model2, a_Model3);
    vec4 world = model * vec4(a_Position, 1.0);
    // For translation x rotation x scale the inverse transpose is the matrix itself divided by
    // the squared scale of each axis.
    vec3 scale2 = vec3(dot(a_Model0.xyz, a_Model0.xyz), dot(a_Model1.xyz, a_Model1.xyz),
                       dot(a_Model2.xyz, a_Model2.xyz));
    v_Normal = mat3(model) * (a_Normal / max(scale2, vec3(1e-12)));
#if LOCAL_LIGHTS
    v_World = world.xyz;
#endif
    v_Uv = a_Uv;
    v_Color = a_Color;
    v_Emission = a_Emission.rgb;
#if SUN_SHADOWS
    v_Shadow = u_ShadowMatrix * world;
#endif
    gl_Position = u_ViewProjection * world;
    // Fog follows the depth along the view (w of a perspective projection), which, unlike the
    // distance to the camera, interpolates exactly across a triangle: no per-pixel square root.
    v_FogDepth = gl_Position.w;
}
)";

const std::string_view kMeshFragment = R"(
#if LOCAL_LIGHTS
in vec3 v_World;
uniform int u_LightCount;
uniform vec4 u_LightPositionRange[8];
uniform vec4 u_LightDirectionOuter[8];
uniform vec4 u_LightColorInner[8];
#endif
in vec3 v_Normal;
in vec2 v_Uv;
in vec4 v_Color;
in vec3 v_Emission;
in float v_FogDepth;
uniform sampler2D u_Texture;
uniform int u_Textured;
#if SUN_SHADOWS
in vec4 v_Shadow;
uniform sampler2DShadow u_ShadowMap;
#endif
uniform vec3 u_Ambient;
uniform vec3 u_SunDirection;
uniform vec3 u_SunColor;
uniform int u_Fog;
uniform vec3 u_FogColor;
uniform vec2 u_FogRange;
layout(location = 0) out vec4 o_Color;

#if SUN_SHADOWS
float SunVisibility() {
    vec3 p = v_Shadow.xyz / v_Shadow.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) {
        return 1.0;
    }
    float depth = p.z - 0.0008;
#if SUN_SHADOWS == 1
    // Hard shadows: one unfiltered lookup.
    return texture(u_ShadowMap, vec3(p.xy, depth));
#else
    // Four filtered lookups half a texel apart soften the edge at a quarter of a 3 x 3 kernel's
    // cost.
    float h = 0.5 / float(textureSize(u_ShadowMap, 0).x);
    float lit = texture(u_ShadowMap, vec3(p.xy + vec2(-h, -h), depth)) +
                texture(u_ShadowMap, vec3(p.xy + vec2(h, -h), depth)) +
                texture(u_ShadowMap, vec3(p.xy + vec2(-h, h), depth)) +
                texture(u_ShadowMap, vec3(p.xy + vec2(h, h), depth));
    return lit * 0.25;
#endif
}
#endif

void main() {
    vec4 base = v_Color;
    // Most of the world is plain colour; a lookup costs a software rasteriser dearly.
    if (u_Textured != 0) {
        base *= texture(u_Texture, v_Uv);
    }
    vec3 normal = normalize(v_Normal);
    vec3 light = u_Ambient;
    float sun = max(dot(normal, -u_SunDirection), 0.0);
#if SUN_SHADOWS
    if (sun > 0.0) {
        sun *= SunVisibility();
    }
#endif
    light += u_SunColor * sun;
#if LOCAL_LIGHTS
    for (int i = 0; i < u_LightCount; ++i) {
        vec3 toLight = u_LightPositionRange[i].xyz - v_World;
        float distance = length(toLight);
        vec3 direction = toLight / max(distance, 1e-4);
        float falloff = clamp(1.0 - distance / u_LightPositionRange[i].w, 0.0, 1.0);
        float cone = smoothstep(u_LightDirectionOuter[i].w, u_LightColorInner[i].w,
                                dot(-direction, u_LightDirectionOuter[i].xyz));
        if (u_LightDirectionOuter[i].w <= -1.0) {
            cone = 1.0;
        }
        light += u_LightColorInner[i].rgb * max(dot(normal, direction), 0.0) * falloff * falloff * cone;
    }
#endif
    vec3 color = base.rgb * light + v_Emission;
    if (u_Fog != 0) {
        float amount = clamp((v_FogDepth - u_FogRange.x) / max(u_FogRange.y - u_FogRange.x, 1e-4), 0.0, 1.0);
        color = mix(color, u_FogColor, amount);
    }
    o_Color = vec4(color, base.a);
}
)";

const std::string_view kDepthVertex = R"(
layout(location = 0) in vec3 a_Position;
layout(location = 3) in vec4 a_Model0;
layout(location = 4) in vec4 a_Model1;
layout(location = 5) in vec4 a_Model2;
layout(location = 6) in vec4 a_Model3;
uniform mat4 u_ViewProjection;
void main() {
    gl_Position = u_ViewProjection * mat4(a_Model0, a_Model1, a_Model2, a_Model3) * vec4(a_Position, 1.0);
}
)";

const std::string_view kDepthFragment = R"(
void main() {
}
)";

const std::string_view kParticleVertex = R"(
layout(location = 0) in vec2 a_Corner;
layout(location = 1) in vec4 a_PositionSize;
layout(location = 2) in vec4 a_Color;
uniform mat4 u_ViewProjection;
uniform vec3 u_Right;
uniform vec3 u_Up;
out vec2 v_Corner;
out vec4 v_Color;
out vec3 v_World;
void main() {
    vec3 world = a_PositionSize.xyz + (u_Right * a_Corner.x + u_Up * a_Corner.y) * a_PositionSize.w;
    v_Corner = a_Corner;
    v_Color = a_Color;
    v_World = world;
    gl_Position = u_ViewProjection * vec4(world, 1.0);
}
)";

const std::string_view kParticleFragment = R"(
in vec2 v_Corner;
in vec4 v_Color;
in vec3 v_World;
uniform vec3 u_CameraPosition;
uniform int u_Fog;
uniform vec3 u_FogColor;
uniform vec2 u_FogRange;
layout(location = 0) out vec4 o_Color;
void main() {
    // A soft round dot filling the quad.
    float alpha = v_Color.a * (1.0 - smoothstep(0.25, 0.5, length(v_Corner)));
    if (alpha <= 0.004) {
        discard;
    }
    vec3 color = v_Color.rgb;
    if (u_Fog != 0) {
        float depth = distance(v_World, u_CameraPosition);
        color = mix(color, u_FogColor,
                    clamp((depth - u_FogRange.x) / max(u_FogRange.y - u_FogRange.x, 1e-4), 0.0, 1.0));
    }
    o_Color = vec4(color, alpha);
}
)";

const std::string_view kSpriteVertex = R"(
layout(location = 0) in vec2 a_Position;
layout(location = 1) in vec2 a_Uv;
layout(location = 2) in vec4 a_Color;
uniform mat4 u_Projection;
out vec2 v_Uv;
out vec4 v_Color;
void main() {
    v_Uv = a_Uv;
    v_Color = a_Color;
    gl_Position = u_Projection * vec4(a_Position, 0.0, 1.0);
}
)";

const std::string_view kSpriteFragment = R"(
in vec2 v_Uv;
in vec4 v_Color;
uniform sampler2D u_Texture;
layout(location = 0) out vec4 o_Color;
void main() {
    o_Color = v_Color * texture(u_Texture, v_Uv);
}
)";

}  // namespace Engine::GlShaders
