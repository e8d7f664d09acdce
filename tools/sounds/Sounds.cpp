#include "tools/sounds/Sounds.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "tools/sounds/Synth.hpp"

namespace Sounds {

namespace {

using Synth::Buffer;
using Synth::Envelope;
using Synth::kPi;
using Synth::kRate;
using Synth::Midi;

// ---- Engine loops: a few harmonics of a base tone with a slow wobble, one second long and
// seamless when looped (every partial completes whole cycles). ----

struct EngineLoop {
    const char* name;
    double baseHz;  // whole numbers of cycles per second keep the loop seamless
    double brightness;
    double roughness;
};

std::vector<std::int16_t> Engine(const EngineLoop& loop) {
    std::vector<std::int16_t> samples(kRate);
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
            static_cast<std::int16_t>(std::lround(std::clamp(value * 0.35, -1.0, 1.0) * 32767.0));
    }
    return samples;
}

// ---- Music: 32 bars at 120 beats a minute (64 s) over A minor, F, C and G, written into a
// circular buffer so that notes sounding over the end carry on at the start. ----

constexpr double kBeat = 0.5;
constexpr double kBar = 4 * kBeat;
constexpr int kBars = 32;

std::vector<std::int16_t> Music() {
    Buffer music(kBars * kBar, true);
    // Root notes of the chords (A2, F2, C3, G2) and each chord's triad above them.
    constexpr std::array<int, 4> kRoots{45, 41, 48, 43};
    constexpr std::array<std::array<int, 3>, 4> kChords{
        {{57, 60, 64}, {57, 60, 65}, {55, 60, 64}, {55, 59, 62}}};
    // A minor pentatonic for the tune.
    constexpr std::array<int, 8> kScale{69, 72, 74, 76, 79, 81, 84, 76};
    Synth::Noise choice(20261224);
    const Envelope pad{0.35, 1.6};
    const Envelope bass{0.01, 0.35};
    const Envelope pluck{0.004, 0.12};
    const Envelope lead{0.01, 0.3};
    for (int bar = 0; bar < kBars; ++bar) {
        const double at = bar * kBar;
        const auto chord = static_cast<std::size_t>(bar % 4);
        const int section = bar / 8;  // 0 calm, 1 with arpeggio, 2 with tune, 3 all
        for (int note : kChords[chord]) {
            music.Tone(at, kBar + 0.6, Midi(note), Midi(note), 0.10, pad, {1.0, 0.25, 0.08});
        }
        for (int beat = 0; beat < 4; beat += 2) {
            const double hit = at + beat * kBeat;
            music.Tone(hit, 0.9, Midi(kRoots[chord]), Midi(kRoots[chord]), 0.30, bass,
                       {1.0, 0.5, 0.2});
            // Kick: a falling thump.
            music.Tone(hit, 0.22, 110.0, 42.0, 0.45, {0.002, 0.07});
        }
        for (int beat = 0; beat < 4; ++beat) {
            // Off-beat hats; a snare on 2 and 4 once the groove is in.
            music.Hiss(at + beat * kBeat + kBeat / 2, 0.05, 0.08, {0.001, 0.015}, 0.0,
                       static_cast<std::uint64_t>(bar * 4 + beat + 1), true);
            if (section >= 1 && beat % 2 == 1) {
                music.Hiss(at + beat * kBeat, 0.18, 0.16, {0.001, 0.05}, 0.3,
                           static_cast<std::uint64_t>(1000 + bar * 4 + beat));
                music.Tone(at + beat * kBeat, 0.1, 190.0, 160.0, 0.10, {0.001, 0.04});
            }
        }
        if (section == 1 || section == 3) {
            for (int step = 0; step < 8; ++step) {
                const int note = kChords[chord][static_cast<std::size_t>(step % 3)] + 12;
                music.Tone(at + step * kBeat / 2, 0.24, Midi(note), Midi(note), 0.07, pluck,
                           {1.0, 0.4, 0.2, 0.1});
            }
        }
        if (section >= 2) {
            for (int beat = 0; beat < 4; ++beat) {
                // A rest now and then keeps the tune breathing.
                if (choice.Next() < -0.5) {
                    continue;
                }
                const auto pick = static_cast<std::size_t>((choice.Next() + 1.0) * 3.999);
                const int note = kScale[pick];
                music.Tone(at + beat * kBeat, 0.45, Midi(note), Midi(note), 0.09, lead,
                           {1.0, 0.0, 0.3, 0.0, 0.1});
            }
        }
    }
    return music.Finish(0.8);
}

// ---- Effects ----

std::vector<std::int16_t> Boot() {
    Buffer boot(1.7, false);
    // The starter turns three times, then the engine catches and settles to idle.
    for (int crank = 0; crank < 3; ++crank) {
        const double at = crank * 0.17;
        boot.Tone(at, 0.14, 70.0, 55.0, 0.35, {0.01, 0.06}, {1.0, 0.6, 0.4, 0.2});
        boot.Hiss(at, 0.14, 0.25, {0.005, 0.05}, 0.85, static_cast<std::uint64_t>(crank + 7));
    }
    boot.Tone(0.5, 1.2, 40.0, 58.0, 0.6, {0.08, 0.6}, {1.0, 0.7, 0.5, 0.3, 0.2, 0.1});
    boot.Hiss(0.5, 1.2, 0.2, {0.05, 0.4}, 0.9, 11);
    return boot.Finish(0.85);
}

std::vector<std::int16_t> Nitrous() {
    Buffer n2o(3.0, false);
    // A rushing hiss over a low roar, swelling in fast and dying away slowly.
    n2o.Hiss(0.0, 3.0, 0.6, {0.08, 1.6}, 0.2, 21);
    n2o.Hiss(0.0, 3.0, 0.4, {0.1, 1.8}, 0.97, 22);
    n2o.Tone(0.0, 3.0, 75.0, 90.0, 0.25, {0.1, 1.2}, {1.0, 0.5, 0.3});
    return n2o.Finish(0.8);
}

struct Drop {
    const char* name;
    double fromHz;
    double toHz;
    double seconds;
    std::array<double, 3> ring;
    std::uint64_t seed;
};

std::vector<std::int16_t> CarDrop(const Drop& drop) {
    Buffer hit(drop.seconds, false);
    // The body's thump, the crunch of the impact and a short metal ring.
    hit.Tone(0.0, drop.seconds, drop.fromHz, drop.toHz, 0.8, {0.002, drop.seconds / 4}, {1.0, 0.4});
    hit.Hiss(0.0, drop.seconds, 0.5, {0.001, drop.seconds / 6}, 0.6, drop.seed);
    for (double hz : drop.ring) {
        hit.Tone(0.0, drop.seconds, hz, hz * 0.99, 0.08, {0.001, drop.seconds / 5});
    }
    return hit.Finish(0.85);
}

std::vector<std::int16_t> Button() {
    Buffer click(0.06, false);
    click.Tone(0.0, 0.06, 1900.0, 1500.0, 0.6, {0.0005, 0.012});
    click.Hiss(0.0, 0.02, 0.2, {0.0005, 0.004}, 0.0, 31, true);
    return click.Finish(0.7);
}

std::vector<std::int16_t> Switch() {
    Buffer flick(0.2, false);
    flick.Tone(0.0, 0.08, 900.0, 1500.0, 0.5, {0.001, 0.025});
    flick.Tone(0.09, 0.1, 1300.0, 1700.0, 0.4, {0.001, 0.03});
    flick.Hiss(0.0, 0.2, 0.15, {0.02, 0.06}, 0.3, 41, true);
    return flick.Finish(0.7);
}

std::vector<std::int16_t> Bomb() {
    Buffer bomb(1.3, false);
    bomb.Tone(0.0, 1.3, 85.0, 30.0, 0.8, {0.002, 0.3}, {1.0, 0.5});
    bomb.Hiss(0.0, 1.3, 0.7, {0.002, 0.35}, 0.92, 51);
    bomb.Hiss(0.0, 0.4, 0.3, {0.001, 0.08}, 0.3, 52);
    return bomb.Finish(0.85);
}

// The storm's loop (16 s, circular): rain hissing all the time and two peals of thunder, a
// crack that rolls off into a low rumble.
std::vector<std::int16_t> Thunder() {
    Buffer storm(16.0, true);
    storm.Hiss(0.0, 16.0, 0.12, {0.0, 0.0}, 0.5, 61, true);
    struct Peal {
        double at, length, loudness;
    };
    for (const Peal& peal : {Peal{1.5, 5.5, 1.0}, Peal{9.0, 6.5, 0.7}}) {
        storm.Hiss(peal.at, 0.35, 0.5 * peal.loudness, {0.003, 0.12}, 0.2, 62, true);
        storm.Hiss(peal.at, peal.length, 0.9 * peal.loudness, {0.08, peal.length * 0.45}, 0.985,
                   63);
        storm.Tone(peal.at, peal.length, 62.0, 34.0, 0.5 * peal.loudness, {0.1, peal.length * 0.4},
                   {1.0, 0.6, 0.3});
    }
    return storm.Finish(0.8);
}

// Bell notes one after another (MIDI notes, seconds apart), the last one left to ring.
std::vector<std::int16_t> Chime(const std::vector<int>& notes, double gap, double ring) {
    const double length = gap * static_cast<double>(notes.size() - 1) + ring;
    Buffer chime(length, false);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const double at = gap * static_cast<double>(i);
        chime.Bell(at, length - at, Midi(notes[i]), 0.4, i + 1 == notes.size() ? ring / 3 : 0.12);
    }
    return chime.Finish(0.75);
}

