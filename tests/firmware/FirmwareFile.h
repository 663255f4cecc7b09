#pragma once
// Firmware files for tests: blocks of chosen lengths filled with varied
// bytes, the lengths stored in the model's byte order, and the data the
// device should end up with.
#include "ExchangeProfile.h"

#include <QByteArray>
#include <QList>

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

} // namespace aviary::test
