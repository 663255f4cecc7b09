#pragma once
// Firmware files for tests: blocks of chosen lengths filled with varied
// bytes, the lengths stored in the model's byte order, and the data the
// device should end up with.
#include "ExchangeProfile.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QStringList>

namespace aviary::test {

struct FirmwareFile {
    QByteArray file; // what goes into the .enc
    QByteArray data; // the blocks' data, as the device stores it
};

inline FirmwareFile buildFirmware(const QList<int> &lengths, LengthOrder order, uint32_t seed = 1)
{
    FirmwareFile out;
    uint32_t x = seed ? seed : 1;
    for (int length : lengths) {
        const char high = char(length >> 8), low = char(length & 0xFF);
        out.file += order == LengthOrder::HighFirst ? QByteArray{&high, 1} + low : QByteArray{&low, 1} + high;
        for (int i = 0; i < length; ++i) {
            x ^= x << 13; // xorshift: every byte value turns up, tokens' letters included
            x ^= x >> 17;
            x ^= x << 5;
            out.data += char(x >> 24);
            out.file += char(x >> 24);
        }
    }
    return out;
}

inline LengthOrder lengthOrderOf(Model model) { return ExchangeProfile::forModel(model).firmwareLengthOrder; }

// fw's .enc at path; false when it cannot be written.
inline bool writeFirmwareFile(const QString &path, const FirmwareFile &fw)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(fw.file) == fw.file.size();
}

// aviary-devsim's arguments for a model's bootloader that resets soon after
// it starts and dumps what it takes to dump; SIZE in extra stands for the
// file's size.
inline QStringList bootloaderArguments(Model model, const QString &dump, const FirmwareFile &fw,
                                       const QStringList &extra)
{
    QStringList args{"--model", modelId(model), "--reset-after", "0.3", "--dump-firmware", dump};
    for (QString a : extra)
        args << a.replace(QLatin1String("SIZE"), QString::number(fw.file.size()));
    return args;
}

} // namespace aviary::test
