// Save storage against raw library calls on the same bytes, measured in the same run and
// reported as the counter "ratio" (ours / raw; 1.0 would be no overhead at all). Take the
// lowest ratio of a few runs on a shared machine.

#include <openssl/evp.h>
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

// The save's own baseline: the same JSON text, AES-128-ECB with PKCS#7 padding and Base64 by
// direct OpenSSL calls, written by the same atomic write.
std::string RawEncryptedSave(const Skarden::UserData& record, const std::filesystem::path& file) {
    const std::string json = nlohmann::ordered_json(record).dump();
    std::string cipher(json.size() + 16, '\0');
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int written = 0;
    int last = 0;
    EVP_EncryptInit_ex(context, EVP_aes_128_ecb(), nullptr,
                       reinterpret_cast<const unsigned char*>(Key), nullptr);
    EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(cipher.data()), &written,
                      reinterpret_cast<const unsigned char*>(json.data()),
                      static_cast<int>(json.size()));
    EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char*>(cipher.data()) + written, &last);
    EVP_CIPHER_CTX_free(context);
    const int size = written + last;
    std::string text(static_cast<std::size_t>(4 * ((size + 2) / 3)) + 1, '\0');
    const int encoded =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                        reinterpret_cast<const unsigned char*>(cipher.data()), size);
    text.resize(static_cast<std::size_t>(encoded));
    if (auto error = Engine::Files::WriteAtomically(file, text)) {
        return *error;
    }
    return {};
}

// JsonSave of a player record alone against RawEncryptedSave, in a folder on tmpfs
// (/dev/shm, where the flush costs nothing and only the work shows) and on the disk.
void RecordSave(benchmark::State& state, const std::filesystem::path& root) {
    if (!std::filesystem::is_directory(root)) {
        state.SkipWithError(("no folder " + root.string()).c_str());
        return;
    }
    const auto folder = root / ("skarden-bench-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(folder);
    Engine::DataFolder::Use(folder);
    Engine::Scene scene;
    auto* save =
        scene.CreateObject("Save")->AddComponent<QuorvelFramework::Runtime::SaveComponent>();
    save->Key = Key;
    const Skarden::UserData record = PlayedRecord();
    const auto rawFile = folder / "raw.json";
    double ours = 0.0;
    double raw = 0.0;
    for (auto _ : state) {
        auto started = Clock::now();
        if (auto error = save->JsonSave("UserData", record)) {
            state.SkipWithError(error->c_str());
            break;
        }
        ours += Seconds(started);

        started = Clock::now();
        if (const std::string error = RawEncryptedSave(record, rawFile); !error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        raw += Seconds(started);
    }
    std::filesystem::remove_all(folder);
    state.counters["ratio"] = ours / raw;
    state.counters["bytes"] = static_cast<double>(nlohmann::ordered_json(record).dump().size());
}
BENCHMARK_CAPTURE(RecordSave, tmpfs, std::filesystem::path("/dev/shm"))
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);
BENCHMARK_CAPTURE(RecordSave, disk, std::filesystem::temp_directory_path())
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);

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
