// Google Benchmark of the program's windows, offscreen:
//  - opening the 1,000,000-entry archive in the main window, until the tree
//    model has been reset with the new root;
//  - listing a directory of 500,000 entries, from the rebuild until the view
//    has laid out its rows;
//  - decoding a 513 x 513 texture from an archive file, and painting it.
// Usage: guibench BIG.rez [benchmark flags]; writes its other inputs itself.

#include "archive/archivestack.h"
#include "archive/openarchive.h"
#include "archive/rezreader.h"
#include "platform/binaryfile.h"
#include "preview/dtxdecoder.h"
#include "tools/rezwriter.h"
#include "ui/application.h"
#include "ui/mainwindow.h"
#include "archive/directorytree.h"
#include "ui/previewwindow.h"

#include <QImage>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>

using namespace quarn;

namespace {

// The benchmark functions receive only a State, so their input paths travel through these globals.
// main and writeInputs set them before any benchmark runs.
std::string bigArchive;
std::string wideArchive;
std::string textureArchive;

void BM_OpenMillionEntries(benchmark::State &state)
{
    // Built outside the timed loop, so its construction is not measured. From the second pass on,
    // each open happens in a window that already has the archive open.
    MainWindow window;
    for (auto _ : state)
        window.openArchive(QString::fromStdString(bigArchive));
    state.counters["entries"] = 1'000'000;
}

void BM_ListHalfMillionEntries(benchmark::State &state)
{
    MainWindow window;
    window.openArchive(QString::fromStdString(wideArchive));
    // Points into the tree of the window's open archive, so nothing in the loop may open another
    // one.
    const DirectoryNode *node = &window.archives()->tree().root();
    auto *tree = window.findChild<QTreeView *>(QStringLiteral("ChunkTree"));
    auto *list = window.findChild<QTreeView *>(QStringLiteral("ListView"));
    tree->setCurrentIndex(tree->model()->index(0, 0));
    for (auto _ : state) {
        window.fillFileList(node);
        // A view normally puts its layout off until the event loop runs. No event loop turns here,
        // so the call brings that work inside the timed pass.
        list->doItemsLayout();
        benchmark::DoNotOptimize(list->model()->rowCount());
        // The call with null between two fills stays off the clock.
        state.PauseTiming();
        window.fillFileList(nullptr);
        state.ResumeTiming();
    }
}

void BM_Decode513(benchmark::State &state)
{
    auto picture = std::make_unique<Picture>();
    for (auto _ : state) {
        BinaryFile file = BinaryFile::openRead(textureArchive);
        // writeInputs appends the texture straight after the header of an otherwise empty image,
        // so its first byte lies at HeaderSize.
        file.seek(rezwriter::RezImage::HeaderSize);
        decodeTexture(file, *picture);
        file.close();
    }
}

void BM_Paint513(benchmark::State &state)
{
    QWidget owner;
    // Declared after its owner so that it is destroyed first. In the reverse order the owner would
    // delete a child that lives on the stack.
    PreviewWindow window(&owner);
    EntryRecord texture;
    // texture.rez is given no directory entry for the texture, so the record is filled in by hand
    // with the type and position.
    texture.typeTag = "DTX";
    texture.position = static_cast<std::int32_t>(rezwriter::RezImage::HeaderSize);
    const auto archive = openArchive(textureArchive).archive;
    window.preview(texture, QPoint(600, 0), *archive);
    QImage target(513, 513, QImage::Format_RGB32);
    for (auto _ : state)
        window.render(&target);
}

BENCHMARK(BM_OpenMillionEntries)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ListHalfMillionEntries)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Decode513)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paint513)->Unit(benchmark::kMillisecond);

void writeInputs(const std::string &folder)
{
    rezwriter::DirLayout wide;
    wide.files.resize(500'000);
    // Every third entry from 0 is a WAV, the others DTX: 166,667 against 333,333. All of them are
    // empty, as only the listing is measured.
    for (std::size_t i = 0; i < wide.files.size(); ++i)
        wide.files[i] = {"entry" + std::to_string(i), i % 3 ? "DTX" : "WAV", {}};
    wideArchive = folder + "/wide.rez";
    rezwriter::writeFile(wideArchive, rezwriter::buildArchive(wide));

    std::array<std::uint32_t, 256> palette{};
    for (std::uint32_t i = 0; i < 256; ++i)
        palette[i] = i * 0x010101u;
    std::string indices(513 * 513, '\0');
    // A row of 513 is 2 * 251 + 11 pixels, so each row starts 11 indices further on than the one
    // above, modulo 251, and neighbouring rows differ.
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<char>(i % 251);
    rezwriter::RezImage image;
    image.appendBytes(rezwriter::makeDtx(513, 513, palette, indices));
    textureArchive = folder + "/texture.rez";
    rezwriter::writeFile(textureArchive, image.bytes());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: guibench BIG.rez [benchmark flags]\n");
        return 64;
    }
    bigArchive = argv[1];
    writeInputs(std::filesystem::path(bigArchive).parent_path().string());
    // Qt picks its platform plugin while the application object is constructed, so this must come
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    RipperApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
