/*
 * Generates the built-in meshes in code and finds them by enum value or by name. Each shape
 * function feeds a Builder, which collects vertices and indices and fixes the winding of each
 * triangle, then hands over the finished MeshData. PrimitiveMeshData builds the whole set once, at
 * two levels of detail, and returns references into it. The shapes are centred on the origin and
 * span one unit, from -0.5 to 0.5.
 */
#include "engine/render/Mesh.hpp"

#include <cmath>

#include <glm/gtc/constants.hpp>

namespace Engine {

namespace {

// Indexed by the PrimitiveMesh value, so this order, the enum's and that of the table in
// PrimitiveMeshData must agree.
constexpr std::array<std::string_view, kPrimitiveMeshCount> kNames = {"Box", "Cylinder", "Sphere",
                                                                      "Plane", "Quad"};
// Segments around a round shape and rings of a sphere, in full detail.
constexpr int kRoundSegments = 24;
constexpr int kSphereRings = 12;

// Accumulates one mesh. Vertices are added first and triangles refer to them by the returned
// index; Take moves the mesh out, so it comes last.
class Builder {
  public:
    std::uint32_t Vertex(const glm::vec3& position, const glm::vec3& normal, const glm::vec2& uv) {
        m_Mesh.vertices.push_back({position, normal, uv});
        return static_cast<std::uint32_t>(m_Mesh.vertices.size() - 1);
    }
    // Wind the triangle so that its geometric normal agrees with `outward`.
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, const glm::vec3& outward) {
        const auto& v = m_Mesh.vertices;
        // The cross product's sign tells which way a, b, c faces. For the plane, b - a is (1, 0,
        // 0) and c - a is (1, 0, 1), giving (0, -1, 0); against an outward of +y the dot product
        // is -1, so b and c swap. Only the sign matters, so outward need not have unit length.
        glm::vec3 normal = glm::cross(v[b].position - v[a].position, v[c].position - v[a].position);
        if (glm::dot(normal, outward) < 0.0f) {
            std::swap(b, c);
        }
        m_Mesh.indices.insert(m_Mesh.indices.end(), {a, b, c});
    }
    // A flat four-sided face with corners in order around it.
    void Face(const glm::vec3& center, const glm::vec3& u, const glm::vec3& v,
              const glm::vec3& normal) {
        // u and v are half edges, so the corners lie at the centre plus or minus each. The two
        // triangles share the diagonal from a to c.
        std::uint32_t a = Vertex(center - u - v, normal, {0.0f, 0.0f});
        std::uint32_t b = Vertex(center + u - v, normal, {1.0f, 0.0f});
        std::uint32_t c = Vertex(center + u + v, normal, {1.0f, 1.0f});
        std::uint32_t d = Vertex(center - u + v, normal, {0.0f, 1.0f});
        Triangle(a, b, c, normal);
        Triangle(a, c, d, normal);
    }
    // The reference points into the vertex vector, so a later Vertex call may invalidate it.
    const glm::vec3& Position(std::uint32_t index) const { return m_Mesh.vertices[index].position; }
    MeshData Take() { return std::move(m_Mesh); }

  private:
    MeshData m_Mesh;
};

MeshData BuildBox() {
    Builder builder;
    const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        // The other two axes, taken cyclically, span the face: for y (axis 1) they are z and x.
        // Both sides use the same u and v, which mirrors the winding of one of them; Triangle
        // corrects that.
        glm::vec3 u = axes[(axis + 1) % 3] * 0.5f;
        glm::vec3 v = axes[(axis + 2) % 3] * 0.5f;
        for (float side : {1.0f, -1.0f}) {
            glm::vec3 normal = axes[axis] * side;
            // Each face gets four vertices of its own, 24 in all, because a corner shared between
            // faces could not carry three different normals.
            builder.Face(normal * 0.5f, u, v, normal);
        }
    }
    return builder.Take();
}

// Emits each segment on its own, with a side face and a wedge of both caps: 10 vertices and 4
// triangles, so 240 and 96 at 24 segments. It needs at least 3 segments; with 2, n0 and n1 cancel
// and give no outward direction.
MeshData BuildCylinder(int segments) {
    Builder builder;
    const float step = glm::two_pi<float>() / static_cast<float>(segments);
    for (int i = 0; i < segments; ++i) {
        float a0 = step * static_cast<float>(i);
        float a1 = step * static_cast<float>(i + 1);
        glm::vec3 n0(std::cos(a0), 0.0f, std::sin(a0));
        glm::vec3 n1(std::cos(a1), 0.0f, std::sin(a1));
        float u0 = static_cast<float>(i) / static_cast<float>(segments);
        // The last segment ends at u = 1 rather than wrapping to 0, so the texture closes at the
        // seam without running backwards.
        float u1 = static_cast<float>(i + 1) / static_cast<float>(segments);
        std::uint32_t b0 = builder.Vertex(n0 * 0.5f + glm::vec3(0, -0.5f, 0), n0, {u0, 0.0f});
        std::uint32_t b1 = builder.Vertex(n1 * 0.5f + glm::vec3(0, -0.5f, 0), n1, {u1, 0.0f});
        std::uint32_t t0 = builder.Vertex(n0 * 0.5f + glm::vec3(0, 0.5f, 0), n0, {u0, 1.0f});
        std::uint32_t t1 = builder.Vertex(n1 * 0.5f + glm::vec3(0, 0.5f, 0), n1, {u1, 1.0f});
        // Points at the middle of the side face, between its two edge normals.
        glm::vec3 side = n0 + n1;
        builder.Triangle(b0, b1, t1, side);
        builder.Triangle(b0, t1, t0, side);
        for (float y : {0.5f, -0.5f}) {
            // Turns y = 0.5 or -0.5 into a unit normal up or down. The caps repeat the rim
            // positions because the side vertices carry radial normals.
            glm::vec3 normal(0.0f, y * 2.0f, 0.0f);
            std::uint32_t c = builder.Vertex({0.0f, y, 0.0f}, normal, {0.5f, 0.5f});
            std::uint32_t e0 = builder.Vertex(n0 * 0.5f + glm::vec3(0, y, 0), normal,
                                              glm::vec2(0.5f) + glm::vec2(n0.x, n0.z) * 0.5f);
            std::uint32_t e1 = builder.Vertex(n1 * 0.5f + glm::vec3(0, y, 0), normal,
                                              glm::vec2(0.5f) + glm::vec2(n1.x, n1.z) * 0.5f);
            builder.Triangle(c, e0, e1, normal);
        }
    }
    return builder.Take();
}

