/*
 * Builds a path through points that can be walked at an even pace. The constructor samples the
 * segments in order and stores the running distance at each sample. PointAtDistance looks a
 * distance up in that table and turns it into a segment and a parameter, where SegmentPoint
 * evaluates the curve. Distances add up straight lines between samples, so on curved paths they
 * are approximations.
 */
#include "engine/tween/Spline.hpp"

#include <algorithm>

namespace Engine {

namespace {
// Samples per curved segment for the distance table; straight segments need only their ends.
constexpr std::size_t kCurveSubdivisions = 16;
}  // namespace

glm::vec3 CatmullRom(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                     const glm::vec3& p3, float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    // At t = 0 only the first term is left and gives p1; at t = 1 the p0, p1 and p3 terms cancel
    // out and give p2.
    return 0.5f * ((2.0f * p1) + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

// Matches what the constructor stores: three points give 2 * 16 + 1 = 33 distances on a curve and
// 3 on straight segments.
std::size_t PathCurve::SampleCount(std::size_t points, PathType type) {
    const std::size_t subdivisions = type == PathType::CatmullRom ? kCurveSubdivisions : 1;
    return points < 2 ? 0 : (points - 1) * subdivisions + 1;
}

PathCurve::PathCurve(PoolVector<glm::vec3> points, PathType type)
    : m_Points(std::move(points)),
      m_Type(type),
      m_Subdivisions(type == PathType::CatmullRom ? kCurveSubdivisions : 1) {
    if (m_Points.size() < 2) {
        return;
    }
    const std::size_t segments = m_Points.size() - 1;
    m_SampleDistances.reserve(SampleCount(m_Points.size(), m_Type));
    m_SampleDistances.push_back(0.0f);
    glm::vec3 previous = m_Points.front();
    for (std::size_t segment = 0; segment < segments; ++segment) {
        // Step 0 is left out because it is the last sample of the segment before.
        for (std::size_t step = 1; step <= m_Subdivisions; ++step) {
            const float t = static_cast<float>(step) / static_cast<float>(m_Subdivisions);
            const glm::vec3 point = SegmentPoint(segment, t);
            m_Length += glm::length(point - previous);
            m_SampleDistances.push_back(m_Length);
            previous = point;
        }
    }
}

glm::vec3 PathCurve::SegmentPoint(std::size_t segment, float t) const {
    const glm::vec3& p1 = m_Points[segment];
    const glm::vec3& p2 = m_Points[segment + 1];
    if (m_Type == PathType::Linear) {
        return p1 + (p2 - p1) * t;
    }
    // The ends repeat themselves, so the curve starts and stops on its first and last points.
    const glm::vec3& p0 = segment > 0 ? m_Points[segment - 1] : p1;
    const glm::vec3& p3 = segment + 2 < m_Points.size() ? m_Points[segment + 2] : p2;
    return CatmullRom(p0, p1, p2, p3, t);
}

glm::vec3 PathCurve::PointAtDistance(float distance) const {
    if (m_Points.empty()) {
        return glm::vec3(0.0f);
    }
    // Written as a negation so that a NaN distance also ends up at the first point.
    if (m_Points.size() == 1 || !(distance > 0.0f)) {
        return m_Points.front();
    }
    if (distance >= m_Length) {
        return m_Points.back();
    }
    // With distances 0, 2, 5 on a linear path, distance 3 finds the entry 5, so sample is 1,
    // within is (3 - 2) / 3, and the point lies a third along segment 1. The checks above ensure
    // that an entry exists on both sides.
    auto above = std::upper_bound(m_SampleDistances.begin(), m_SampleDistances.end(), distance);
    const auto sample = static_cast<std::size_t>(above - m_SampleDistances.begin()) - 1;
    const float from = m_SampleDistances[sample];
    const float span = m_SampleDistances[sample + 1] - from;
    const float within = span > 0.0f ? (distance - from) / span : 0.0f;
    const std::size_t segment = sample / m_Subdivisions;
    const float t =
        (static_cast<float>(sample % m_Subdivisions) + within) / static_cast<float>(m_Subdivisions);
    return SegmentPoint(segment, t);
}

}  // namespace Engine
