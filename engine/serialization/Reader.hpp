#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/serialization/Graph.hpp"
#include "engine/serialization/Result.hpp"

namespace Engine::Nrbf {

// Bounds on what one stream may make the reader build; streams are outside input.
struct ReadLimits {
    // Records nested inside member or element positions.
    std::size_t MaxDepth = 256;
    // Member and element slots of all objects together (packed primitive elements, which
    // cost their own bytes in the stream, are bounded by the input size instead).
    std::size_t MaxValues = std::size_t{1} << 22;
};

// Read one stream, from its header up to its MessageEnd record, into a graph whose root is
// the header's root object. References are resolved after the whole stream is read, so they
// may point forwards or back and may form cycles. Bytes after MessageEnd are not looked at,
// as the platform's own reader leaves them in the stream.
//
// Fails, with a text naming the byte offset, for anything malformed: a truncated stream,
// an unknown record, type or primitive code, a length that exceeds the bytes remaining, a
// duplicate or missing object id, nesting or size beyond the limits.
Result<Graph> Read(std::span<const std::uint8_t> data, const ReadLimits& limits = {});

}  // namespace Engine::Nrbf
