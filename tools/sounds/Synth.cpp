/*
 * Sums tones and noise into a buffer and packs the result as WAV bytes. Tone and Hiss walk a note
 * sample by sample, shape it with Envelope::At and pass it to Buffer::Add, which alone decides
 * whether samples past the end wrap or are dropped. Sums may exceed 1 while notes pile up, since
 * Finish scales the whole buffer once at the end.
 */
#include "tools/sounds/Synth.hpp"

#include <algorithm>
#include <cmath>

namespace Synth {

double Noise::Next() {
    // A 64-bit linear congruential step; the top 53 bits make the fraction.
    m_State = m_State * 6364136223846793005ULL + 1442695040888963407ULL;
    // The shifted value is below 2^53, which a double holds exactly, so the result runs from -1 to
    // just under 1.
    return static_cast<double>(m_State >> 11u) * (2.0 / 9007199254740992.0) - 1.0;
}

double Envelope::At(double t, double length) const {
    if (t < 0.0 || t >= length) {
        return 0.0;
    }
    double value = attack > 0.0 ? std::min(1.0, t / attack) : 1.0;
    // The fall counts from the note's start, not from the end of the rise, so a note with both
    // peaks below 1.
    if (decay > 0.0) {
        value *= std::exp(-t / decay);
    }
    constexpr double kTail = 0.005;
    const double left = length - t;
    // Over the last 5 ms the level also shrinks in a straight line: 2 ms before the end it is
    // multiplied by 0.4.
    if (left < kTail) {
        value *= left / kTail;
    }
    return value;
}

Buffer::Buffer(double seconds, bool circular)
    : m_Samples(static_cast<std::size_t>(std::lround(seconds * kRate)), 0.0),
      m_Circular(circular) {}

void Buffer::Add(std::size_t index, double value) {
    if (m_Circular) {
        m_Samples[index % m_Samples.size()] += value;
    } else if (index < m_Samples.size()) {
        m_Samples[index] += value;
    }
}

void Buffer::Tone(double start, double length, double fromHz, double toHz, double amplitude,
                  const Envelope& envelope, const std::vector<double>& harmonics) {
    const auto first = static_cast<std::size_t>(std::lround(start * kRate));
    const auto count = static_cast<std::size_t>(std::lround(length * kRate));
    double phase = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double hz = fromHz + (toHz - fromHz) * (t / length);
        // Summing small steps keeps the wave continuous while hz changes; at 440 Hz each step is
        // about 0.125 radians.
        phase += 2.0 * kPi * hz / kRate;
        double value = 0.0;
        for (std::size_t h = 0; h < harmonics.size(); ++h) {
            value += harmonics[h] * std::sin(phase * static_cast<double>(h + 1));
        }
        Add(first + i, amplitude * envelope.At(t, length) * value);
    }
}

void Buffer::Bell(double start, double length, double hz, double amplitude, double decay) {
    Tone(start, length, hz, hz, amplitude, {0.002, decay});
    // Tone's harmonics sit at whole multiples only, so each uneven partial needs its own call.
    Tone(start, length, hz * 2.76, hz * 2.76, amplitude * 0.4, {0.002, decay * 0.5});
    Tone(start, length, hz * 5.4, hz * 5.4, amplitude * 0.2, {0.002, decay * 0.25});
}

void Buffer::Hiss(double start, double length, double amplitude, const Envelope& envelope,
                  double smoothing, std::uint64_t seed, bool bright) {
    const auto first = static_cast<std::size_t>(std::lround(start * kRate));
    const auto count = static_cast<std::size_t>(std::lround(length * kRate));
    Noise noise(seed);
    double low = 0.0;
    double previous = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double white = noise.Next();
        // The two weights add up to 1, so a steady input would pass at its own level; smoothing
        // plays no part in the bright output.
        low = smoothing * low + (1.0 - smoothing) * white;
        const double value = bright ? (white - previous) * 0.5 : low;
        previous = white;
        Add(first + i, amplitude * envelope.At(t, length) * value);
    }
}

std::vector<std::int16_t> Buffer::Finish(double peak) const {
    double loudest = 0.0;
    for (double sample : m_Samples) {
        loudest = std::max(loudest, std::abs(sample));
    }
    // A silent buffer gets scale 0 and stays silent instead of dividing by zero.
    const double scale = loudest > 0.0 ? peak / loudest : 0.0;
    std::vector<std::int16_t> out(m_Samples.size());
    for (std::size_t i = 0; i < m_Samples.size(); ++i) {
        // With peak 0.5 and a loudest sample of 2.0, scale is 0.25 and that sample becomes 16384.
        // The clamp matters when peak is above 1.
        out[i] = static_cast<std::int16_t>(
            std::lround(std::clamp(m_Samples[i] * scale, -1.0, 1.0) * 32767.0));
    }
    return out;
}

std::string Wav(const std::vector<std::int16_t>& samples) {
    auto u32 = [](std::string& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xffu));
        }
    };
    auto u16 = [](std::string& out, std::uint16_t v) {
        out.push_back(static_cast<char>(v & 0xffu));
        out.push_back(static_cast<char>(v >> 8u));
    };
    const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    // Counts what follows this field: the other 36 header bytes and the samples, so three samples
    // give 42.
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
    for (std::int16_t sample : samples) {
        u16(out, static_cast<std::uint16_t>(sample));
    }
    return out;
}

double Midi(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

}  // namespace Synth