std::vector<std::int16_t> Collect() {
    Buffer blip(0.3, false);
    blip.Tone(0.0, 0.09, 880.0, 880.0, 0.4, {0.002, 0.05}, {1.0, 0.0, 0.33, 0.0, 0.2});
    blip.Tone(0.08, 0.22, 1320.0, 1320.0, 0.4, {0.002, 0.07}, {1.0, 0.0, 0.33, 0.0, 0.2});
    return blip.Finish(0.7);
}

std::vector<std::int16_t> Double() {
    Buffer coins(1.0, false);
    // Coins pouring: quick bells, high and bright, over a little sparkle.
    constexpr std::array<int, 8> kNotes{88, 95, 91, 100, 93, 96, 100, 103};
    for (std::size_t i = 0; i < kNotes.size(); ++i) {
        const double at = 0.06 * static_cast<double>(i);
        coins.Bell(at, 1.0 - at, Midi(kNotes[i]), 0.3, 0.1);
    }
    coins.Hiss(0.0, 0.6, 0.08, {0.01, 0.2}, 0.0, 61, true);
    return coins.Finish(0.75);
}

// A spell breaking: a shower of falling bells over a glittering hiss.
std::vector<std::int16_t> Break(double baseHz, double seconds, std::uint64_t seed) {
    Buffer shatter(seconds, false);
    Synth::Noise scatter(seed);
    for (int i = 0; i < 9; ++i) {
        const double at = seconds * 0.45 * i / 9.0;
        const double hz = baseHz * (1.5 - 0.07 * i) * (1.0 + 0.05 * scatter.Next());
        shatter.Bell(at, seconds - at, hz, 0.25, 0.08 + 0.02 * i);
    }
    shatter.Tone(0.0, seconds, baseHz * 2.0, baseHz * 0.5, 0.15, {0.005, seconds / 3});
    shatter.Hiss(0.0, seconds, 0.12, {0.003, seconds / 4}, 0.0, seed + 1, true);
    return shatter.Finish(0.75);
}

}  // namespace

