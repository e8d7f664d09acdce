// Save storage against raw library calls on the same bytes, measured in the same run and
// reported as the counter "ratio" (ours / raw; 1.0 would be no overhead at all). Take the
// lowest ratio of a few runs on a shared machine.

#include <openssl/evp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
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

// JsonSave of a player record alone (with its backup kept) against RawEncryptedSave, in a folder on
// tmpfs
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
    // Each save's own time, so that the ratio is of medians: on a shared machine a few saves
    // that waited for the processor would otherwise decide it.
    std::vector<double> ours;
    std::vector<double> raw;
    for (auto _ : state) {
        auto started = Clock::now();
        if (auto error = save->JsonSave("UserData", record)) {
            state.SkipWithError(error->c_str());
            break;
        }
        ours.push_back(Seconds(started));

        started = Clock::now();
        if (const std::string error = RawEncryptedSave(record, rawFile); !error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        raw.push_back(Seconds(started));
    }
    std::filesystem::remove_all(folder);
    auto median = [](std::vector<double>& times) {
        if (times.empty()) {
            return 0.0;
        }
        std::nth_element(times.begin(),
                         times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2),
                         times.end());
        return times[times.size() / 2];
    };
    const double rawMedian = median(raw);
    state.counters["ratio"] = rawMedian > 0.0 ? median(ours) / rawMedian : 0.0;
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

// What a child process cost: its wall time and its peak resident memory.
struct ChildRun {
    double seconds = 0.0;
    double maxMiB = 0.0;
    bool ok = false;
};

ChildRun RunChild(const std::vector<std::string>& command) {
    std::vector<char*> arguments;
    for (const std::string& argument : command) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    const auto started = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execvp(arguments[0], arguments.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ChildRun run;
    if (child > 0 && ::wait4(child, &status, 0, &usage) == child) {
        run.seconds = Seconds(started);
        run.maxMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return run;
}

// A folder of text-like files (save data, logs) of about the given size, and its size.
std::uint64_t MakeSaveLikeFolder(const std::filesystem::path& folder, std::size_t bytes) {
    std::mt19937 random(11);
    const char* words[] = {"coin",    "car",  "nitrous", "distance", "level",
                           "\"Id\":", "true", "false",   "upgrade",  "round"};
    std::uint64_t total = 0;
    for (int file = 0; total < bytes; ++file) {
        std::string content;
        while (content.size() < (4u << 20)) {
            content += words[random() % 10];
            content += ' ';
            content += std::to_string(random() % 100000);
            content += random() % 8 == 0 ? '\n' : ' ';
        }
        const auto path =
            folder / ("Sub" + std::to_string(file % 7)) / ("file" + std::to_string(file) + ".log");
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        total += content.size();
    }
    return total;
}

// savetool pack against tar piped into pigz -6 -p4 and into gzip -6, all on the cores this
// run has (run under taskset -c with 4 cores to compare with pigz's 4 threads): the counter
// "vs_pigz" is pigz's time over the tool's (at least 1 is the goal), "vs_gzip" gzip's over
// the tool's, each with its output flushed to the disk as the tool's is, best of three runs.
// The tool's peak memory packing and unpacking is reported in MiB and as a share
// of the input ("mem_ratio", the larger of the two), measured on two folder sizes so that a
// bound that does not grow with the folder shows as the same MiB.
void PackAgainstPigz(benchmark::State& state) {
    const auto pigz = RunChild({"pigz", "--version"});
    if (!pigz.ok) {
        state.SkipWithError("no pigz (apt-get install pigz)");
        return;
    }
    Scratch scratch;
    const auto folder = scratch.path / "save";
    const std::uint64_t input =
        MakeSaveLikeFolder(folder, static_cast<std::size_t>(state.range(0)) << 20);
    // The folder's own write-back would otherwise slow whichever command runs first.
    ::sync();
    const auto pack = (scratch.path / "save.pack").string();
    const auto out = scratch.path / "out";
    const std::string tar = "tar -cf - -C " + folder.string() + " . | ";
    // The tool flushes its pack to the disk before it ends; the baselines flush theirs too.
    const std::string parallelPack = (scratch.path / "p.tar.gz").string();
    const std::string singlePack = (scratch.path / "g.tar.gz").string();
    // The best of the runs for each command, which a shared machine disturbs least.
    double ours = 1e9;
    double parallel = 1e9;
    double single = 1e9;
    double packMiB = 0.0;
    double unpackMiB = 0.0;
    for (auto _ : state) {
        const ChildRun packed = RunChild({SAVETOOL_PATH, "pack", folder.string(), pack});
        std::filesystem::remove_all(out);
        const ChildRun unpacked = RunChild({SAVETOOL_PATH, "unpack", pack, out.string()});
        const ChildRun withPigz = RunChild(
            {"sh", "-c", tar + "pigz -6 -p4 > " + parallelPack + " && sync " + parallelPack});
        const ChildRun withGzip =
            RunChild({"sh", "-c", tar + "gzip -6 > " + singlePack + " && sync " + singlePack});
        if (!packed.ok || !unpacked.ok || !withPigz.ok || !withGzip.ok) {
            state.SkipWithError("a packing command failed");
            return;
        }
        ours = std::min(ours, packed.seconds);
        parallel = std::min(parallel, withPigz.seconds);
        single = std::min(single, withGzip.seconds);
        packMiB = std::max(packMiB, packed.maxMiB);
        unpackMiB = std::max(unpackMiB, unpacked.maxMiB);
    }
    const double inputMiB = static_cast<double>(input) / (1u << 20);
    state.counters["input_MiB"] = inputMiB;
    state.counters["vs_pigz"] = parallel / ours;
    state.counters["vs_gzip"] = single / ours;
    state.counters["pack_MiB"] = packMiB;
    state.counters["unpack_MiB"] = unpackMiB;
    state.counters["mem_ratio"] = std::max(packMiB, unpackMiB) / inputMiB;
    state.counters["pack_MBps"] = inputMiB / ours;
}
BENCHMARK(PackAgainstPigz)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
