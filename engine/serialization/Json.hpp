#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/serialization/Graph.hpp"
#include "engine/serialization/Result.hpp"

namespace Engine::Nrbf {

// Bounds on the plain form of a graph: shared objects are expanded at every place they occur,
// so a small graph can stand for a huge tree.
struct JsonLimits {
    std::size_t MaxDepth = 256;
    // JSON values produced, all together.
    std::size_t MaxValues = std::size_t{1} << 24;
    // Bytes of string text produced, all together.
    std::size_t MaxTextBytes = std::size_t{256} << 20;
};

// The graph as plain JSON values, for dumps and comparisons:
// - a class is an object of its members by name, plus "$class" with the class's name;
// - an array is a JSON array (nested by dimension when it has several), a string a string;
// - Boolean and integer kinds are numbers (TimeSpan as its ticks), Double and Single numbers,
//   Char a one-character string, Decimal its text, DateTime {"ticks": …, "kind": …};
// - a root that is not a class is wrapped as {"$root": X}.
// Fails on a cycle (naming the object) and beyond the limits. Strings are bytes as stored and
// may hold invalid UTF-8; ToJsonText replaces it, as nlohmann's dump() would otherwise throw.
Result<nlohmann::json> ToJson(const Graph& graph, const JsonLimits& limits = {});
// ToJson written as text (indent < 0: one line), invalid UTF-8 replaced by U+FFFD.
Result<std::string> ToJsonText(const Graph& graph, int indent = 2, const JsonLimits& limits = {});

}  // namespace Engine::Nrbf
