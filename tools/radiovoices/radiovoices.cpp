// Synthesises the overworld's radio voice files (audio/radio/*.wav) from the one
// table of lines in game/overworld/radio/RadioCues.h, the same table the subtitles
// read (a line that names a control speaks its action, words_spoken()): espeak-ng speaks each line in its
// speaker's voice, sox narrows it to a radio band, adds a little grit, a hiss
// bed and squelch clicks, and levels it. Deterministic (sox -R, no dithering
// noise from a clock), so regenerating gives the same files.
//
//   radiovoices generate <repo>     writes audio/radio/ (needs espeak-ng, sox)
//   radiovoices list                prints file, speaker, words, text length
//
// The words are written to a temporary file and handed to espeak-ng with -f,
// so nothing in a line ever reaches a shell.
#include "game/overworld/radio/RadioCues.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using kel::game::RADIO_LINES;

namespace {

/// How one speaker sounds: the synthetic voice and the radio that carries it.
struct Voice {
    const char* espeak;   // espeak-ng voice+variant
    int speed;            // words per minute
    int pitch;            // 0..99
    const char* chain;    // sox effects after the band-pass
    int band_lo, band_hi; // radio band, Hz
};

// ARIS: the scientist, quick and warm, on a clean channel.
// SLATE: the commander, slow and low, on a rougher military link.
// VESPERA: the Umbra priestess, slow and high, cold and echoing.
const Voice VOICES[] = {
    {"en-gb-x-rp+f3", 160, 56, "overdrive 4 12", 320, 3300},
    {"en-us+m3", 146, 30, "overdrive 9 20", 360, 2800},
    {"en-gb-scotland+f4", 128, 72, "chorus 0.6 0.9 55 0.4 0.25 2 -t echo 0.8 0.7 140 0.3", 260, 3600},
};

constexpr int RATE = 22050;

int run(const std::string& cmd) {
    const int rc = std::system(cmd.c_str());
    if (rc != 0) std::fprintf(stderr, "radiovoices: failed (%d): %s\n", rc, cmd.c_str());
    return rc;
}

int generate(const fs::path& repo) {
    const fs::path out_dir = repo / "audio" / "radio";
    fs::create_directories(out_dir);
    const fs::path tmp = fs::temp_directory_path() / "kel_radiovoices";
    fs::create_directories(tmp);
    int failures = 0, written = 0;
    for (const auto& line : RADIO_LINES) {
        if (line.file.empty()) continue;  // never asked for: no voice
        ++written;
        const Voice& v = VOICES[line.speaker];
        const fs::path words = tmp / "words.txt", dry = tmp / "dry.wav", wet = tmp / "wet.wav",
                       hiss = tmp / "hiss.wav";
        std::ofstream(words) << line.words_spoken() << '\n';
        const fs::path out = out_dir / std::string(line.file);
        // 1. Speech, 2. the radio (band, grit, compression, squelch pads),
        // 3. a hiss bed as long as the line, 4. the mix, levelled to -1.5 dBFS peak.
        std::string speak = "espeak-ng -v " + std::string(v.espeak) + " -s " + std::to_string(v.speed) + " -p " +
                            std::to_string(v.pitch) + " -f '" + words.string() + "' -w '" + dry.string() + "'";
        std::string radio = "sox -R -q '" + dry.string() + "' -r " + std::to_string(RATE) + " -c 1 -b 16 '" +
                            wet.string() + "' highpass -2 " + std::to_string(v.band_lo) + " lowpass -2 " +
                            std::to_string(v.band_hi) + " " + v.chain +
                            " compand 0.01,0.18 6:-70,-60,-24,-12,0,-5 -4 -90 0.05 pad 0.16 0.22 gain -n -3";
        if (run(speak) || run(radio)) {
            ++failures;
            continue;
        }
        std::string len_cmd = "soxi -D '" + wet.string() + "'";
        FILE* p = popen(len_cmd.c_str(), "r");
        double seconds = 0.0;
        if (p) {
            if (std::fscanf(p, "%lf", &seconds) != 1) seconds = 0.0;
            pclose(p);
        }
        if (seconds <= 0.0) {
            std::fprintf(stderr, "radiovoices: no length for %s\n", line.file.data());
            ++failures;
            continue;
        }
        char dur[32];
        std::snprintf(dur, sizeof dur, "%.4f", seconds);
        // Hiss at -36 dB with a squelch burst at each end (open and close of the key).
        std::string bed = "sox -R -q -n -r " + std::to_string(RATE) + " -c 1 -b 16 '" + hiss.string() +
                          "' synth " + dur + " pinknoise band 1800 1400 gain -36 " +
                          "fade q 0.01 " + dur + " 0.02";
        std::string click_open = "sox -R -q -n -r " + std::to_string(RATE) + " -c 1 -b 16 '" + (tmp / "sq1.wav").string() +
                                 "' synth 0.07 whitenoise band 2400 1600 gain -14 fade q 0.004 0.07 0.05";
        std::string click_close = "sox -R -q -n -r " + std::to_string(RATE) + " -c 1 -b 16 '" + (tmp / "sq2.wav").string() +
                                  "' synth 0.09 whitenoise band 2000 1500 gain -12 fade q 0.003 0.09 0.07 pad " +
                                  std::to_string(seconds - 0.12) + " 0";
        std::string mix = "sox -R -q -m '" + wet.string() + "' '" + hiss.string() + "' '" + (tmp / "sq1.wav").string() +
                          "' '" + (tmp / "sq2.wav").string() + "' -b 16 '" + out.string() +
                          "' trim 0 " + dur + " gain -n -1.5";
        if (run(bed) || run(click_open) || run(click_close) || run(mix)) ++failures;
    }
    fs::remove_all(tmp);
    std::printf("radiovoices: wrote %d lines under %s (%d failures)\n", written, out_dir.c_str(),
                failures);
    return failures ? 1 : 0;
}

int list() {
    for (const auto& line : RADIO_LINES) {
        if (line.file.empty()) continue;
        const std::string_view said = line.words_spoken();
        int words = 1;
        for (char c : said) words += c == ' ';
        std::printf("%-34s %d %3d words %3zu chars  %.*s\n", line.file.data(), line.speaker, words, said.size(),
                    int(said.size()), said.data());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "generate") == 0) return generate(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "list") == 0) return list();
    std::fprintf(stderr, "usage: radiovoices generate <repo> | list\n");
    return 2;
}
