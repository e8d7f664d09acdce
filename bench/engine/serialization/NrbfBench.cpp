// Reading and writing a folder-pack-shaped graph (a List<T> of 500 entries, each a name, a
// 2 KB byte[] and a flag). Compare each against CopyBaseline, the cost of copying the same
// stream bytes once, measured in the same run: the ratio is what matters, not the times.

#include <benchmark/benchmark.h>

#include <cstring>

#include "engine/serialization/Nrbf.hpp"

namespace {

using namespace Engine::Nrbf;

Graph PackGraph() {
    Graph graph;
    auto entry = std::make_shared<ClassInfo>();
    entry->Name = "Pack.Entry";
    entry->Library = "Pack, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
    entry->Add("FileName", MemberType::OfString())
        .Add("FileBuffer", MemberType::OfPrimitiveArray(PrimitiveType::Byte))
        .Add("IsFile", MemberType::OfPrimitive(PrimitiveType::Boolean));
    std::vector<Value> entries;
    for (int i = 0; i < 500; ++i) {
        Class& file = graph.AddClass(entry);
        file.Values = {
            "/Save/file" + std::to_string(i) + ".bin",
            graph.AddBytes(std::vector<std::uint8_t>(2048, static_cast<std::uint8_t>(i))),
            PrimitiveValue::Boolean(true)};
        entries.push_back(file);
    }
    graph.Root = Value(AddList(graph, MemberType::OfClass(entry->Name, entry->Library), entries));
    return graph;
}

const std::vector<std::uint8_t>& PackBytes() {
    static const std::vector<std::uint8_t> bytes = Write(PackGraph()).Take();
    return bytes;
}

void CopyBaseline(benchmark::State& state) {
    const auto& bytes = PackBytes();
    std::vector<std::uint8_t> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void ReadPack(benchmark::State& state) {
    const auto& bytes = PackBytes();
    for (auto _ : state) {
        auto graph = Read(bytes);
        benchmark::DoNotOptimize(graph.Ok());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void WritePack(benchmark::State& state) {
    const Graph graph = PackGraph();
    for (auto _ : state) {
        auto bytes = Write(graph);
        benchmark::DoNotOptimize(bytes.Get().data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(PackBytes().size()));
}

BENCHMARK(CopyBaseline);
BENCHMARK(ReadPack);
BENCHMARK(WritePack);

}  // namespace

BENCHMARK_MAIN();
