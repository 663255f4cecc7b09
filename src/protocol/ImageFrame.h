#pragma once
// Image frames on the wire: parts of 4096 scrambled bytes, each followed by
// its 16-bit frame checksum (low byte first), and the 32-bit image checksum
// inside part 1 of the models that have one.
#include "ExchangeProfile.h"

#include <QByteArray>

namespace aviary {

class ImageFrame
{
public:
    enum class Failure { None, MissingKey, WrongSize, FrameChecksum, ImageChecksum };

    struct Result {
        Failure failure = Failure::None;
        int part = 0;     // the part that failed (0-based)
        QByteArray image; // the plain image when failure is None
        bool ok() const { return failure == Failure::None; }
    };

    // Checks a received frame, part by part in order (frame checksum, then,
    // for part 1, the image checksum), and returns the plain image.
    static Result unpack(const FrameFormat &format, const QByteArray &key, const QByteArray &frame);

    // The frame a device sends for a plain image; the image checksum is
    // stored first where the format has one. Used by simulated devices and tests.
    static QByteArray pack(const FrameFormat &format, const QByteArray &key, QByteArray plainImage);

    // The 32-bit image checksum over bytes 0..4091, stored at 4092 low byte first.
    static void storeImageChecksum(QByteArray &image);
    static bool imageChecksumMatches(const QByteArray &image);

    static uint16_t readLe16(const char *bytes);
    static void writeLe16(char *bytes, uint16_t value);
};

} // namespace aviary
