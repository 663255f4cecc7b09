// What the Osprey's showImage and imageFromControls cost without a window: a full
// image (every zone bound, every bus-module row set) decoded and encoded.
#include "OspreyLayout.h"
#include "OspreyModules.h"

#include <benchmark/benchmark.h>

using namespace aviary;

namespace {

// Bus-module rows 1 to 7 get serials (row 0 is the panel). Each zone is bound to input 1 of module
// 2 + zone % 7, so modules 2 to 8 all appear; zone 9, for example, goes to module 4.
QByteArray fullImage()
{
    QByteArray image = ospreyLayout().encode(ospreyLayout().defaults()).image;
    const char *serials[] = {"3B000001", "3B000002", "34000003", "34000004", "11000005", "12000006", "13000007"};
    for (int m = 0; m < 7; ++m)
        image.replace(osprey::kModuleSerialOffset + 4 * (m + 1), 4, QByteArray::fromHex(serials[m]));
    for (int zone = 0; zone < osprey::kZoneRows; ++zone) {
        image[osprey::kZoneModuleOffset + zone] = char(2 + zone % 7);
        image[osprey::kZoneInputOffset + zone] = char(1);
    }
    return image;
}

void BM_ImageToValue(benchmark::State &state)
{
    // The image and the window's current value are built once, outside the timed loop; each pass
    // decodes as the window does, with the version text passed in.
    const QByteArray image = fullImage();
    const ConfigValue current = ospreyLayout().defaults();
    for (auto _ : state)
        benchmark::DoNotOptimize(ospreyImageToValue(image, current, QStringLiteral("1.05")));
}
BENCHMARK(BM_ImageToValue)->Unit(benchmark::kMicrosecond);

void BM_ValueToImage(benchmark::State &state)
{
    // The value is decoded once outside the loop, so only the encode is timed.
    const ConfigValue value = ospreyLayout().decode(fullImage());
    for (auto _ : state)
        benchmark::DoNotOptimize(ospreyLayout().encode(value));
}
BENCHMARK(BM_ValueToImage)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
