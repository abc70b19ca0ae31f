// How soon the inspector's sound pane draws the waveform of a long sound:
// from showEntry() until the waveform has been painted, with a timer
// ticking every 5 ms meanwhile to find the event loop's longest stall.
// Usage: waveformbench SECOND.wav MINUTES RUNS
// SECOND.wav is one second of IMA ADPCM (sox makes it); its blocks are
// repeated to MINUTES minutes (each block decodes on its own), written as
// sounds/rain.WAV of an archive beside it, and shown RUNS times. Prints one
// line a run: "drawn MS stall MS".

#include "archive/directorytree.h"
#include "archive/rezreader.h"
#include "sound/soundsource.h"
#include "sound/wavheader.h"
#include "tools/rezwriter.h"
#include "tools/wavbuilder.h"
#include "ui/application.h"
#include "ui/soundpane.h"
#include "ui/waveformview.h"

#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

using namespace quarn;

namespace {

std::string repeated(const std::string &second, int seconds)
{
    SoundSource source = SoundSource::fromBytes(second);
    const WavHeader header = readWavHeader(source);
    const std::size_t blocks = std::size_t(header.dataSize / header.blockAlign);
    const std::string data = second.substr(std::size_t(header.dataOffset), blocks * std::size_t(header.blockAlign));
    std::string all;
    all.reserve(data.size() * std::size_t(seconds));
    for (int i = 0; i < seconds; ++i)
        all += data;
    wavbuilder::Format format{wav::FormatImaAdpcm, std::uint16_t(header.info.channels), std::uint32_t(header.info.sampleRate),
                              std::uint16_t(header.blockAlign), 4, wavbuilder::imaExtra(std::uint16_t(header.samplesPerBlock))};
    return wavbuilder::sound(format, all);
}

// Counts the view's paints that show a waveform.
class CountedView : public QObject {
public:
    explicit CountedView(WaveformView *view)
        : m_view(view)
    {
        view->installEventFilter(this);
    }
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_view->waveform())
            ++paints;
        return false;
    }

private:
    WaveformView *m_view;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: waveformbench SECOND.wav MINUTES RUNS\n");
        return 64;
    }
    RipperApplication app(argc, argv);
    std::ifstream in(argv[1], std::ios::binary);
    const std::string second{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string archivePath = std::string(argv[1]) + ".rez";
    using rezwriter::DirLayout;
    rezwriter::writeFile(archivePath, rezwriter::buildArchive(DirLayout{
                                          "", {}, {{"sounds", {{"rain", "WAV", repeated(second, 60 * std::atoi(argv[2]))}}, {}}}}));
    const ArchivePtr archive = openArchive(archivePath).archive;
    const InspectedEntry entry{archive, archive->tree().root().child(0)->entries()[0], QStringLiteral("sounds/rain.WAV"), {}};

    SoundPane pane;
    pane.resize(1000, 300);
    pane.show();
    CountedView counted(pane.waveform());
    const int runs = std::atoi(argv[3]);
    for (int run = 0; run < runs; ++run) {
        pane.clear();
        QCoreApplication::processEvents();
        counted.paints = 0;
        QElapsedTimer sinceTick;
        qint64 longestStall = 0;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] { longestStall = std::max(longestStall, sinceTick.restart()); });
        QElapsedTimer timer;
        sinceTick.start();
        ticker.start();
        timer.start();
        pane.showEntry(entry);
        while (counted.paints == 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        ticker.stop();
        if (!pane.waveform()->waveform()) {
            std::fprintf(stderr, "no waveform: %s\n", qPrintable(pane.statusText()));
            return 1;
        }
        std::printf("drawn %.2f stall %lld\n", ms, static_cast<long long>(longestStall));
    }
    return 0;
}
