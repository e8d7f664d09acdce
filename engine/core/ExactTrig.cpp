#include "engine/core/ExactTrig.hpp"

#include <cmath>

namespace Engine {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// The angle moved into [-pi, pi] by whole turns; exact enough for any angle a body turns by in
// a step, and the same everywhere (nearbyint and the rest are exact operations).
double Reduced(float x) {
    const double angle = static_cast<double>(x);
    return angle - std::nearbyint(angle / kTwoPi) * kTwoPi;
}

// Taylor series to the 25th (26th) power, nested: below 1e-14 off on [-pi, pi], far under a
// float's step.
double SinSeries(double x) {
    const double x2 = x * x;
    double sum = 0.0;
    for (int n = 25; n >= 3; n -= 2) {
        sum = (1.0 - sum * x2) / static_cast<double>(n * (n - 1));
    }
    return x * (1.0 - x2 * sum);
}

double CosSeries(double x) {
    const double x2 = x * x;
    double sum = 0.0;
    for (int n = 26; n >= 2; n -= 2) {
        sum = (1.0 - sum * x2) / static_cast<double>(n * (n - 1));
    }
    return 1.0 - x2 * sum;
}

}  // namespace

float ExactSin(float x) {
    if (!std::isfinite(x)) {
        return x - x;
    }
    return static_cast<float>(SinSeries(Reduced(x)));
}

float ExactCos(float x) {
    if (!std::isfinite(x)) {
        return x - x;
    }
    return static_cast<float>(CosSeries(Reduced(x)));
}

}  // namespace Engine
