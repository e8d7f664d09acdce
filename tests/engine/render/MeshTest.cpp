/*
 * Checks the built-in shapes that the renderer draws from shared vertex and index data. One set of
 * cases runs for the five shapes given at the instantiation and looks at geometry in both levels
 * of detail and at the shape's name. The rest compare triangle counts between the levels and pin
 * down which way the flat shapes face. A new shape has to be added to the instantiation to be
 * covered.
 */
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "engine/render/Mesh.hpp"

namespace {

using Engine::PrimitiveMesh;

class PrimitiveMeshTest : public ::testing::TestWithParam<PrimitiveMesh> {};

// Every shape, in each detail, fits the unit cube, has unit normals, and winds each triangle
// so that its face points the way its vertex normals do (back-face culling depends on it).
TEST_P(PrimitiveMeshTest, FitsTheUnitCubeAndFacesOutward) {
    for (const auto detail : {Engine::MeshDetail::Full, Engine::MeshDetail::Coarse}) {
        // Adds the detail to failure messages, which would otherwise not tell the two rounds
        // apart.
        SCOPED_TRACE(static_cast<int>(detail));
        const Engine::MeshData& mesh = Engine::PrimitiveMeshData(GetParam(), detail);
        ASSERT_FALSE(mesh.indices.empty());
        ASSERT_EQ(mesh.indices.size() % 3, 0u);
        for (const Engine::MeshVertex& vertex : mesh.vertices) {
            // Bounds the distance from the origin. The per-axis limits alone would let a corner
            // reach about 0.866.
            EXPECT_LE(glm::length(vertex.position), Engine::kPrimitiveBoundingRadius + 1e-5f);
            EXPECT_LE(glm::abs(vertex.position.x), 0.5f + 1e-5f);
            EXPECT_LE(glm::abs(vertex.position.y), 0.5f + 1e-5f);
            EXPECT_LE(glm::abs(vertex.position.z), 0.5f + 1e-5f);
            EXPECT_NEAR(glm::length(vertex.normal), 1.0f, 1e-4f);
        }
        for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
            ASSERT_LT(mesh.indices[i + 2], mesh.vertices.size());
            const auto& a = mesh.vertices[mesh.indices[i]];
            const auto& b = mesh.vertices[mesh.indices[i + 1]];
            const auto& c = mesh.vertices[mesh.indices[i + 2]];
            // The cross product gives the side from which the corners run counter-clockwise:
            // (0,0,0), (1,0,0), (0,1,0) gives +z. Swapping two indices of a triangle turns it
            // round.
            glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
            // A triangle with no area has no direction, so the comparison below would say nothing
            // about its winding.
            ASSERT_GT(glm::length(face), 0.0f) << "degenerate triangle " << i / 3;
            // The three normals are summed because on a round shape they differ; the face only has
            // to lie on their side.
            EXPECT_GT(glm::dot(face, a.normal + b.normal + c.normal), 0.0f) << "triangle " << i / 3;
        }
    }
}

TEST_P(PrimitiveMeshTest, ItsNameReadsBackAsTheSameShape) {
    // Parsing gives an optional, so a name that is not recognised fails here too.
    EXPECT_EQ(Engine::ParsePrimitiveMesh(Engine::PrimitiveMeshName(GetParam())), GetParam());
}

INSTANTIATE_TEST_SUITE_P(AllShapes, PrimitiveMeshTest,
                         ::testing::Values(PrimitiveMesh::Box, PrimitiveMesh::Cylinder,
                                           PrimitiveMesh::Sphere, PrimitiveMesh::Plane,
                                           PrimitiveMesh::Quad),
                         [](const auto& shape) {
                             // The shape's name becomes part of the test's name, so it must be
                             // unique and made of letters, digits or underscores.
                             return std::string(Engine::PrimitiveMeshName(shape.param));
                         });

TEST(PrimitiveMeshNames, UnknownOrDifferentlyCasedNamesAreNotShapes) {
    // Matching is exact: the shape is called "Box", so neither the lower-case form nor a synonym
    // is accepted.
    EXPECT_FALSE(Engine::ParsePrimitiveMesh("box").has_value());
    EXPECT_FALSE(Engine::ParsePrimitiveMesh("").has_value());
    EXPECT_FALSE(Engine::ParsePrimitiveMesh("Cube").has_value());
}

TEST(PrimitiveMeshShapes, CoarseRoundShapesHaveFewerTrianglesAndTheRestTheSame) {
    auto triangles = [](PrimitiveMesh mesh, Engine::MeshDetail detail) {
        return Engine::PrimitiveMeshData(mesh, detail).indices.size() / 3;
    };
    using Engine::MeshDetail;
    // The coarse sphere drops from 528 triangles to 120 and the coarse cylinder from 96 to 48.
    // Changing the tessellation means changing these numbers.
    EXPECT_EQ(triangles(PrimitiveMesh::Sphere, MeshDetail::Full), 24u * 22u);
    EXPECT_EQ(triangles(PrimitiveMesh::Sphere, MeshDetail::Coarse), 12u * 10u);
    EXPECT_EQ(triangles(PrimitiveMesh::Cylinder, MeshDetail::Full), 24u * 4u);
    EXPECT_EQ(triangles(PrimitiveMesh::Cylinder, MeshDetail::Coarse), 12u * 4u);
    for (const auto mesh : {PrimitiveMesh::Box, PrimitiveMesh::Plane, PrimitiveMesh::Quad}) {
        EXPECT_EQ(triangles(mesh, MeshDetail::Coarse), triangles(mesh, MeshDetail::Full));
    }
    // A coarse sphere is still a sphere of diameter 1: every vertex lies on it.
    for (const auto& vertex :
         Engine::PrimitiveMeshData(PrimitiveMesh::Sphere, MeshDetail::Coarse).vertices) {
        EXPECT_NEAR(glm::length(vertex.position), 0.5f, 1e-5f);
    }
}

TEST(PrimitiveMeshShapes, PlaneFacesUpAndQuadFacesTheCamera) {
    for (const auto& vertex : Engine::PrimitiveMeshData(PrimitiveMesh::Plane).vertices) {
        EXPECT_EQ(vertex.normal, glm::vec3(0.0f, 1.0f, 0.0f));
    }
    for (const auto& vertex : Engine::PrimitiveMeshData(PrimitiveMesh::Quad).vertices) {
        // Cameras look along their own +z, so a quad facing -z is turned towards a camera that has
        // not been rotated.
        EXPECT_EQ(vertex.normal, glm::vec3(0.0f, 0.0f, -1.0f));
    }
}

}  // namespace
