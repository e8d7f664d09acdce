/*
 * Tests reading streams into graphs and turning graphs into plain JSON. Real samples are checked
 * against a manifest, while StreamBuilder supplies hand-made bytes for cycles, untyped records,
 * multi-dimensional arrays and limits. The last tests skip the reader and build their graphs
 * directly in order to reach the JSON converter's own limits and its UTF-8 repair. Sharing is
 * checked by node identity, since equal values alone would not show that two references lead to
 * one object.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/serialization/Nrbf.hpp"
#include "tests/engine/serialization/StreamFiles.hpp"

namespace {

using namespace Engine::Nrbf;
using nlohmann::json;
using Testing::StreamBuilder;

// Uses EXPECT because ASSERT needs a void function. After a failure the caller gets an empty
// graph, whose null root is then caught by the caller's own checks.
Graph ReadOk(const std::vector<std::uint8_t>& bytes) {
    auto read = Read(bytes);
    EXPECT_TRUE(read.Ok()) << read.Error();
    return read.Ok() ? read.Take() : Graph();
}

TEST(NrbfReader, RealStreamsDecodeToTheirManifestValues) {
    const auto dir = Testing::RealStreamsDir();
    const auto manifestPath = dir / "manifest.json";
    ASSERT_TRUE(std::filesystem::exists(manifestPath))
        << "missing " << manifestPath << ": the real serializer samples are part of the tree";
    std::ifstream in(manifestPath);
    const json manifest = json::parse(in);
    // An empty manifest would let the loop below pass without testing a sample.
    ASSERT_FALSE(manifest.empty());

    for (const json& entry : manifest) {
        const std::string name = entry.at("name");
        SCOPED_TRACE(name);
        const auto bytes = Testing::ReadBytes(dir / (name + ".bin"));
        // Also catches a missing file, which ReadBytes returns as no bytes.
        ASSERT_EQ(bytes.size(), entry.at("bytes").get<std::size_t>());
        const Graph graph = ReadOk(bytes);
        auto converted = ToJson(graph);
        ASSERT_TRUE(converted.Ok()) << converted.Error();
        json values = converted.Take();
        const json& expected = entry.at("expected");
        // The converter wraps a root that is not a class in "$root". Without that key the root is
        // a class, whose name and library the manifest lists in separate fields.
        if (!expected.contains("$root")) {
            const Class* root = graph.Root.AsClass();
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(root->Name(), entry.at("root_class").get<std::string>());
            EXPECT_EQ(root->Info().Library,
                      entry.at("library").is_null() ? "" : entry.at("library").get<std::string>());
            // The expected values carry no "$class", and the name has already been compared above.
            values.erase("$class");
        }
        EXPECT_EQ(values, expected);
    }
}

TEST(NrbfReader, ListOfUserClassKeepsTypesAndSharesClassMetadata) {
    const Graph graph =
        ReadOk(Testing::ReadBytes(Testing::RealStreamsDir() / "wf_list_of_user_class.bin"));
    ASSERT_NE(graph.Root.AsClass(), nullptr);
    const Class& list = *graph.Root.AsClass();
    const std::string library =
        "BinaryFormatTests, Version=9.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
    // The list's first member holds its backing array, so the declared type is the array type
    // Point[] together with its library.
    EXPECT_EQ(list.Info().MemberTypes[0],
              MemberType::OfClass("BinaryFormatTests.FormatterTests.Point[]", library));

    auto items = ListItems(list);
    ASSERT_TRUE(items.Ok()) << items.Error();
    ASSERT_EQ(items.Get().size(), 2u);
    const Class* first = items.Get()[0].AsClass();
    const Class* second = items.Get()[1].AsClass();
    ASSERT_TRUE(first != nullptr && second != nullptr);
    // The second point is a ClassWithId record: same metadata object, not a copy.
    EXPECT_EQ(first->SharedInfo(), second->SharedInfo());
    EXPECT_EQ(first->Info().Library, library);
    EXPECT_EQ(second->Find("X")->Primitive(), PrimitiveValue::Int32(4));
}

TEST(NrbfReader, RepeatedStringsShareOneText) {
    const Graph graph =
        ReadOk(Testing::ReadBytes(Testing::RealStreamsDir() / "tv_string_array_nulls_refs.bin"));
    ASSERT_NE(graph.Root.AsArray(), nullptr);
    const Array& array = *graph.Root.AsArray();
    // Must hold before the accesses to items 7 and 8 below.
    ASSERT_EQ(array.Size(), 9u);
    EXPECT_EQ(array.Items[0].SharedString(), array.Items[7].SharedString());
    EXPECT_EQ(array.Items[3].SharedString(), array.Items[8].SharedString());
}

TEST(NrbfReader, CyclesAndSharedObjectsAreNodesAndPlainValuesRefuseCycles) {
    // object[] { node, node } where node.Next refers to node itself.
    StreamBuilder stream;
    // Both elements are references to id 2, which no record has defined yet. The reader must
    // accept a forward reference and fill it in once the class record on the next line arrives.
    stream.Header().U8(16).I32(1).I32(2).U8(9).I32(2).U8(9).I32(2);
    stream.U8(4).I32(2).Text("Node").I32(1).Text("Next").U8(2).U8(9).I32(2).End();
    const Graph graph = ReadOk(stream.Bytes());
    ASSERT_NE(graph.Root.AsArray(), nullptr);
    const Array& root = *graph.Root.AsArray();
    Class* node = root.Items[0].AsClass();
    ASSERT_NE(node, nullptr);
    // Compares addresses: both elements and the node's own member must lead to one node.
    EXPECT_EQ(root.Items[1].AsClass(), node);
    EXPECT_EQ(node->Find("Next")->AsClass(), node);

    auto converted = ToJson(graph);
    // The graph can represent a cycle, but nested JSON values cannot, so conversion has to report
    // it instead of recursing without end.
    ASSERT_FALSE(converted.Ok());
    EXPECT_EQ(converted.Error(), "cycle: object id 2 (class 'Node') contains itself");
}

TEST(NrbfReader, ReadsRecordsWithoutTypeInformationAndInlineObjects) {
    // A class without member types (record 3) holding an inline class without types
    // (record 2), a typed primitive (record 8) and a string given as a primitive.
    StreamBuilder stream;
    stream.Header().U8(12).I32(3).Text("Lib");
    // The library id 3 comes after the member names, and no type list follows. Each member value
    // therefore has to be a record that states its own kind.
    stream.U8(3).I32(1).Text("Holder").I32(3).Text("Inner").Text("Count").Text("Label").I32(3);
    // The inline class holds one member, and the byte 10 is its null value.
    stream.U8(2).I32(4).Text("System.Tuple").I32(1).Text("Item1").U8(10);
    stream.U8(8).U8(8).I32(42);
    stream.U8(8).U8(18).Text("hi").End();
    const Graph graph = ReadOk(stream.Bytes());
    auto converted = ToJson(graph);
    ASSERT_TRUE(converted.Ok()) << converted.Error();
    // Object comparison in nlohmann::json ignores key order, so "Inner" may stand last here
    // although it is first in the stream.
    EXPECT_EQ(converted.Get(), json::parse(R"({"$class": "Holder", "Count": 42, "Label": "hi",
        "Inner": {"$class": "System.Tuple", "Item1": null}})"));
    ASSERT_NE(graph.Root.AsClass(), nullptr);
    EXPECT_EQ(graph.Root.AsClass()->Info().Library, "Lib");
}

TEST(NrbfReader, MultiDimensionalArraysNestByDimension) {
    // int[2,3] and an empty int[0,4].
    StreamBuilder stream;
    stream.Header().U8(16).I32(1).I32(2).U8(9).I32(2).U8(9).I32(3);
    // Array id 2 has shape 2, rank 2 and lengths 2 and 3, followed by the primitive marker and the
    // Int32 kind. Its 2 * 3 = 6 values follow with the last dimension running fastest, so the
    // fourth value, 4, lands in row 1, column 0.
    stream.U8(7).I32(2).U8(2).I32(2).I32(2).I32(3).U8(0).U8(8);
    for (std::int32_t value = 1; value <= 6; ++value) {
        stream.I32(value);
    }
    // Lengths 0 and 4 multiply to zero elements, so the end record follows at once and the result
    // is an empty outer list.
    stream.U8(7).I32(3).U8(2).I32(2).I32(0).I32(4).U8(0).U8(8).End();
    const Graph graph = ReadOk(stream.Bytes());
    auto converted = ToJson(graph);
    ASSERT_TRUE(converted.Ok()) << converted.Error();
    EXPECT_EQ(converted.Get(), json::parse(R"({"$root": [[[1, 2, 3], [4, 5, 6]], []]})"));
}

TEST(NrbfReader, LimitsRefuseOversizedGraphs) {
    // object[100] of nulls in one run: fine by default, too many values for a limit of 50.
    StreamBuilder stream;
    stream.Header().U8(16).I32(1).I32(100).U8(14).I32(100).End();
    EXPECT_TRUE(Read(stream.Bytes()).Ok());
    // The declared length of 100 already exceeds 50. The error points at the array record at
    // offset 17, not at the null run that starts 9 bytes later, at 26.
    auto limited = Read(stream.Bytes(), ReadLimits{256, 50});
    ASSERT_FALSE(limited.Ok());
    EXPECT_EQ(limited.Error(),
              "the graph would hold more than 50 values (the reader's limit) at offset 17");
}

TEST(NrbfJson, LimitsBoundDeepAndExpandingGraphs) {
    // A chain of 300 objects, and a ladder where each level refers twice to the next, so the
    // plain form doubles per level.
    Graph chain;
    // The members are added before the first AddClass, because the loops below write to value
    // slots that a new node must already have.
    auto link = std::make_shared<ClassInfo>();
    link->Add("Next", MemberType::OfObject()).Add("Other", MemberType::OfObject());
    Class* head = &chain.AddClass(link);
    chain.Root = Value(*head);
    for (int i = 0; i < 300; ++i) {
        Class& next = chain.AddClass(link);
        // Value refers to the node and does not copy it, so linking a node before its own members
        // are set works. The loop also relies on node addresses staying valid while more nodes are
        // added.
        head->Values[0] = Value(next);
        head = &next;
    }
    // The chain is 301 objects long and so passes the default depth of 256.
    auto deep = ToJson(chain);
    ASSERT_FALSE(deep.Ok());
    EXPECT_NE(deep.Error().find("nests deeper than 256 levels"), std::string::npos) << deep.Error();

    Graph ladder;
    Class* rung = &ladder.AddClass(link);
    ladder.Root = Value(*rung);
    for (int i = 0; i < 40; ++i) {
        Class& next = ladder.AddClass(link);
        // Only 41 nodes exist, but written out as a tree they would be 2^41 - 1 objects. Its 40
        // links stay far below the depth limit of 256, so the value limit has to stop the
        // conversion.
        rung->Values = {Value(next), Value(next)};
        rung = &next;
    }
    auto wide = ToJson(ladder, JsonLimits{256, 10000, 1 << 20});
    ASSERT_FALSE(wide.Ok());
    EXPECT_NE(wide.Error().find("expands to more than 10000 values"), std::string::npos)
        << wide.Error();
}

TEST(NrbfJson, TextReplacesInvalidUtf8) {
    Graph graph;
    graph.Root = Value(std::string("ok\xff"));
    auto text = ToJsonText(graph, -1);
    ASSERT_TRUE(text.Ok()) << text.Error();
    // EF BF BD is U+FFFD in UTF-8, standing in for the single bad byte.
    EXPECT_EQ(text.Get(), "{\"$root\":\"ok\xEF\xBF\xBD\"}");
}

}  // namespace
