#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "engine/assets/FieldCodec.hpp"

namespace Engine {

// The built-in shapes, each centred on its object and fitting the unit cube:
// Box 1 × 1 × 1; Cylinder of diameter 1 and height 1 along y; Sphere of diameter 1;
// Plane 1 × 1 in x and z facing +y (scale it up for a road); Quad 1 × 1 in x and y facing −z,
// towards a camera that looks along +z.
enum class PrimitiveMesh : std::uint8_t { Box, Cylinder, Sphere, Plane, Quad };
inline constexpr std::size_t kPrimitiveMeshCount = 5;

struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    // Triangles, clockwise seen from outside (the front face in a left-handed world).
    std::vector<std::uint32_t> indices;
};

// "Box", "Cylinder", "Sphere", "Plane" or "Quad".
std::string_view PrimitiveMeshName(PrimitiveMesh mesh);
std::optional<PrimitiveMesh> ParsePrimitiveMesh(std::string_view name);

// How finely the round shapes (cylinder, sphere) are divided: in full, 24 segments around and
// a sphere 12 rings high; coarse, half as many of each, for a renderer whose triangles cost
// (a quarter of a sphere's triangles). Boxes and flat shapes are the same in both.
enum class MeshDetail : std::uint8_t { Full, Coarse };
inline constexpr std::size_t kMeshDetailCount = 2;

// The shape's vertices, built once and shared.
const MeshData& PrimitiveMeshData(PrimitiveMesh mesh, MeshDetail detail = MeshDetail::Full);
// Radius of the sphere about the object's origin that holds the unit-scale shape.
inline constexpr float kPrimitiveBoundingRadius = 0.8660254f;

// Content names a mesh by its name: "m_Mesh": "Cylinder".
template <>
struct FieldCodec<PrimitiveMesh> {
    static bool Read(const nlohmann::json& value, PrimitiveMesh& out, const FieldContext& context,
                     std::string& error);
};

}  // namespace Engine