std::vector<Clip> All() {
    std::vector<Clip> clips;
    const EngineLoop loops[] = {
        {"Engine_LowAccel", 55.0, 0.7, 0.35},
        {"Engine_LowDecel", 50.0, 0.5, 0.2},
        {"Engine_HighAccel", 110.0, 0.8, 0.25},
        {"Engine_HighDecel", 100.0, 0.6, 0.15},
    };
    for (const EngineLoop& loop : loops) {
        clips.push_back({loop.name, Engine(loop)});
    }
    clips.push_back({"Bgm", Music()});
    clips.push_back({"Boot", Boot()});
    clips.push_back({"N2O", Nitrous()});
    const Drop drops[] = {
        {"EFX EXT Car Drops 01 A_01", 90.0, 40.0, 0.6, {420.0, 610.0, 930.0}, 71},
        {"EFX EXT Car Drops 01 B_01", 110.0, 50.0, 0.5, {530.0, 780.0, 1210.0}, 72},
        {"EFX EXT Car Drops 02 A_01", 70.0, 34.0, 0.8, {300.0, 470.0, 690.0}, 73},
    };
    for (const Drop& drop : drops) {
        clips.push_back({drop.name, CarDrop(drop)});
    }
    clips.push_back({"Button", Button()});
    clips.push_back({"Switch", Switch()});
    clips.push_back({"bomb_04", Bomb()});
    clips.push_back({"Thunder", Thunder()});
    clips.push_back({"bonus_01", Chime({84, 88, 91, 96}, 0.07, 0.45)});
    clips.push_back({"Collect_item_11", Collect()});
    clips.push_back({"Double", Double()});
    clips.push_back({"Puzzle_Game_Unlock_01", Chime({79, 83, 86, 91, 95}, 0.08, 0.6)});
    const double breaks[][2] = {
        {1200.0, 0.6}, {1000.0, 0.7}, {1400.0, 0.55}, {900.0, 0.85}, {1600.0, 0.5}};
    for (std::size_t i = 0; i < std::size(breaks); ++i) {
        clips.push_back({"Puzzle_Game_Break_Magic_0" + std::to_string(i + 1),
                         Break(breaks[i][0], breaks[i][1], 80 + i * 10)});
    }
    return clips;
}

}  // namespace Sounds
