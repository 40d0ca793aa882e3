// The main window's screen pictures: decoding one, keeping it as tiles
// (what the workers add to each decode), and painting the whole window from
// the tiles compared with painting a decoded picture.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <memory>

#include "skin/skin.h"
#include "skin/tiled_picture.h"

namespace {

// Sets the offscreen platform before the static application is constructed, so the benchmarks run
// without a display. Only the first call builds the app; on later calls the environment change has
// no effect. argc and argv are static because QGuiApplication keeps references to them for its
// whole lifetime.
QGuiApplication& App() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "skin_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

const QImage& MainPicture() {
    // Decoded once on first use and shared by every benchmark after that. If the file is missing
    // or fails to decode, the picture stays null and those benchmarks skip.
    static const QImage picture = [] {
        // Makes sure the application exists before the first decode.
        App();
        QImage p;
        skin::LoadPicture(QString::fromUtf8(FENNIMO_PROGRAM_DIR "skins/mouse_main.png"), p);
        return p;
    }();
    return picture;
}

void BM_DecodeScreenPicture(benchmark::State& state) {
    App();
    for (auto _ : state) {
        // A fresh image each iteration means the timing covers a full decode every time, with no
        // reuse.
        QImage p;
        skin::LoadPicture(QString::fromUtf8(FENNIMO_PROGRAM_DIR "skins/mouse_main.png"), p);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_DecodeScreenPicture)->Unit(benchmark::kMillisecond);

// A picture added to a fresh pool: every tile is new.
void BM_TileScreenPicture(benchmark::State& state) {
    const QImage& picture = MainPicture();
    if (picture.isNull()) return state.SkipWithError("no mouse_main.png in the program folder");
    for (auto _ : state) {
        // The pool is sized to the picture and rebuilt every iteration, so every tile counts as
        // new.
        auto pool = std::make_shared<skin::TilePool>(picture.size());
        benchmark::DoNotOptimize(pool->Add(picture));
    }
}
BENCHMARK(BM_TileScreenPicture)->Unit(benchmark::kMillisecond);

void BM_PaintWindowFromTiles(benchmark::State& state) {
    const QImage& picture = MainPicture();
    if (picture.isNull()) return state.SkipWithError("no mouse_main.png in the program folder");
    // Tiling happens once, outside the loop, so only the drawing is measured.
    auto pool = std::make_shared<skin::TilePool>(picture.size());
    const skin::TiledPicture tiled = pool->Add(picture);
    QImage canvas(picture.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // The painter is created and ends at the close of each iteration, so both paint benchmarks
        // include the cost of beginning and ending a paint.
        QPainter p(&canvas);
        tiled.Draw(p, QPoint(0, 0), tiled.rect());
    }
}
BENCHMARK(BM_PaintWindowFromTiles)->Unit(benchmark::kMillisecond);

// The baseline: one drawImage of the already decoded picture onto a canvas of the same format.
void BM_PaintWindowFromPicture(benchmark::State& state) {
    const QImage& picture = MainPicture();
    if (picture.isNull()) return state.SkipWithError("no mouse_main.png in the program folder");
    QImage canvas(picture.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&canvas);
        p.drawImage(0, 0, picture);
    }
}
BENCHMARK(BM_PaintWindowFromPicture)->Unit(benchmark::kMillisecond);

}  // namespace
