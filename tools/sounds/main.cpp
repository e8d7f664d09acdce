// Writes the game's synthesised sounds as 16-bit mono WAV files under OUTDIR/Sounds/:
//   soundgen OUTDIR
// The engine loops are a few harmonics of a base tone with a little deterministic roughness,
// one second long and seamless when looped (every partial completes whole cycles).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/Files.hpp"

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

struct Loop {
    const char* name;
    double baseHz;  // whole numbers of cycles per second keep the loop seamless
    double brightness;
    double roughness;
};

std::string Wav(const std::vector<int16_t>& samples) {
    auto u32 = [](std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
        }
    };
    auto u16 = [](std::string& out, uint16_t v) {
        out.push_back(static_cast<char>(v & 0xff));
        out.push_back(static_cast<char>(v >> 8));
    };
    const auto bytes = static_cast<uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    u32(out, 36 + bytes);
    out += "WAVEfmt ";
    u32(out, 16);
    u16(out, 1);  // PCM
    u16(out, 1);  // mono
    u32(out, kRate);
    u32(out, kRate * 2);
    u16(out, 2);
    u16(out, 16);
    out += "data";
    u32(out, bytes);
    for (int16_t sample : samples) {
        u16(out, static_cast<uint16_t>(sample));
    }
    return out;
}

std::vector<int16_t> Synthesize(const Loop& loop) {
    std::vector<int16_t> samples(kRate);
    for (int i = 0; i < kRate; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double value = 0.0;
        for (int harmonic = 1; harmonic <= 6; ++harmonic) {
            const double weight = std::pow(loop.brightness, harmonic - 1) / harmonic;
            value += weight * std::sin(2.0 * kPi * loop.baseHz * harmonic * t);
        }
        // Firing pulses: a slow whole-cycle wobble of the amplitude.
        value *= 1.0 + loop.roughness * std::sin(2.0 * kPi * 15.0 * t);
        samples[static_cast<std::size_t>(i)] =
            static_cast<int16_t>(std::lround(std::clamp(value * 0.35, -1.0, 1.0) * 32767.0));
    }
    return samples;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundgen OUTDIR\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Sounds";
    const Loop loops[] = {
        {"Engine_LowAccel", 55.0, 0.7, 0.35},
        {"Engine_LowDecel", 50.0, 0.5, 0.2},
        {"Engine_HighAccel", 110.0, 0.8, 0.25},
        {"Engine_HighDecel", 100.0, 0.6, 0.15},
    };
    for (const Loop& loop : loops) {
        const auto file = folder / (std::string(loop.name) + ".wav");
        if (auto error = Engine::Files::WriteAtomically(file, Wav(Synthesize(loop)))) {
            std::fprintf(stderr, "soundgen: %s\n", error->c_str());
            return 1;
        }
    }
    return 0;
}
