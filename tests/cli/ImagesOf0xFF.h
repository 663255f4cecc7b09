#pragma once
// Configuration images whose frames are full of the byte 0xFF, which Telnet
// doubles on the wire: the hard case for a network port.
#include "Codec.h"
#include "ConfigFile.h"
#include "Model.h"

#include <QFile>

namespace aviary::test {

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The default configuration a model's window starts from, beside the program.
inline QString defaultFile(Model model)
{
    const char *name = model == Model::Lark     ? "Lark_Default.ncfg"
                       : model == Model::Finch  ? "Finch_Default.ncfg"
                       : model == Model::Plover ? "Plover_Default.ncfg"
                       : model == Model::Heron3 ? "Heronv3_Default.ncfg"
                                                : "Osprey_Default.ncfg";
    return QStringLiteral(AVIARY_BIN_DIR "/DefaultConfig/") + QLatin1String(name);
}

// The model's default image with every other 8-byte block replaced by the
// one that scrambles to eight 0xFF bytes: the read answer's frames carry
// thousands of them.
inline QByteArray imageFullOf0xFF(Model model, const QByteArray &key)
{
    const ConfigFile::Decoded start = ConfigFile::decode(model, fileBytes(defaultFile(model)), key);
    if (!start.ok())
        return {};
    QByteArray image = start.image;
    QByteArray block(8, char(0xFF));
    DescrambleImage(reinterpret_cast<uint8_t *>(block.data()), 8, key.constData(), int(key.size()));
    for (qsizetype at = 0; at + 8 <= image.size(); at += 16) {
        if (at / 8 != ConfigFile::kInnerChecksumOffset / 8) // the block with the checksum stays
            image.replace(at, 8, block);
    }
    if (ConfigFile::formFor(model)->innerChecksum)
        ConfigFile::setInnerChecksum(image);
    return image;
}

// How many 0xFF bytes the image's frames carry once scrambled (part by part).
inline int scrambled0xFF(QByteArray image, const QByteArray &key)
{
    ScrambleImage(reinterpret_cast<uint8_t *>(image.data()), int(image.size()), key.constData(), int(key.size()));
    return int(image.count(char(0xFF)));
}

} // namespace aviary::test
