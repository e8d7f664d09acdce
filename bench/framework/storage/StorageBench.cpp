// Save storage against raw library calls on the same bytes, measured in the same run and
// reported as the counter "ratio" (ours / raw; 1.0 would be no overhead at all).

#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/crypto/Crypto.hpp"
#include "engine/platform/DataFolder.hpp"
#include "engine/platform/Files.hpp"
#include "engine/scene/Scene.hpp"
#include "framework/storage/GZipUtil.hpp"
#include "framework/storage/SaveComponent.hpp"
#include "game/lobby/PlayerRecord.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* Key = "0123456789abcdef";

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// A fresh folder for one benchmark, removed afterwards.
struct Scratch {
    Scratch()
        : path(std::filesystem::temp_directory_path() /
               ("skarden-bench-" + std::to_string(std::random_device()()))) {
        std::filesystem::create_directories(path);
    }
    ~Scratch() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

Skarden::UserData PlayedRecord() {
    Skarden::UserData record = Skarden::PlayerRecord::Create("ANDROID-0123456789abcdef");
    record.Coin = 123456789;
    record.BestScore = 48213;
    for (std::int32_t id = 0; id < 16; ++id) {
        record.UnlockCar(id);
        record.AlreadyWatchAdCount.push_back({id, id * 3});
    }
    return record;
}

// JsonSave + JsonLoad of a player record against encrypting the same JSON with the crypto
// calls, writing it the same safe way, and reading and decrypting it back.
void RecordSaveAndLoad(benchmark::State& state) {
    Scratch scratch;
    Engine::DataFolder::Use(scratch.path);
    Engine::Scene scene;
    auto* save =
        scene.CreateObject("Save")->AddComponent<QuorvelFramework::Runtime::SaveComponent>();
    save->Key = Key;
    const Skarden::UserData record = PlayedRecord();
    const std::string json = nlohmann::ordered_json(record).dump();
    const auto rawFile = scratch.path / "raw.json";
    double ours = 0.0;
    double raw = 0.0;
    for (auto _ : state) {
        auto started = Clock::now();
        if (auto error = save->JsonSave("UserData", record)) {
            state.SkipWithError(error->c_str());
            return;
        }
        benchmark::DoNotOptimize(save->JsonLoad<Skarden::UserData>("UserData"));
        ours += Seconds(started);

        started = Clock::now();
        using namespace Engine::Crypto;
        Engine::Files::WriteAtomically(rawFile,
                                       Base64Encode(AesEcbEncrypt(AsBytes(json), AsBytes(Key))));
        auto text = Engine::Files::ReadAll(rawFile);
        benchmark::DoNotOptimize(
            nlohmann::json::parse(ToText(AesEcbDecrypt(Base64Decode(*text), AsBytes(Key)))));
        raw += Seconds(started);
    }
    state.counters["ratio"] = ours / raw;
    state.counters["bytes"] = static_cast<double>(json.size());
}
BENCHMARK(RecordSaveAndLoad)->Unit(benchmark::kMillisecond)->Iterations(200);

// A 50 MB folder of 50 files, text-like so that it compresses as saves do.
std::filesystem::path MakeFolder(const std::filesystem::path& root, std::string& all) {
    std::mt19937 random(7);
    const char* words[] = {"coin ",  "car ",   "nitrous ", "distance ",
                           "12345 ", "level ", "{\"Id\":", "true, "};
    const auto folder = root / "pack-me";
    for (int file = 0; file < 50; ++file) {
        std::string content;
        while (content.size() < (1u << 20)) {
            content += words[random() % 8];
        }
        const auto path =
            folder / ("Sub" + std::to_string(file % 5)) / ("file" + std::to_string(file) + ".txt");
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        all += content;
    }
    return folder;
}

// Pack and unpack of the folder against zlib's gzip of the same bytes at the same level,
// written and read back whole.
void PackAndUnpack50MB(benchmark::State& state) {
    Scratch scratch;
    std::string all;
    const auto folder = MakeFolder(scratch.path, all);
    const auto pack = scratch.path / "folder.pack";
    const auto raw = scratch.path / "raw.gz";
    double ours = 0.0;
    double baseline = 0.0;
    for (auto _ : state) {
        auto started = Clock::now();
        QuorvelFramework::Runtime::GZipUtil::Compress(folder, pack);
        const auto out = scratch.path / "out";
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        QuorvelFramework::Runtime::GZipUtil::DeCompress(pack, out);
        ours += Seconds(started);

        started = Clock::now();
        gzFile writer = gzopen(raw.c_str(), "wb6");
        gzwrite(writer, all.data(), static_cast<unsigned>(all.size()));
        gzclose(writer);
        std::string back(all.size(), '\0');
        gzFile reader = gzopen(raw.c_str(), "rb");
        benchmark::DoNotOptimize(gzread(reader, back.data(), static_cast<unsigned>(back.size())));
        gzclose(reader);
        baseline += Seconds(started);
    }
    state.counters["ratio"] = ours / baseline;
    state.counters["MB"] = static_cast<double>(all.size()) / (1u << 20);
}
BENCHMARK(PackAndUnpack50MB)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
