#pragma once
// The program's reading of a device's read answer, done here from the line
// format: each part's Crc16 (over the scrambled part, or for Osprey over the
// plain part), then the image checksum where the model has one.
#include <QByteArray>
#include <QString>

namespace devsimtest {

struct Family {
    const char *model;
    int imageSize;
    int parts;
    bool innerChecksum;
    bool plainPartChecksum;
};

const Family &family(const char *model);

struct OpenedRead {
    QByteArray image;          // the descrambled parts, whatever the checks said
    int badPart = 0;           // first part whose Crc16 failed, 1-based
    bool imageChecksumOk = true;
    bool ok() const { return badPart == 0 && imageChecksumOk; }
};

OpenedRead openReadFrame(const Family &family, const QByteArray &frame);

} // namespace devsimtest
