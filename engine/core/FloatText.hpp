#pragma once

#include <span>
#include <string>
#include <string_view>

// Floating-point numbers to and from text, independent of the locale and the same on every
// standard library (the browser build's has no floating-point <charconv>).
namespace Engine::FloatText {

// Exactly `fractionDigits` digits after the point, the exact value correctly rounded
// (fractionDigits 0: no point).
std::string Fixed(double value, int fractionDigits);

// The same text written into `buffer`, for callers that must not allocate; empty when it
// does not fit (fractionDigits + 320 characters always do).
std::string_view Fixed(double value, int fractionDigits, std::span<char> buffer);

// The shortest digits that read back as the same value, in scientific form: "1.25e+01",
// "-5e-324". Infinities and NaN as "inf", "-inf", "nan".
std::string Shortest(double value);
std::string Shortest(float value);

// The same shortest digits in the shorter of the plain and the scientific forms, plain on a
// tie: "59.5", "100", "1e-07" (the standard library's default form of a number).
std::string Decimal(double value);
std::string Decimal(float value);

// The whole text as a number ("12", "-0.5", "1e3", "inf"); false, with `out` untouched, for
// anything else: blanks, a leading '+', hexadecimal, trailing characters, out of range.
bool Parse(std::string_view text, float& out);
bool Parse(std::string_view text, double& out);

}  // namespace Engine::FloatText