MeshData BuildSphere(int segments, int rings) {
    Builder builder;
    std::vector<std::uint32_t> grid;
    // Both loops include their end value. The extra column repeats the first one's positions with
    // u = 1 instead of 0 for the texture seam, and every column has its own vertex at each pole.
    for (int ring = 0; ring <= rings; ++ring) {
        const float v = static_cast<float>(ring) / static_cast<float>(rings);
        const float polar = glm::pi<float>() * v;
        for (int segment = 0; segment <= segments; ++segment) {
            const float u = static_cast<float>(segment) / static_cast<float>(segments);
            const float azimuth = glm::two_pi<float>() * u;
            glm::vec3 normal(std::sin(polar) * std::cos(azimuth), std::cos(polar),
                             std::sin(polar) * std::sin(azimuth));
            grid.push_back(builder.Vertex(normal * 0.5f, normal, {u, 1.0f - v}));
        }
    }
    const auto ringCount = static_cast<std::size_t>(rings);
    const auto segmentCount = static_cast<std::size_t>(segments);
    // Vertices per ring, the stride through grid. With 24 segments it is 25, so ring 1, segment 2
    // has a = 27, b = 28, c = 52 and d = 53.
    const std::size_t row = segmentCount + 1;
    for (std::size_t ring = 0; ring < ringCount; ++ring) {
        for (std::size_t segment = 0; segment < segmentCount; ++segment) {
            std::uint32_t a = grid[ring * row + segment];
            std::uint32_t b = grid[ring * row + segment + 1];
            std::uint32_t c = grid[(ring + 1) * row + segment];
            std::uint32_t d = grid[(ring + 1) * row + segment + 1];
            // On a sphere about the origin the face's centre points outward.
            glm::vec3 outward = builder.Position(a) + builder.Position(d);
            // At the top pole a and b coincide, so this triangle would have no area; at the bottom
            // the same holds for c and d. Full detail thus gives 24 * (2 * 12 - 2) = 528
            // triangles.
            if (ring != 0) {
                builder.Triangle(a, b, d, outward);
            }
            if (ring + 1 != ringCount) {
                builder.Triangle(a, d, c, outward);
            }
        }
    }
    return builder.Take();
}

MeshData BuildPlane() {
    Builder builder;
    builder.Face({0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.5f}, {0.0f, 1.0f, 0.0f});
    return builder.Take();
}

MeshData BuildQuad() {
    Builder builder;
    // Faces -z, whereas the plane lies flat and faces +y.
    builder.Face({0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}, {0.0f, 0.0f, -1.0f});
    return builder.Take();
}

}  // namespace

std::string_view PrimitiveMeshName(PrimitiveMesh mesh) {
    return kNames[static_cast<std::size_t>(mesh)];
}

// The match is exact and case-sensitive: "Box" is found, "box" gives nothing.
std::optional<PrimitiveMesh> ParsePrimitiveMesh(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) {
            return static_cast<PrimitiveMesh>(i);
        }
    }
    return std::nullopt;
}

const MeshData& PrimitiveMeshData(PrimitiveMesh mesh, MeshDetail detail) {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // The outer index is the detail, the inner one the mesh; the second row halves segments and
    // rings, while flat shapes are the same in both.
    static const std::array<std::array<MeshData, kPrimitiveMeshCount>, kMeshDetailCount> meshes = {
        {{BuildBox(), BuildCylinder(kRoundSegments), BuildSphere(kRoundSegments, kSphereRings),
          BuildPlane(), BuildQuad()},
         {BuildBox(), BuildCylinder(kRoundSegments / 2),
          BuildSphere(kRoundSegments / 2, kSphereRings / 2), BuildPlane(), BuildQuad()}}};
    return meshes[static_cast<std::size_t>(detail)][static_cast<std::size_t>(mesh)];
}

bool FieldCodec<PrimitiveMesh>::Read(const nlohmann::json& value, PrimitiveMesh& out,
                                     const FieldContext&, std::string& error) {
    if (value.is_string()) {
        // An unknown name falls through to the same error as a value that is not a string, and out
        // is left as it was.
        if (auto mesh = ParsePrimitiveMesh(value.get<std::string>())) {
            out = *mesh;
            return true;
        }
    }
    error = "expected one of \"Box\", \"Cylinder\", \"Sphere\", \"Plane\", \"Quad\"";
    return false;
}

}  // namespace Engine
