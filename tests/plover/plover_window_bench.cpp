// What the 200-row user grid costs: a received frame pair to a filled window,
// showing images that differ in N user rows (to see that the cost grows with
// the rows, not their square), collecting the image, and painting the grid
// while scrolling.
#include "ConfigGrid.h"
#include "ExchangeProfile.h"
#include "FakeHost.h"
#include "ImageFrame.h"
#include "ImageKeys.h"
#include "PloverLayout.h"
#include "RecordingModalUi.h"
#include "PloverWindow.h"

#include <QApplication>
#include <QScrollBar>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <memory>

using namespace aviary;

namespace {

// Users 0 .. changed-1 get numbers that depend on `seed`.
QByteArray imageWithUsers(int changed, int seed)
{
    // The number is the seed followed by r * 7919 + 100000000. For example, seed 1 and row 2 give
    // "1100015838". A row is active when r + seed is even, so images with seeds 1 and 2 differ in
    // every flag.
    ConfigValue v = ploverLayout().defaults();
    for (int r = 0; r < changed; ++r) {
        v.setCell("users", r, "tel", QStringLiteral("%1%2").arg(seed).arg(r * 7919 + 100000000));
        v.setCell("users", r, "active", (r + seed) % 2 == 0);
    }
    return ploverLayout().encode(v).image;
}

// The window is declared last, so it is destroyed before the fake host and the dialog recorder it
// may use.
struct Rig {
    Rig()
    {
        window = std::make_unique<PloverWindow>();
        // The unique_ptr must be the only owner, so closing the window must not delete it.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->resize(900, 600);
        window->show();
        auto *tree = window->findChild<QTreeWidget *>("TreeView1");
        // Selecting the Users page makes the 200-row grid visible, so the repaint cost is included
        // in each run.
        tree->setCurrentItem(tree->topLevelItem(1)); // the Users page
        QApplication::processEvents();
    }
    test::FakeHost host;
    test::RecordingModalUi ui;
    std::unique_ptr<PloverWindow> window;
};

void BM_ReadFramePairToFilledWindow(benchmark::State &state)
{
    Rig rig;
    const QByteArray key = ImageKeys::installed().keyFor(Model::Plover);
    const auto &format = ExchangeProfile::forModel(Model::Plover).frame;
    // Each frame is the announcement followed by a packed image. The two images differ in every
    // user row, so each iteration changes the whole grid.
    const QByteArray frames[] = {QByteArrayLiteral("\r\nCFGDATASEND") + ImageFrame::pack(format, key, imageWithUsers(200, 1)),
                                 QByteArrayLiteral("\r\nCFGDATASEND") + ImageFrame::pack(format, key, imageWithUsers(200, 2))};
    int i = 0;
    for (auto _ : state) {
        // The bytes are fed one at a time, as they would come from the port.
        for (char b : frames[i++ % 2])
            rig.window->ReceiveByte(uint8_t(b));
        QApplication::processEvents(); // the grid repaints what changed
    }
    // Throughput is reported per user row, 200 for each received pair.
    state.SetItemsProcessed(state.iterations() * plover::kUserRows);
}
BENCHMARK(BM_ReadFramePairToFilledWindow)->Unit(benchmark::kMillisecond);

void BM_ImageToFormChangedRows(benchmark::State &state)
{
    Rig rig;
    const int rows = int(state.range(0));
    // Alternating two images with the first `rows` users changed makes every call differ from the
    // previous one in exactly those rows.
    const QByteArray images[] = {imageWithUsers(rows, 1), imageWithUsers(rows, 2)};
    int i = 0;
    for (auto _ : state) {
        rig.window->showImage(images[i++ % 2]);
        QApplication::processEvents();
    }
    state.SetComplexityN(rows);
}
// N runs 25, 50, 100, 200, and the fit to O(N) shows whether the cost grows linearly with the
// changed rows.
BENCHMARK(BM_ImageToFormChangedRows)->RangeMultiplier(2)->Range(25, 200)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

void BM_FormToImage(benchmark::State &state)
{
    Rig rig;
    rig.window->showImage(imageWithUsers(200, 3));
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.window->imageFromControls());
}
BENCHMARK(BM_FormToImage)->Unit(benchmark::kMicrosecond);

void BM_UsersGridScrollAndPaint(benchmark::State &state)
{
    Rig rig;
    rig.window->showImage(imageWithUsers(200, 4));
    auto *grid = rig.window->findChild<ConfigGrid *>("DBGrid4");
    QScrollBar *bar = grid->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        // Each iteration moves down one page and wraps to the top once past the maximum, so every
        // iteration paints new rows.
        bar->setValue((step += bar->pageStep()) % (bar->maximum() + 1));
        grid->viewport()->repaint();
    }
}
BENCHMARK(BM_UsersGridScrollAndPaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform must be set before QApplication is built, so the benchmark runs
    // without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // AVIARY_DATA_DIR points at the build directory; it must be set before any data is read.
    qputenv("AVIARY_DATA_DIR", AVIARY_BIN_DIR);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
