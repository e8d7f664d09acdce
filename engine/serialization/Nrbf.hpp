#pragma once

// The engine's binary object serializer, byte-compatible with the platform's binary
// serialization format (MS-NRBF), used by the binary save form and the folder packs.
//
// Start here:
// - Graph.hpp: the value model (Graph owns Class and Array objects; Value is a member or
//   element: null, primitive, string or a reference to an object);
// - Reader.hpp: Read(bytes) -> Graph, safe on hostile input;
// - Writer.hpp: Write(graph) -> bytes, in the platform serializer's own shapes;
// - List.hpp: the generic List<T> shape (AddList, ListItems);
// - Json.hpp: ToJson / ToJsonText for dumps.
//
// Format version: the stream header says 1.0, the only version of the format there is.

#include "engine/serialization/Graph.hpp"
#include "engine/serialization/Json.hpp"
#include "engine/serialization/List.hpp"
#include "engine/serialization/Reader.hpp"
#include "engine/serialization/Writer.hpp"
