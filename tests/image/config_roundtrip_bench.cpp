// What opening a configuration file and writing it back costs beside the
// codec alone, for every model with a file form, in one run:
//   BM_Round/<model>      file bytes -> image -> value -> checks -> image -> file bytes
//   BM_CodecFloor/<model> the same file descrambled, its checksum checked, and
//                         checksummed and scrambled again (the file form alone)
//   BM_Json/<model>       the round through JSON text, as aviary-cli decode and
//                         encode take it: file -> value -> JSON -> value -> checks -> file
// After the table the ratios Round / CodecFloor and Json / Round are printed
// from the CPU times (the medians when --benchmark_repetitions is given).
//
// The file holds a busy configuration: every byte of the image random but
// the texts, which are printable characters of random length, taken once
// through the layout so that the round gives the same bytes back.
#include "ConfigFile.h"
#include "ConfigJson.h"
#include "FinchLayout.h"
#include "Heron3Layout.h"
#include "ImageKeys.h"
#include "LarkLayout.h"
#include "OspreyLayout.h"
#include "PloverLayout.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

using namespace aviary;

namespace {

struct Subject {
    const char *name;
    Model model;
    const Layout &(*layout)();
};

const Subject kSubjects[] = {
    {"lark", Model::Lark, &larkLayout},       {"finch", Model::Finch, &finchLayout},
    {"finchv2", Model::Finchv2, &finchv2Layout}, {"plover", Model::Plover, &ploverLayout},
    {"heron3", Model::Heron3, &heron3Layout}, {"osprey", Model::Osprey, &ospreyLayout},
};

const ImageKeys &keys()
{
    static const ImageKeys k = ImageKeys::fromFile(QStringLiteral(AVIARY_SOURCE_DIR "/data/imagekeys.ini"));
    return k;
}

bool isText(const FieldDescriptor &f) { return f.encoding == Encoding::Text || f.encoding == Encoding::FixedText; }

void fillText(QByteArray &image, int at, int width, std::mt19937 &random)
{
    const int length = int(random() % uint(width));
    for (int i = 0; i < width; ++i)
        image[at + i] = i < length ? char(0x20 + random() % 0x5F) : '\0';
}

// A busy plain image that the layout gives back unchanged.
QByteArray busyImage(const Layout &layout)
{
    std::mt19937 random(20270101);
    QByteArray image(layout.imageSize(), '\0');
    for (char &b : image)
        b = char(random() & 0xFF);
    for (const FieldDescriptor &f : layout.fields())
        if (isText(f))
            fillText(image, f.offset, f.width, random);
    for (const TableDescriptor &t : layout.tables())
        for (int row = 0; row < t.rowCount; ++row)
            for (const FieldDescriptor &c : t.columns)
                if (isText(c))
                    fillText(image, c.offset + c.stride * row, c.width, random);
    return layout.encode(layout.decode(image)).image;
}

QByteArray busyFile(const Subject &s)
{
    return ConfigFile::encode(s.model, busyImage(s.layout()), keys().keyFor(s.model));
}

QByteArray round(const Subject &s, const Layout &layout, const QByteArray &key, const QByteArray &file, bool *checked)
{
    const ConfigFile::Decoded decoded = ConfigFile::decode(s.model, file, key);
    const ConfigValue value = layout.decode(decoded.image);
    *checked = layout.validate(value).isEmpty();
    return ConfigFile::encode(s.model, layout.encode(value).image, key);
}

QByteArray jsonRound(const Subject &s, const Layout &layout, const QByteArray &key, const QByteArray &file,
                     bool *checked)
{
    const ConfigFile::Decoded decoded = ConfigFile::decode(s.model, file, key);
    const QByteArray json = ConfigJson::toJson(layout, layout.decode(decoded.image));
    QVector<FieldError> errors;
    const ConfigValue value = ConfigJson::fromJson(layout, json, &errors);
    errors += layout.validate(value);
    *checked = errors.isEmpty();
    return ConfigFile::encode(s.model, layout.encode(value).image, key);
}

using Round = QByteArray (*)(const Subject &, const Layout &, const QByteArray &, const QByteArray &, bool *);

// Times a round, once it is seen to give the file back with its checks passed.
void timeRound(benchmark::State &state, const Subject &s, Round fileRound)
{
    const Layout &layout = s.layout();
    const QByteArray key = keys().keyFor(s.model);
    const QByteArray file = busyFile(s);
    bool checked = false;
    if (fileRound(s, layout, key, file, &checked) != file || !checked) {
        state.SkipWithError("the round does not give the file back");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(fileRound(s, layout, key, file, &checked));
}

void BM_Round(benchmark::State &state, const Subject &s) { timeRound(state, s, &round); }

void BM_Json(benchmark::State &state, const Subject &s) { timeRound(state, s, &jsonRound); }

void BM_CodecFloor(benchmark::State &state, const Subject &s)
{
    const QByteArray key = keys().keyFor(s.model);
    const QByteArray file = busyFile(s);
    for (auto _ : state) {
        const ConfigFile::Decoded decoded = ConfigFile::decode(s.model, file, key);
        benchmark::DoNotOptimize(ConfigFile::encode(s.model, decoded.image, key));
    }
}

// The console table, then the ratios of the CPU times it holds.
class RoundRatios : public test::RatioReporter
{
    void printRatios() const override
    {
        for (const Subject &s : kSubjects) {
            const std::string model = s.name;
            printRatio(model + " Round / CodecFloor", "BM_Round/" + model, "BM_CodecFloor/" + model, Time::Cpu);
            printRatio(model + " Json / Round", "BM_Json/" + model, "BM_Round/" + model, Time::Cpu);
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    for (const Subject &s : kSubjects) {
        benchmark::RegisterBenchmark((std::string("BM_Round/") + s.name).c_str(), BM_Round, s)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("BM_CodecFloor/") + s.name).c_str(), BM_CodecFloor, s)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("BM_Json/") + s.name).c_str(), BM_Json, s)
            ->Unit(benchmark::kMicrosecond);
    }
    RoundRatios reporter;
    return test::runBenchmarks(argc, argv, reporter);
}
