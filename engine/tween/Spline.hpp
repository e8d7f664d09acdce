#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/BlockPool.hpp"

namespace Engine {

// How a path joins its points: straight segments, or a Catmull-Rom curve that passes through
// every point with a smooth tangent.
enum class PathType : uint8_t { Linear, CatmullRom };

// The point at t in [0, 1] of the Catmull-Rom segment from p1 to p2 (p0 and p3 shape the tangents).
glm::vec3 CatmullRom(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                     const glm::vec3& p3, float t);

// A path through a list of points, walked by distance along it so that equal steps of distance
// cover equal lengths of the curve.
class PathCurve {
  public:
    PathCurve() = default;
    PathCurve(PoolVector<glm::vec3> points, PathType type);

    // How many distances a path of that many points keeps.
    static std::size_t SampleCount(std::size_t points, PathType type);

    float Length() const { return m_Length; }
    const PoolVector<glm::vec3>& Points() const { return m_Points; }
    // The point at a distance from the first point, clamped to the path.
    glm::vec3 PointAtDistance(float distance) const;

  private:
    glm::vec3 SegmentPoint(std::size_t segment, float t) const;

    // From the block pool: a path tween makes one each time it starts.
    PoolVector<glm::vec3> m_Points;
    PathType m_Type = PathType::Linear;
    // Distance from the start to each sample; sample k lies at parameter k / m_Subdivisions.
    PoolVector<float> m_SampleDistances;
    std::size_t m_Subdivisions = 1;
    float m_Length = 0.0f;
};

}  // namespace Engine
