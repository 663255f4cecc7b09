#pragma once
// Device-side frames built here from the line format alone (codec only), so
// that the simulator is checked against an independent reading of it.
#include <QByteArray>
#include <cstdint>

namespace devsimtest {

// Keys used by every test run; not the installed ones.
QByteArray testKeysIni();
QByteArray testKey(const char *model); // "lark", "finch", "plover", "heron3", "osprey"

// A recognisable plain image of `size` bytes; with `innerChecksum` its Crc32
// of bytes 0..4091 stands at 4092.
QByteArray sampleImage(int size, int seed, bool innerChecksum);
void setInnerChecksum(QByteArray &image);

QByteArray le16(uint16_t value);
uint16_t le16At(const QByteArray &bytes, int offset);
uint32_t le32At(const QByteArray &bytes, int offset);
uint16_t crc16(const QByteArray &bytes);
uint32_t crc32(const QByteArray &bytes);
QByteArray scrambled(QByteArray bytes, const QByteArray &key);
QByteArray descrambled(QByteArray bytes, const QByteArray &key);

// A 4096-byte part scrambled, followed by the Crc16 of the scrambled bytes.
QByteArray partFrame(const QByteArray &plainPart, const QByteArray &key);

// The Finch write frame: 4104 bytes scrambled whole.
QByteArray sealedFrame(const QByteArray &plainImage, const QByteArray &key);

} // namespace devsimtest
