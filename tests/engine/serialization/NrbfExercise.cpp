/*
 * Takes bytes through read, JSON, write, and then the same three steps again, returning at the
 * first disagreement.
 */
#include "tests/engine/serialization/NrbfExercise.hpp"

#include "engine/serialization/Nrbf.hpp"

namespace Testing {

std::string ExerciseNrbf(std::span<const std::uint8_t> data) {
    using namespace Engine::Nrbf;
    // Tighter than the defaults, so a fuzzer spends its time on shapes rather than sizes.
    const ReadLimits readLimits{64, 1 << 16};
    const JsonLimits jsonLimits{64, 1 << 16, 1 << 20};

    auto read = Read(data, readLimits);
    if (!read.Ok()) {
        // Refusing the input is a valid outcome, provided the reader says why.
        return read.Error().empty() ? "a failed read gives no reason" : "";
    }
    auto json = ToJsonText(read.Get(), -1, jsonLimits);
    auto written = Write(read.Get());
    if (!written.Ok()) {
        return "a graph that was read cannot be written: " + written.Error();
    }
    auto again = Read(written.Get(), readLimits);
    if (!again.Ok()) {
        return "the writer's output does not read back: " + again.Error();
    }
    auto jsonAgain = ToJsonText(again.Get(), -1, jsonLimits);
    // Conversion may fail, for instance on a cycle, but then it must fail both times; texts are
    // compared when both succeeded.
    if (json.Ok() != jsonAgain.Ok() || (json.Ok() && json.Get() != jsonAgain.Get())) {
        return "writing and reading back changed the values";
    }
    auto rewritten = Write(again.Get());
    // Compared with the first output, not with the input, which may encode the same graph
    // differently, such as a short null run with a 4-byte count.
    if (!rewritten.Ok() || rewritten.Get() != written.Get()) {
        return "writing the same values twice gave different bytes";
    }
    return {};
}

}  // namespace Testing
