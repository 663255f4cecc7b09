#pragma once
// The device's side of the image frames: building the read answer from the
// stored plain image, and opening and checking the frames of a write. Written
// from the line format, independently of the program's exchange code.
#include "DeviceTraits.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace aviary::devsim {

struct ReadFaults {
    int badFrameChecksumPart = 0; // 1-based part whose Crc16 is sent wrong; 0 for none
    bool badImageChecksum = false; // send a wrong Crc32 at 4092
};

// The bytes that follow "CFGDATASEND": each 4096-byte part scrambled on its
// own and followed by its Crc16, low byte first.
QByteArray buildReadFrame(const DeviceTraits &traits, const QByteArray &plainImage, const QByteArray &key,
                          const ReadFaults &faults = {});

struct OpenedFrame {
    bool ok = false;
    QString problem;       // why the frame was refused
    QByteArray plain;      // 4096 plain bytes when ok
    uint16_t checksum = 0; // the frame's 16-bit checksum as received
};

// 4096 scrambled bytes + Crc16 of those scrambled bytes.
OpenedFrame openPartFrame(const QByteArray &frame, const QByteArray &key);
// The Finch family's 4104-byte frame, scrambled whole: image, 0x02, Crc16 of
// the 4097 plain bytes before it, zero fill.
OpenedFrame openSealedFrame(const QByteArray &frame, const QByteArray &key);

bool innerChecksumMatches(const QByteArray &plainImage);
void setInnerChecksum(QByteArray &plainImage);

uint16_t readLe16(const QByteArray &bytes, int offset);
uint32_t readLe32(const QByteArray &bytes, int offset);
void writeLe16(QByteArray &bytes, int offset, uint16_t value);
void writeLe32(QByteArray &bytes, int offset, uint32_t value);

} // namespace aviary::devsim
