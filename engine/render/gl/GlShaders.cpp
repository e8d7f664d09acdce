/*
 * Holds the GLSL of the renderer's programs as text and builds the lines that go in front of it.
 * None of the bodies carries a version line, so a complete source is the preamble, then for the
 * mesh pair the defines, then the body, in that order. The mesh pair is compiled in variants
 * chosen by those defines, while the depth, particle and sprite pairs read none. The two stages of
 * a pair are tied by the names and types of their in and out variables, and the layout locations
 * fix which vertex attribute feeds which input, so a change to either has to be made on both
 * sides.
 */
#include "engine/render/gl/GlShaders.hpp"

namespace Engine::GlShaders {

// The result has to be the very start of the source, since GLSL allows only blanks and comments
// before the version line. It ends in a newline so that a define appended to it starts on its own
// line, as preprocessor directives must.
std::string Preamble(ShaderDialect dialect) {
    if (dialect == ShaderDialect::GlslEs300) {
        // ES gives fragment shaders no default precision for float, and gives sampler2DShadow none
        // in either stage, so without these statements the shared bodies would not compile.
        return "#version 300 es\nprecision highp float;\nprecision highp int;\n"
               "precision highp sampler2DShadow;\n";
    }
    return "#version 330 core\n";
}

// Both mesh stages need the same string, because the macros decide which variables are passed
// between them. The number behind the shadow quality matters: 0 leaves shadows out, 1 takes a
// single lookup and any other value takes four. The switches that are off are still written as 0,
// since GLSL does not promise that an undefined name in an #if counts as 0.
std::string MeshDefines(ShadowQuality sunShadows, bool localLights, bool perVertexLighting) {
    return "#define SUN_SHADOWS " + std::to_string(static_cast<int>(sunShadows)) +
           "\n#define LOCAL_LIGHTS " + (localLights ? "1" : "0") +
           "\n#define PER_VERTEX_LIGHTING " + (perVertexLighting ? "1" : "0") + "\n";
}

// The normal's division by squared scale is checked with a scale of 2 along x: a normal of 1
// becomes 1/4, the matrix doubles it, and 1/2 is the inverse scale wanted. This relies on the
// matrix columns being perpendicular, so shear would tilt the normals; the 1e-12 floor avoids
// dividing by zero on a flattened axis. The result is not unit length and is normalised where it
// is used. With a fog range of 10 to 50, a depth of 20 gives (20 - 10) / 40 = 0.25 fog.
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
#if PER_VERTEX_LIGHTING
uniform vec3 u_Ambient;
uniform vec3 u_SunDirection;
uniform vec3 u_SunColor;
uniform int u_Fog;
uniform vec2 u_FogRange;
// The colour as the ambient light (and the sun, when nothing shades it) lights it; as the sun
// lights it where shadows may darken it; how much fog covers it.
out vec3 v_Lit;
#if SUN_SHADOWS
out vec3 v_SunLit;
#endif
out float v_FogAmount;
#else
out float v_FogDepth;
#endif
#if LOCAL_LIGHTS || !PER_VERTEX_LIGHTING
out vec3 v_Normal;
#endif
#if LOCAL_LIGHTS
out vec3 v_World;
#endif
out vec2 v_Uv;
out vec4 v_Color;
out vec3 v_Emission;
#if SUN_SHADOWS
// Where the point lies in the sun's shadow map (texture coordinates and depth): the sun's
// projection is orthographic, so this interpolates exactly and needs no division per pixel.
out vec3 v_Shadow;
#endif
void main() {
    mat4 model = mat4(a_Model0, a_Model1, a_Model2, a_Model3);
    vec4 world = model * vec4(a_Position, 1.0);
    // For translation x rotation x scale the inverse transpose is the matrix itself divided by
    // the squared scale of each axis.
    vec3 scale2 = vec3(dot(a_Model0.xyz, a_Model0.xyz), dot(a_Model1.xyz, a_Model1.xyz),
                       dot(a_Model2.xyz, a_Model2.xyz));
    vec3 normal = mat3(model) * (a_Normal / max(scale2, vec3(1e-12)));
#if LOCAL_LIGHTS || !PER_VERTEX_LIGHTING
    v_Normal = normal;
#endif
#if LOCAL_LIGHTS
    v_World = world.xyz;
#endif
    v_Uv = a_Uv;
    v_Color = a_Color;
    v_Emission = a_Emission.rgb;
#if SUN_SHADOWS
    v_Shadow = (u_ShadowMatrix * world).xyz * 0.5 + 0.5;
#endif
    gl_Position = u_ViewProjection * world;
    // Fog follows the depth along the view (w of a perspective projection), which, unlike the
    // distance to the camera, interpolates exactly across a triangle: no per-pixel square root.
#if PER_VERTEX_LIGHTING
    float sun = max(dot(normalize(normal), -u_SunDirection), 0.0);
#if SUN_SHADOWS
    v_Lit = a_Color.rgb * u_Ambient;
    v_SunLit = a_Color.rgb * u_SunColor * sun;
#else
    v_Lit = a_Color.rgb * (u_Ambient + u_SunColor * sun);
#endif
    v_FogAmount = u_Fog != 0 ? clamp((gl_Position.w - u_FogRange.x) /
                                     max(u_FogRange.y - u_FogRange.x, 1e-4), 0.0, 1.0)
                             : 0.0;
#else
    v_FogDepth = gl_Position.w;
#endif
}
)";

