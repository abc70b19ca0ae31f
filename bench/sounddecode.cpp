// sounddecode make IN.wav OUT.rez: writes an archive holding IN.wav as
// sounds/step.WAV.
// sounddecode time OUT.rez RUNS: times the core's part of starting that
// sound: from the entry to its first 4096 frames converted as a player
// converts them (stereo floats at 48 kHz), and on to the last frame. Prints
// the median and the slowest of each, in milliseconds.

#include "archive/directorytree.h"
#include "archive/openarchive.h"
#include "archive/rezreader.h"
#include "sound/soundstream.h"
#include "tools/rezwriter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Puts the sound in the root's only subdirectory, as its only file, which is where time() looks
// for it. The readme sits in the root and does not shift that position.
int make(const std::string &wav, const std::string &archive)
{
    std::ifstream in(wav, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    using quarn::rezwriter::DirLayout;
    quarn::rezwriter::writeFile(
        archive, quarn::rezwriter::buildArchive(DirLayout{
                     "", {{"readme", "TXT", "hello"}}, {DirLayout{"sounds", {{"step", "WAV", bytes.str()}}, {}}}}));
    return 0;
}

struct Spread {
    double median;
    double slowest;
};

// Takes its own copy to sort, so the caller's order survives. There must be at least one time,
// hence at least one run. For an even count the median is the upper of the middle two: of four
// times, the third smallest.
Spread spreadOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

int time(const std::string &archive, int runs)
{
    const quarn::OpenResult opened = quarn::openArchive(archive);
    // Relies on the layout make() writes: first subdirectory, first file.
    const quarn::EntryRecord entry = opened.archive->tree().root().child(0)->entries()[0];
    const quarn::OutputFormat device{2, 48000, quarn::SampleType::Float};
    constexpr std::size_t FirstFrames = 4096;
    std::vector<unsigned char> buffer(FirstFrames * static_cast<std::size_t>(device.bytesPerFrame()));
    std::vector<double> first, whole;
    quarn::SoundInfo info;
    for (int run = 0; run < runs; ++run) {
        // Started before the decoder exists, so finding and opening the sound in the archive
        // counts towards the first frames.
        const Clock::time_point start = Clock::now();
        quarn::SoundStream stream(quarn::SoundDecoder::fromArchive(*opened.archive, entry), device);
        // read counts in frames, not bytes. A sound shorter than 4096 frames at 48 kHz, about 85
        // ms, ends the program with status 1 and prints no times.
        if (stream.read(buffer.data(), FirstFrames) != FirstFrames)
            return 1;
        first.push_back(milliseconds(Clock::now() - start));
        // Each read overwrites the same buffer, since only the time matters, and 0 frames marks
        // the end. The clock is not restarted, so the whole includes the first frames.
        while (stream.read(buffer.data(), FirstFrames) > 0) {
        }
        whole.push_back(milliseconds(Clock::now() - start));
        // Copied out because the stream ends with each pass, while the report below still needs
        // the format.
        info = stream.info();
    }
    const Spread firstSpread = spreadOf(first);
    const Spread wholeSpread = spreadOf(whole);
    std::printf("%s, %.1f s at %d Hz, %d channels: first %zu frames as 48 kHz stereo float: median %.3f ms, "
                "slowest %.3f ms; the whole sound: median %.1f ms\n",
                info.encoding.c_str(), info.duration(), info.sampleRate, info.channels, FirstFrames,
                firstSpread.median, firstSpread.slowest, wholeSpread.median);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    // A known command with the wrong number of arguments falls through to the usage text.
    if (command == "make" && argc == 4)
        return make(argv[2], argv[3]);
    if (command == "time" && argc == 4)
        return time(argv[2], std::stoi(argv[3]));
    std::fputs("usage: sounddecode make IN.wav OUT.rez | sounddecode time ARCHIVE RUNS\n", stderr);
    return 64;
}
