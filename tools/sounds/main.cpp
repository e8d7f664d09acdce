// Writes the game's synthesised sounds as 16-bit mono WAV files under OUTDIR/Sounds/:
//   soundgen OUTDIR
// The output is the same, byte for byte, on every run.

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/platform/Files.hpp"
#include "tools/sounds/Sounds.hpp"
#include "tools/sounds/Synth.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundgen OUTDIR\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Sounds";
    for (const Sounds::Clip& clip : Sounds::All()) {
        const auto file = folder / (clip.name + ".wav");
        if (auto error = Engine::Files::WriteAtomically(file, Synth::Wav(clip.samples))) {
            std::fprintf(stderr, "soundgen: %s\n", error->c_str());
            return 1;
        }
    }
    return 0;
}