// Points outside the shadow map's sides or beyond its far end count as sunlit. The small depth
// offset keeps a surface from shadowing itself, and lookups are skipped where the sun adds
// nothing. The filter step comes from the map's width alone, so it is half a texel vertically only
// on a square map. u_LightCount must not exceed 8, the arrays' size. Falloff is squared: at 5
// units from a light of range 10 it is 0.5 * 0.5 = 0.25. An outer cosine of -1 or less turns the
// cone off. Emission is added after lighting, so it shows in the dark, but fog still covers it.
const std::string_view kMeshFragment = R"(
#if LOCAL_LIGHTS
in vec3 v_World;
uniform int u_LightCount;
uniform vec4 u_LightPositionRange[8];
uniform vec4 u_LightDirectionOuter[8];
uniform vec4 u_LightColorInner[8];
#endif
#if PER_VERTEX_LIGHTING
in vec3 v_Lit;
#if SUN_SHADOWS
in vec3 v_SunLit;
#endif
in float v_FogAmount;
#else
in float v_FogDepth;
uniform vec3 u_Ambient;
uniform vec3 u_SunDirection;
uniform vec3 u_SunColor;
uniform int u_Fog;
uniform vec2 u_FogRange;
#endif
#if LOCAL_LIGHTS || !PER_VERTEX_LIGHTING
in vec3 v_Normal;
#endif
in vec2 v_Uv;
in vec4 v_Color;
in vec3 v_Emission;
uniform sampler2D u_Texture;
uniform int u_Textured;
#if SUN_SHADOWS
in vec3 v_Shadow;
uniform sampler2DShadow u_ShadowMap;
#endif
uniform vec3 u_FogColor;
layout(location = 0) out vec4 o_Color;

#if SUN_SHADOWS
float SunVisibility() {
    vec3 p = v_Shadow;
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

#if LOCAL_LIGHTS
vec3 LocalLights(vec3 normal) {
    vec3 light = vec3(0.0);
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
    return light;
}
#endif

void main() {
    // Most of the world is plain colour; a lookup costs a software rasteriser dearly.
    vec4 texel = vec4(1.0);
    if (u_Textured != 0) {
        texel = texture(u_Texture, v_Uv);
    }
#if PER_VERTEX_LIGHTING
    // Light worked out at the corners: the pixel only adds what varies within a triangle,
    // the shadow and the local lights.
    vec3 lit = v_Lit;
#if SUN_SHADOWS
    if (v_SunLit != vec3(0.0)) {
        lit += v_SunLit * SunVisibility();
    }
#endif
#if LOCAL_LIGHTS
    lit += v_Color.rgb * LocalLights(normalize(v_Normal));
#endif
    vec3 color = lit * texel.rgb + v_Emission;
    float fog = v_FogAmount;
#else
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
    light += LocalLights(normal);
#endif
    vec3 color = v_Color.rgb * texel.rgb * light + v_Emission;
    float fog = u_Fog != 0 ? clamp((v_FogDepth - u_FogRange.x) / max(u_FogRange.y - u_FogRange.x, 1e-4), 0.0, 1.0)
                           : 0.0;
#endif
    o_Color = vec4(mix(color, u_FogColor, fog), v_Color.a * texel.a);
}
)";

// The inputs keep the locations they have in the mesh vertex shader, so buffers laid out for
// meshes can feed this one too; move a location in one and the other must follow.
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

// No colour is written: the depth comes from the rasteriser, so an empty main is enough.
const std::string_view kDepthFragment = R"(
void main() {
}
)";

// The quad is spread along u_Right and u_Up, so it faces the camera when those are the camera's
// axes. With corners at -0.5 and 0.5, the w of a_PositionSize is the full width in world units.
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

// Opacity is full up to 0.25 from the centre and gone at 0.5; at 0.375 it is half. Pixels at or
// below 0.004, about one step of an 8-bit channel, are discarded and so write neither colour nor
// depth. Fog here uses the true distance to the camera, not the view depth the meshes use, and
// tints only the colour, leaving alpha alone.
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

// The texture is sampled unconditionally, so a plain coloured quad needs a white texel bound, and
// an untinted image needs a white vertex colour. Alphas multiply as well: 0.5 and 0.5 give 0.25.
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
