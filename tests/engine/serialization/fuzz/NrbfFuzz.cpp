// Fuzz target for the binary serializer's reader (and, through it, writer and JSON form).
//
// Build with clang's libFuzzer from the repository root (one command line):
//   clang++-14 -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I.
//     tests/engine/serialization/fuzz/NrbfFuzz.cpp tests/engine/serialization/NrbfExercise.cpp
//     engine/serialization/*.cpp -o nrbf_fuzz
//   ./nrbf_fuzz -max_len=4096 tests/engine/serialization/corpus tests/data/nrbf
// (the two folders seed it; write new findings to a scratch folder, or add the ones worth
// keeping to corpus/ with their expected error in CorpusTest.cpp).
//
// The normal test build compiles this file into test_engine_serialization, and the corpus
// replay test runs the same body (Testing::ExerciseNrbf) over the corpus under g++ and ASan.

#include <cstdio>
#include <cstdlib>

#include "tests/engine/serialization/NrbfExercise.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem = Testing::ExerciseNrbf(std::span(data, size));
    if (!problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
