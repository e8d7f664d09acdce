/*
 * Tests the writer from three sides: exact bytes, values that survive a round trip, and graphs it
 * must refuse. Exact bytes come from real samples or from StreamBuilder, and round trips compare
 * the plain JSON of both graphs. The helpers WriteOk, ReadOk and Plain record a failure and hand
 * back an empty result, so a test continues to its own checks. Graphs are built by adding nodes
 * first and then linking them through Value, which refers to a node, so shared objects and cycles
 * need no special calls. Where JSON cannot show a property, such as identity or lower bounds, the
 * tests look at the nodes themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "engine/serialization/Nrbf.hpp"
#include "tests/engine/serialization/StreamFiles.hpp"

namespace {

using namespace Engine::Nrbf;
using Bytes = std::vector<std::uint8_t>;
using Testing::StreamBuilder;

// Ends up in the output as it stands, so it has to equal the text inside the real samples
// character for character.
const std::string TestLibrary =
    "BinaryFormatTests, Version=9.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
const std::string PackLibrary = "GZip, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// Returns no bytes after a failed write; a ReadOk that follows will then report a second failure.
Bytes WriteOk(const Graph& graph) {
    auto written = Write(graph);
    EXPECT_TRUE(written.Ok()) << written.Error();
    return written.Ok() ? written.Take() : Bytes();
}

Graph ReadOk(const Bytes& bytes) {
    auto read = Read(bytes);
    EXPECT_TRUE(read.Ok()) << read.Error();
    return read.Ok() ? read.Take() : Graph();
}

// Two failed conversions would both give null and compare equal, but the EXPECT here has already
// marked the test as failed.
nlohmann::json Plain(const Graph& graph) {
    auto converted = ToJson(graph);
    EXPECT_TRUE(converted.Ok()) << converted.Error();
    return converted.Ok() ? converted.Take() : nlohmann::json();
}

// Moves on by one byte after a match, so overlapping matches count as well: "aa" occurs twice in
// "aaa". The needle must not be empty, since an empty one matches at each position.
std::size_t Occurrences(const Bytes& haystack, const Bytes& needle) {
    std::size_t count = 0;
    for (auto at = haystack.begin();
         (at = std::search(at, haystack.end(), needle.begin(), needle.end())) != haystack.end();
         ++at) {
        ++count;
    }
    return count;
}

TEST(NrbfWriter, RewritesRealStreamsByteForByte) {
    for (const char* name : {"wf_sealed_int_null_string", "wf_list_of_user_class",
                             "wf_object_array_300_nulls", "tv_string_array_nulls_refs"}) {
        SCOPED_TRACE(name);
        const Bytes original =
            Testing::ReadBytes(Testing::RealStreamsDir() / (std::string(name) + ".bin"));
        // ReadBytes gives no bytes for a missing file; stopping here names the cause instead of a
        // read error.
        ASSERT_FALSE(original.empty())
            << "missing the real serializer samples in " << Testing::RealStreamsDir();
        // Equal bytes require more than equal values: object ids, record order, null runs and
        // references to earlier strings must all come out as in the sample.
        EXPECT_EQ(WriteOk(ReadOk(original)), original);
    }
}

TEST(NrbfWriter, GraphsBuiltInCodeMatchTheRealSerializer) {
    Graph sealed;
    auto fields = std::make_shared<ClassInfo>();
    fields->Name = "BinaryFormatTests.FormatterTests.SealedObjectWithIntStringFields";
    fields->Library = TestLibrary;
    // The order of the Add calls is the member order in the stream, and Values must follow it.
    fields->Add("Member1", MemberType::OfPrimitive(PrimitiveType::Int32))
        .Add("Member2", MemberType::OfString())
        .Add("Member3", MemberType::OfString());
    Class& object = sealed.AddClass(fields);
    // The nullptr is a null string member, which differs from an empty string.
    object.Values = {PrimitiveValue::Int32(42), nullptr, "84"};
    sealed.Root = Value(object);
    EXPECT_EQ(WriteOk(sealed),
              Testing::ReadBytes(Testing::RealStreamsDir() / "wf_sealed_int_null_string.bin"));

    Graph list;
    auto point = std::make_shared<ClassInfo>();
    point->Name = "BinaryFormatTests.FormatterTests.Point";
    point->Library = TestLibrary;
    point->Add("X", MemberType::OfPrimitive(PrimitiveType::Int32))
        .Add("Y", MemberType::OfPrimitive(PrimitiveType::Int32));
    // Both points use one ClassInfo, so the second can be written as a short record that refers to
    // the first one's metadata.
    Class& a = list.AddClass(point);
    a.Values = {PrimitiveValue::Int32(1), PrimitiveValue::Int32(2)};
    Class& b = list.AddClass(point);
    b.Values = {PrimitiveValue::Int32(4), PrimitiveValue::Int32(3)};
    // AddList creates the list object around the points; a and b are passed as references to nodes
    // already in the graph, not as copies.
    list.Root = Value(AddList(list, MemberType::OfClass(point->Name, TestLibrary), {a, b}));
    EXPECT_EQ(WriteOk(list),
              Testing::ReadBytes(Testing::RealStreamsDir() / "wf_list_of_user_class.bin"));
}

TEST(NrbfWriter, PackShapedListRoundTrips) {
    // The folder pack's entry list: folders without content, files with bytes, a repeated name.
    Graph graph;
    auto entry = std::make_shared<ClassInfo>();
    entry->Name = "QuorvelFramework.Runtime.GZipUtil+SerializeFileInfo";
    entry->Library = PackLibrary;
    entry->Add("FileName", MemberType::OfString())
        .Add("FileBuffer", MemberType::OfPrimitiveArray(PrimitiveType::Byte))
        .Add("IsFile", MemberType::OfPrimitive(PrimitiveType::Boolean));
    std::vector<Value> entries;
    // A missing optional marks a folder and an empty Bytes marks an empty file. The first must
    // become a null buffer and the second an array of length zero.
    const std::vector<std::pair<std::string, std::optional<Bytes>>> files = {
        {"/Sub", std::nullopt},
        {"/Sub/b.txt", Bytes{'b', 0, 255}},
        {"/a.txt", Bytes{}},
        {"/Sub/b.txt", Bytes{'c'}}};
    for (const auto& [name, content] : files) {
        Class& info = graph.AddClass(entry);
        // Both branches have to be of type Value, hence the explicit Value() for null. The names
        // are given as plain strings, so the repeated one starts out as two separate texts.
        info.Values = {name, content ? Value(graph.AddBytes(*content)) : Value(),
                       PrimitiveValue::Boolean(content.has_value())};
        entries.push_back(info);
    }
    // The last argument, 8, exceeds the four entries; ListItems must still return exactly four
    // after reading back.
    graph.Root = Value(AddList(graph, MemberType::OfClass(entry->Name, PackLibrary), entries, 8));

    const Bytes bytes = WriteOk(graph);
    // One BinaryLibrary record (the name also appears inside the list's generic name).
    Bytes libraryRecord = {static_cast<std::uint8_t>(PackLibrary.size())};
    // The leading length byte, 59 here, tells the record apart from the same text inside the
    // generic name, where other characters precede it. One byte is enough for a length below 128.
    libraryRecord.insert(libraryRecord.end(), PackLibrary.begin(), PackLibrary.end());
    EXPECT_EQ(Occurrences(bytes, libraryRecord), 1u);
    const std::string repeated = "/Sub/b.txt";
    // Two entries have this name, yet its text may occur once; the second has to be a reference.
    EXPECT_EQ(Occurrences(bytes, Bytes(repeated.begin(), repeated.end())), 1u);

    const Graph back = ReadOk(bytes);
    ASSERT_NE(back.Root.AsClass(), nullptr);
    EXPECT_EQ(Plain(back), Plain(graph));
    auto items = ListItems(*back.Root.AsClass());
    ASSERT_TRUE(items.Ok()) << items.Error();
    ASSERT_EQ(items.Get().size(), files.size());
    // Index 1 is the first "/Sub/b.txt", with three bytes, so this also checks that the entries
    // kept their order.
    const Class& file = *items.Get()[1].AsClass();
    EXPECT_EQ(file.Find("FileName")->String(), "/Sub/b.txt");
    EXPECT_EQ(file.Find("FileBuffer")->AsArray()->Packed, (Bytes{'b', 0, 255}));
    // The folder's buffer must come back null and not as an empty array.
    EXPECT_TRUE(items.Get()[0].AsClass()->Find("FileBuffer")->IsNull());
}

TEST(NrbfWriter, NullRunsUseOneRecordEach) {
    struct Case {
        std::size_t nulls;
        Bytes encoded;
    };
    // A single null is the bare record 10. Runs of 2 to 255 use record 13 with a one-byte count,
    // and from 256 on record 14 has a 4-byte little-endian count. For 300 that is 44 + 1 * 256,
    // giving the bytes 44, 1, 0, 0. The cases 255 and 256 sit on both sides of the switch.
    const std::vector<Case> cases = {{1, {10}},
                                     {2, {13, 2}},
                                     {255, {13, 255}},
                                     {256, {14, 0, 1, 0, 0}},
                                     {300, {14, 44, 1, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nulls);
        // "x", nulls…, "x" again (a reference), so each run sits between two values.
        Graph graph;
        // New elements start out null, so filling the two ends leaves exactly the run in between.
        // For one null the array has length 3.
        Array& array =
            graph.AddArray(MemberType::OfObject(), {static_cast<std::int32_t>(c.nulls + 2)});
        array.Items.front() = "x";
        array.Items.back() = "x";
        graph.Root = Value(array);
        const Bytes bytes = WriteOk(graph);
        StreamBuilder expected;
        // The array takes id 1 as the root and the first "x" takes id 2, which the closing
        // reference names. The nulls use up no ids.
        expected.Header().U8(16).I32(1).I32(static_cast<std::int32_t>(c.nulls + 2));
        expected.U8(6).I32(2).Text("x");
        for (std::uint8_t byte : c.encoded) {
            expected.U8(byte);
        }
        expected.U8(9).I32(2).End();
        EXPECT_EQ(bytes, expected.Bytes());
        // Shows that the reader expands the run to the same number of nulls, which the byte
        // comparison alone would not.
        EXPECT_EQ(Plain(ReadOk(bytes)), Plain(graph));
    }
}

TEST(NrbfWriter, EveryPrimitiveKindIsStoredAsTheFormatSays) {
    struct Case {
        PrimitiveValue value;
        Bytes stored;
    };
    // Fixed-width numbers are little-endian: Int16 -300 is 0xFED4 and is stored as D4 FE. Char is
    // UTF-8 of varying length, two bytes for U+00E9 and three for U+4E2D. Decimal is text behind a
    // length byte, so the trailing zero of "12.50" survives. In the DateTime case bit 62 must be
    // kept along with the low bits, and it shows up as 0x40 in the last byte.
    const std::vector<Case> cases = {
        {PrimitiveValue::Boolean(true), {1}},
        {PrimitiveValue::Byte(200), {200}},
        {PrimitiveValue::SByte(-2), {0xFE}},
        {PrimitiveValue::Char(U'\u00E9'), {0xC3, 0xA9}},
        {PrimitiveValue::Char(U'\u4E2D'), {0xE4, 0xB8, 0xAD}},
        {PrimitiveValue::Decimal("12.50"), {5, '1', '2', '.', '5', '0'}},
        {PrimitiveValue::Double(1.5), {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
        {PrimitiveValue::Single(0.25f), {0, 0, 0x80, 0x3E}},
        {PrimitiveValue::Int16(-300), {0xD4, 0xFE}},
        {PrimitiveValue::Int32(-1), {0xFF, 0xFF, 0xFF, 0xFF}},
        {PrimitiveValue::Int64(INT64_MIN), {0, 0, 0, 0, 0, 0, 0, 0x80}},
        {PrimitiveValue::TimeSpan(10'000'000), {0x80, 0x96, 0x98, 0, 0, 0, 0, 0}},
        {PrimitiveValue::DateTime((std::uint64_t{1} << 62) | 5), {5, 0, 0, 0, 0, 0, 0, 0x40}},
        {PrimitiveValue::UInt16(0xBEEF), {0xEF, 0xBE}},
        {PrimitiveValue::UInt32(0xDEADBEEF), {0xEF, 0xBE, 0xAD, 0xDE}},
        {PrimitiveValue::UInt64(UINT64_MAX), {255, 255, 255, 255, 255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        const PrimitiveType type = c.value.Type();
        SCOPED_TRACE(TypeName(type));
        // A system class "Box" with one member of the kind, so the value sits inline.
        Graph graph;
        auto box = std::make_shared<ClassInfo>();
        box->Name = "Box";
        box->Add("V", MemberType::OfPrimitive(type));
        Class& object = graph.AddClass(box);
        object.Values = {c.value};
        graph.Root = Value(object);
        StreamBuilder expected;
        // The 0 marks the member as primitive and the next byte is its kind. The cast works
        // because the values of PrimitiveType are the format's own numbers, so renumbering the
        // enum would change the stream.
        expected.Header().U8(4).I32(1).Text("Box").I32(1).Text("V").U8(0).U8(
            static_cast<std::uint8_t>(type));
        for (std::uint8_t byte : c.stored) {
            expected.U8(byte);
        }
        expected.End();
        const Bytes bytes = WriteOk(graph);
        EXPECT_EQ(bytes, expected.Bytes());
        const Graph back = ReadOk(bytes);
        ASSERT_NE(back.Root.AsClass(), nullptr);
        // Compares kind and value after reading, in addition to the stored bytes.
        EXPECT_EQ(back.Root.AsClass()->Values[0].Primitive(), c.value);

        // The same value boxed in an object[] (a typed primitive record) and, where the kind
        // is fixed-width, in a packed primitive array.
        Graph boxed;
        Array& objects = boxed.AddArray(MemberType::OfObject(), {1});
        objects.Items[0] = c.value;
        boxed.Root = Value(objects);
        // The graph read back is a temporary that lives until the end of this statement, so the
        // result of AsArray must not be kept for later use.
        EXPECT_EQ(ReadOk(WriteOk(boxed)).Root.AsArray()->At(0).Primitive(), c.value);
        if (FixedWidth(type) > 0) {
            Graph packed;
            Array& values = packed.AddArray(MemberType::OfPrimitive(type), {2});
            // Sets the second element because its position depends on the element width: for Int32
            // it starts at byte 4. A wrong width could go unnoticed at index 0.
            values.Set(1, c.value);
            packed.Root = Value(values);
            EXPECT_EQ(ReadOk(WriteOk(packed)).Root.AsArray()->At(1).Primitive(), c.value);
        }
    }
}

TEST(NrbfWriter, SharedObjectsAndCyclesAreWrittenOnceAndComeBackShared) {
    // parent.Children = object[] { child, child }, child.Parent = parent; child's class lives
    // in a second library.
    Graph graph;
    auto parentInfo = std::make_shared<ClassInfo>();
    parentInfo->Name = "Tree.Parent";
    parentInfo->Library = "TreeLib";
    parentInfo->Add("Children", MemberType::OfObjectArray())
        .Add("First", MemberType::OfClass("Leaf.Child", "LeafLib"));
    auto childInfo = std::make_shared<ClassInfo>();
    childInfo->Name = "Leaf.Child";
    childInfo->Library = "LeafLib";
    // Parent and child name each other's class and library in their member types, so a declaration
    // can mention a library before an object of that library has been written.
    childInfo->Add("Parent", MemberType::OfClass("Tree.Parent", "TreeLib"));
    // All three nodes are created before their values are set, since parent and child refer to
    // each other and neither could be completed first.
    Class& parent = graph.AddClass(parentInfo);
    Class& child = graph.AddClass(childInfo);
    Array& children = graph.AddArray(MemberType::OfObject(), {2});
    children.Items = {child, child};
    parent.Values = {children, child};
    child.Values = {parent};
    graph.Root = Value(parent);

    const Bytes bytes = WriteOk(graph);
    // The parent's class and the child's member type both use this library, yet its name may occur
    // once; the other use goes by id.
    EXPECT_EQ(Occurrences(bytes, Bytes{'T', 'r', 'e', 'e', 'L', 'i', 'b'}), 1u);
    // One occurrence is the declared type of "First" and the other is the name in the child's own
    // class record. A third would mean that the child's class was described again for one of its
    // other references.
    EXPECT_EQ(Occurrences(bytes, Bytes{'L', 'e', 'a', 'f', '.', 'C', 'h', 'i', 'l', 'd'}), 2u);
    const Graph back = ReadOk(bytes);
    Class* readParent = back.Root.AsClass();
    ASSERT_NE(readParent, nullptr);
    Class* readChild = readParent->Find("First")->AsClass();
    ASSERT_NE(readChild, nullptr);
    // Checks the cycle by address: the child's parent must be the very node that is the root.
    EXPECT_EQ(readChild->Find("Parent")->AsClass(), readParent);
    const Array& readChildren = *readParent->Find("Children")->AsArray();
    EXPECT_EQ(readChildren.Items[0].AsClass(), readChild);
    EXPECT_EQ(readChildren.Items[1].AsClass(), readChild);
    EXPECT_EQ(readChild->Info().Library, "LeafLib");
    // Writing the graph that was read must reproduce the stream, so reading may not lose sharing,
    // libraries or declared types.
    EXPECT_EQ(WriteOk(back), bytes);
}

TEST(NrbfWriter, NestedClassesAndArrayShapesRoundTrip) {
    Graph graph;
    auto inner = std::make_shared<ClassInfo>();
    inner->Name = "Game.Stats";
    inner->Library = "Game";
    // "Grid" and "Jagged" are declared as plain objects, so their shape and element type have to
    // come from the array's own record and not from the member declaration.
    inner->Add("Scores", MemberType::OfPrimitiveArray(PrimitiveType::Int32))
        .Add("Names", MemberType::OfStringArray())
        .Add("Grid", MemberType::OfObject())
        .Add("Jagged", MemberType::OfObject())
        .Add("Letters", MemberType::OfPrimitiveArray(PrimitiveType::Char));
    auto outer = std::make_shared<ClassInfo>();
    outer->Name = "Game.Save";
    outer->Library = "Game";
    outer->Add("Stats", MemberType::OfClass("Game.Stats", "Game"))
        .Add("Tags", MemberType::OfSystemClass(
                         "System.Collections.Generic.List`1[[System.String, mscorlib]]"));
    Class& stats = graph.AddClass(inner);
    Array& scores = graph.AddArray(MemberType::OfPrimitive(PrimitiveType::Int32), {3});
    for (std::size_t i = 0; i < 3; ++i) {
        // Fixed-width elements go through Set, while the string and Char arrays below fill Items
        // directly.
        scores.Set(i, PrimitiveValue::Int32(static_cast<std::int32_t>(i * 100)));
    }
    Array& names = graph.AddArray(MemberType::OfString(), {3});
    // Combines a null element with a repeated string, so the last "a" is a reference behind a
    // null.
    names.Items = {"a", nullptr, "a"};
    Array& grid = graph.AddArray(MemberType::OfPrimitive(PrimitiveType::Double), {2, 2},
                                 ArrayShape::RectangularOffset, {1, 1});
    // Index 3 is flat and ignores the lower bounds: 3 / 2 gives row 1 and 3 % 2 gives column 1,
    // the last cell. The other three keep their default of 0.0.
    grid.Set(3, PrimitiveValue::Double(-0.5));
    Array& jagged =
        graph.AddArray(MemberType::OfPrimitiveArray(PrimitiveType::Byte), {2}, ArrayShape::Jagged);
    // One inner array and one null: a jagged array's elements are separate objects that may be
    // absent.
    jagged.Items = {graph.AddBytes({1, 2}), nullptr};
    Array& letters = graph.AddArray(MemberType::OfPrimitive(PrimitiveType::Char), {2});
    // 'a' takes one byte in UTF-8 and U+00DF takes two, so the elements of a Char array differ in
    // width and cannot be located by multiplication.
    letters.Items = {PrimitiveValue::Char(U'a'), PrimitiveValue::Char(U'\u00DF')};
    stats.Values = {scores, names, grid, jagged, letters};
    Class& save = graph.AddClass(outer);
    save.Values = {stats, AddList(graph, MemberType::OfString(), {"fast", "red"}, 4)};
    graph.Root = Value(save);

    const Graph back = ReadOk(WriteOk(graph));
    ASSERT_NE(back.Root.AsClass(), nullptr);
    // Compares all members at once; the checks below cover what this form leaves out or would get
    // wrong alike on both sides.
    EXPECT_EQ(Plain(back), Plain(graph));
    EXPECT_EQ(Plain(back)["Stats"]["Grid"], nlohmann::json::parse("[[0.0, 0.0], [0.0, -0.5]]"));
    const Array& readGrid = *back.Root.AsClass()->Find("Stats")->AsClass()->Find("Grid")->AsArray();
    // The plain form has no place for lower bounds, so shape and bounds are read from the node.
    EXPECT_EQ(readGrid.Shape, ArrayShape::RectangularOffset);
    EXPECT_EQ(readGrid.LowerBounds, (std::vector<std::int32_t>{1, 1}));
    auto tags = ListItems(*back.Root.AsClass()->Find("Tags")->AsClass());
    ASSERT_TRUE(tags.Ok()) << tags.Error();
    ASSERT_EQ(tags.Get().size(), 2u);
    EXPECT_EQ(tags.Get()[1].String(), "red");
}

TEST(NrbfWriter, RefusesGraphsThatBreakTheirDeclarations) {
    // Shared by three cases that capture it by reference. They change the values of their own node
    // and leave this metadata alone, so one case cannot affect the next.
    auto intBox = std::make_shared<ClassInfo>();
    intBox->Name = "Box";
    intBox->Add("V", MemberType::OfPrimitive(PrimitiveType::Int32));
    struct Case {
        const char* name;
        std::function<void(Graph&)> build;
        std::string error;
    };
    // The messages are compared in full, so they are fixed down to the class, member and kind they
    // name.
    const std::vector<Case> cases = {
        {"null root", [](Graph&) {}, "the root must be an object or a string, not null"},
        {"primitive root", [](Graph& g) { g.Root = PrimitiveValue::Int32(1); },
         "the root must be an object or a string, not a primitive"},
        {"string in an Int32 member",
         [&](Graph& g) {
             Class& box = g.AddClass(intBox);
             box.Values = {"7"};
             g.Root = Value(box);
         },
         "member 'V' of class 'Box' is declared Int32 but holds a string"},
        {"wrong primitive kind",
         [&](Graph& g) {
             Class& box = g.AddClass(intBox);
             // The number 7 would fit an Int32, but the writer goes by the declared kind and does
             // not convert.
             box.Values = {PrimitiveValue::Int64(7)};
             g.Root = Value(box);
         },
         "member 'V' of class 'Box' is declared Int32 but holds a Int64"},
        {"too few values",
         [&](Graph& g) {
             Class& box = g.AddClass(intBox);
             // The new node already has one slot for "V"; clearing it makes the values fewer than
             // the declared members.
             box.Values.clear();
             g.Root = Value(box);
         },
         "class 'Box' has 1 member names, 1 member types and 0 values"},
        {"lengths and elements differ",
         [](Graph& g) {
             Array& array = g.AddArray(MemberType::OfObject(), {2});
             // AddArray has already created two elements, so changing the length afterwards leaves
             // a declared total of 3 against 2 held.
             array.Lengths = {3};
             g.Root = Value(array);
         },
         "an array of lengths totalling 3 elements holds 2 elements"},
        {"surrogate char",
         [](Graph& g) {
             Array& array = g.AddArray(MemberType::OfObject(), {1});
             // 0xD800 is 55296, the first surrogate. The cast is needed because a character
             // literal cannot name a surrogate.
             array.Items[0] = PrimitiveValue::Char(static_cast<char32_t>(0xD800));
             g.Root = Value(array);
         },
         "element 0 of an array holds the Char 55296, which is no Unicode scalar value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new graph for each case has a null root, which is what the first case relies on when
        // it builds nothing.
        Graph graph;
        c.build(graph);
        auto written = Write(graph);
        // Must stop here on success, because the next line reads the error.
        ASSERT_FALSE(written.Ok());
        EXPECT_EQ(written.Error(), c.error);
    }
}

}  // namespace
