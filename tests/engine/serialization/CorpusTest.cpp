/*
 * Replays stored byte streams through the binary reader and checks how it reacts to damage. One
 * test compares the full error text for each damaged stream with a table keyed by file name. The
 * other passes damaged and real streams, their prefixes and byte-inverted copies to ExerciseNrbf,
 * which returns an empty text when nothing broke. StreamsIn supplies the file lists for both
 * tests, so a new .bin file in either directory is picked up without a code change, but one in the
 * corpus also needs a table entry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine/serialization/Reader.hpp"
#include "tests/engine/serialization/NrbfExercise.hpp"
#include "tests/engine/serialization/StreamFiles.hpp"

namespace {

namespace fs = std::filesystem;

// Each damaged stream of corpus/ (made by corpus/generate.py) and the error it must give.
const std::map<std::string, std::string>& ExpectedErrors() {
    // Built once, on the first call, so the iterators compared in the test below belong to one
    // map. Messages are matched whole, so rewording an error in the reader means editing it here
    // too. Offsets count from the start of the stream: the header is one byte plus four 4-byte
    // integers, so offset 17 is the first record after it. In truncated_header.bin the major
    // version starts at 1 + 4 + 4 = 9, and one remaining byte means the file is 10 bytes long.
    static const std::map<std::string, std::string> errors = {
        {"truncated_header.bin", "truncated: major version needs 4 bytes but 1 remain at offset 9"},
        {"truncated_class_name.bin",
         "truncated: class name needs 64 bytes but 37 remain at offset 113"},
        {"truncated_before_end.bin",
         "truncated: record type needs 1 bytes but 0 remain at offset 226"},
        {"unknown_record.bin", "unknown record type 0x2A at offset 217"},
        {"bitflip_binary_type.bin", "unknown binary type 0x81 for member 'Member2' at offset 206"},
        {"bitflip_primitive_type.bin", "unknown primitive type 0x04 at offset 208"},
        {"missing_library.bin",
         "library id 9 is not defined by an earlier BinaryLibrary record at offset 209"},
        {"huge_member_count.bin",
         "class 'BinaryFormatTests.FormatterTests.SealedObjectWithIntStringFields' declares "
         "2147483647 members, more than the bytes that remain at offset 107"},
        {"huge_string_length.bin",
         "truncated: class name needs 2147483647 bytes but 114 remain at offset 117"},
        {"null_run_in_class.bin", "a run of nulls among the members of object id 1 at offset 217"},
        {"missing_reference.bin",
         "reference to object id 99, which the stream never defines at offset 79"},
        {"duplicate_id.bin", "object id 2 is defined twice at offset 43"},
        {"missing_root.bin",
         "the header names root object id 5, which the stream never defines at offset 1"},
        {"bad_version.bin", "unsupported format version 2.0 (only 1.0 exists) at offset 0"},
        {"not_nrbf.bin",
         "not a binary serialization stream: it begins with 0x1F instead of a "
         "SerializationHeader record at offset 0"},
        {"huge_primitive_array.bin",
         "array id 1 of 2147483647 Int32 elements needs more bytes than remain at offset 17"},
        {"huge_null_run.bin",
         "a run of 2147483647 nulls where 1 elements of array id 1 remain "
         "at offset 26"},
        {"huge_object_array.bin",
         "the graph would hold more than 4194304 values (the reader's limit) at offset 17"},
        {"unknown_metadata.bin",
         "ClassWithId refers to metadata id 77, which no earlier class record defines at offset "
         "17"},
        {"invalid_char.bin", "a Char value is not one valid UTF-8 sequence at offset 28"},
        {"method_call.bin", "remoting record MethodCall is not supported at offset 17"},
        {"rank_too_big.bin", "array rank 33 is outside 1..32 at offset 23"},
        {"deep_nesting.bin", "records nested deeper than 256 levels at offset 2321"},
    };
    return errors;
}

// Looks at the directory itself, not below it, and skips other extensions, such as the generator
// script in the corpus. A missing directory makes directory_iterator throw.
std::vector<fs::path> StreamsIn(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() == ".bin") {
            found.push_back(entry.path());
        }
    }
    // Directory iteration has no specified order; sorting gives the same sequence of traces on
    // each machine.
    std::sort(found.begin(), found.end());
    return found;
}

TEST(NrbfCorpus, EveryDamagedStreamFailsWithItsError) {
    const auto files = StreamsIn(Testing::CorpusDir());
    // Equal counts here, plus the lookup of each file name below, give a one-to-one match: neither
    // a table entry without its file nor a file without its entry gets through.
    ASSERT_EQ(files.size(), ExpectedErrors().size()) << "corpus/ and this table differ";
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        SCOPED_TRACE(name);
        auto expected = ExpectedErrors().find(name);
        ASSERT_NE(expected, ExpectedErrors().end()) << "no expected error for " << name;
        auto read = Engine::Nrbf::Read(Testing::ReadBytes(file));
        // Must stop here on success, because the next line asks for an error.
        ASSERT_FALSE(read.Ok());
        EXPECT_EQ(read.Error(), expected->second);
    }
}

TEST(NrbfCorpus, FuzzBodyHoldsOnEveryCorpusAndRealStream) {
    std::vector<fs::path> files = StreamsIn(Testing::CorpusDir());
    const auto real = StreamsIn(Testing::RealStreamsDir());
    // With no real samples the inversion loop below would run zero times and still pass.
    ASSERT_FALSE(real.empty()) << "missing the real serializer samples in "
                               << Testing::RealStreamsDir();
    files.insert(files.end(), real.begin(), real.end());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const auto bytes = Testing::ReadBytes(file);
        EXPECT_EQ(Testing::ExerciseNrbf(bytes), "");
        // Every prefix as well: truncation at each offset must fail cleanly, never crash.
        for (std::size_t length = 0; length < bytes.size() && length < 600; ++length) {
            // Lengths start at 0, the empty input, and stop at 599 or one short of the full size,
            // which the call above has covered. A prefix that happens to read is no failure in
            // itself; it then has to survive the round trip.
            const auto prefix = std::span(bytes).first(length);
            ASSERT_EQ(Testing::ExerciseNrbf(prefix), "") << "prefix of " << length << " bytes";
        }
    }
    // Each byte of the real streams inverted in turn: damage anywhere, never a crash.
    for (const fs::path& file : real) {
        SCOPED_TRACE(file.filename().string());
        // A mutable copy, since the loop damages it in place.
        auto bytes = Testing::ReadBytes(file);
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            // The operator ~ widens to int, so the cast cuts the result back to one byte: 0x01
            // becomes 0xFFFFFFFE and then 0xFE.
            bytes[at] = static_cast<std::uint8_t>(~bytes[at]);
            ASSERT_EQ(Testing::ExerciseNrbf(bytes), "") << "byte " << at << " inverted";
            // Inverting again restores the byte. Without this the damage would pile up, and the
            // reported position would no longer be the one difference from the real stream.
            bytes[at] = static_cast<std::uint8_t>(~bytes[at]);
        }
    }
}

}  // namespace
