// SPDX-License-Identifier: GPL-3.0-or-later
// corvane-tones OUTDIR: writes the two sounds of production mode, DING.WAV (a key programmed
// correctly: a bright rising two-note chime) and DONG.WAV (a key that failed: two low falling
// notes), as 16-bit mono PCM. Made from sine tones here, so the program ships no recorded sound.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

struct Note {
    double hz;
    double startS;
    double lengthS;
};

std::vector<std::int16_t> Render(const std::vector<Note>& notes, double totalS) {
    std::vector<double> mix(static_cast<std::size_t>(totalS * kRate), 0.0);
    for (const Note& n : notes) {
        const auto first = static_cast<std::size_t>(n.startS * kRate);
        const auto count = static_cast<std::size_t>(n.lengthS * kRate);
        for (std::size_t i = 0; i < count && first + i < mix.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            // A short attack, then an exponential decay: a struck bell rather than a beep.
            const double envelope = std::min(1.0, t / 0.005) * std::exp(-t * 6.0 / n.lengthS);
            const double tone = std::sin(2 * kPi * n.hz * t) + 0.3 * std::sin(4 * kPi * n.hz * t);
            mix[first + i] += 0.45 * envelope * tone;
        }
    }
    std::vector<std::int16_t> samples(mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i) {
        const double v = std::max(-1.0, std::min(1.0, mix[i]));
        samples[i] = static_cast<std::int16_t>(std::lround(v * 32767.0));
    }
    return samples;
}

void Put16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void Put32(std::string& out, std::uint32_t v) {
    Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
}

std::string Wav(const std::vector<std::int16_t>& samples) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    Put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, kRate);
    Put32(out, kRate * 2);
    Put16(out, 2);
    Put16(out, 16);
    out += "data";
    Put32(out, dataBytes);
    for (std::int16_t s : samples) Put16(out, static_cast<std::uint16_t>(s));
    return out;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: corvane-tones OUTDIR\n";
        return 64;
    }
    const std::string folder = argv[1];
    const std::string ding = Wav(Render({{1046.5, 0.0, 0.35}, {1568.0, 0.12, 0.45}}, 0.6));
    const std::string dong = Wav(Render({{392.0, 0.0, 0.45}, {261.6, 0.3, 0.6}}, 0.95));
    if (!WriteFile(folder + "/DING.WAV", ding) || !WriteFile(folder + "/DONG.WAV", dong)) {
        std::perror("corvane-tones");
        return 1;
    }
    return 0;
}
