#pragma once

#include <cstdint>
#include <vector>

#include "engine/serialization/Graph.hpp"
#include "engine/serialization/Result.hpp"

namespace Engine::Nrbf {

// Write the graph as one stream, in the shapes the platform's binary serializer emits:
// - ids count up from 1 (the root) in order of first encounter, libraries sharing the count,
//   each BinaryLibrary record written just before the first record that needs it;
// - a class is written with its member types (records 4 and 5), and every further instance of
//   the same class as ClassWithId reusing that metadata;
// - a string is written where it first occurs and referenced by id afterwards (equal texts
//   count as the same string);
// - an object in a member or element is written as a reference and follows later as its own
//   record, in order of first reference; so shared objects and cycles are written once;
// - one-dimensional arrays of a primitive, object or string use records 15, 16 and 17, all
//   others BinaryArray; a run of nulls in an array is one record (10, 13 or 14).
//
// Fails, naming the class or array, when the graph breaks its own declarations: a value that
// does not fit its member type, a value count that differs from the member count or the
// array's lengths, a root that is neither an object nor a string.
Result<std::vector<std::uint8_t>> Write(const Graph& graph);

}  // namespace Engine::Nrbf
