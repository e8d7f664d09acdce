#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Small, deterministic building blocks for the synthesised sounds: every sound is a sum of
// enveloped tones, sweeps and filtered noise written into a buffer of samples in -1..1. The
// same arguments give the same samples on every run (no clock, no library random numbers).
namespace Synth {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// A fixed-seed generator, so that noise is the same on every build.
class Noise {
  public:
    explicit Noise(std::uint64_t seed) : m_State(seed) {}
    // Uniform in -1..1.
    double Next();

  private:
    std::uint64_t m_State;
};

// How a note's loudness moves: a straight rise over `attack` seconds, then a fall by e every
// `decay` seconds (0: none), and always a short fade to 0 at its end, so no note clicks.
struct Envelope {
    double attack = 0.005;
    double decay = 0.0;
    double At(double t, double length) const;
};

// Samples; a circular buffer wraps notes that run past its end round to its start, which
// makes a loop whose seam cannot click.
class Buffer {
  public:
    Buffer(double seconds, bool circular);

    std::size_t Size() const { return m_Samples.size(); }
    // A tone of a few harmonics (weights of partials 1, 2, 3, ...) gliding from `fromHz` to
    // `toHz`; partial ratios other than whole numbers give bells.
    void Tone(double start, double length, double fromHz, double toHz, double amplitude,
              const Envelope& envelope, const std::vector<double>& harmonics = {1.0});
    // A bell: partials at 1, 2.76 and 5.4 times the base, the upper ones fading sooner.
    void Bell(double start, double length, double hz, double amplitude, double decay);
    // White noise through a one-pole low-pass (`smoothing` 0: none, near 1: dull); `bright`
    // takes the difference of neighbours instead, a high-pass hiss.
    void Hiss(double start, double length, double amplitude, const Envelope& envelope,
              double smoothing, std::uint64_t seed, bool bright = false);

    // Scale the peak to `peak` and write 16-bit samples.
    std::vector<std::int16_t> Finish(double peak) const;

  private:
    void Add(std::size_t index, double value);

    std::vector<double> m_Samples;
    bool m_Circular;
};

// A 16-bit mono PCM WAV file of the samples at kRate.
std::string Wav(const std::vector<std::int16_t>& samples);

// The frequency of a note by its MIDI number (69 is A 440 Hz).
double Midi(int note);

}  // namespace Synth
