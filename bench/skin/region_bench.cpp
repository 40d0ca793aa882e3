// Shaping the main window: a region from a 1169 x 700 mask with rounded
// corners and a ragged edge (one run per row, rows mostly alike), and a
// worst case with many runs per row.
#include <benchmark/benchmark.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include "skin/skin.h"

namespace {

// The main window's size.
constexpr int kWidth = 1169, kHeight = 700;

QImage WindowMask() {
    QImage mask(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::white);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRect(0, 0, kWidth, kHeight), 24, 24);
    p.setBrush(Qt::white);
    p.drawEllipse(QRect(kWidth - 156, -60, 200, 200));
    return mask;
}

QImage StripedMask() {
    QImage mask(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::white);
    for (int y = 0; y < mask.height(); ++y)
        for (int x = (y % 2); x < mask.width(); x += 4) mask.setPixelColor(x, y, Qt::black);
    return mask;
}

void BM_RegionWindowMask(benchmark::State& state) {
    const QImage mask = WindowMask();
    for (auto _ : state) benchmark::DoNotOptimize(skin::RegionFromMask(mask));
}
BENCHMARK(BM_RegionWindowMask)->Unit(benchmark::kMillisecond);

// The same shape as the one-bit file the skin ships, read in strips.
void BM_RegionWindowMaskOneBit(benchmark::State& state) {
    const QImage mask = WindowMask().convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    for (auto _ : state) benchmark::DoNotOptimize(skin::RegionFromMask(mask));
}
BENCHMARK(BM_RegionWindowMaskOneBit)->Unit(benchmark::kMillisecond);

void BM_RegionStripedMask(benchmark::State& state) {
    const QImage mask = StripedMask();
    for (auto _ : state) benchmark::DoNotOptimize(skin::RegionFromMask(mask));
}
BENCHMARK(BM_RegionStripedMask)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
