/*
 * Opens a device's read answer the way the program does. Each 4098-byte part is descrambled with
 * the model's test key and checked against its trailing Crc16, and the joined image is then
 * checked against its stored Crc32 when the family has one. family() supplies the sizes and which
 * checks apply, and an unknown name falls back to the first entry.
 */
#include "ReadFrames.h"

#include "TestFrames.h"

#include <array>
#include <cstring>

namespace devsimtest {

const Family &family(const char *model)
{
    static const std::array<Family, 6> families = {{
        {"lark", 4096, 1, true, false},
        {"finch", 4096, 1, true, false},
        {"finchv2", 4096, 1, true, false},
        {"plover", 8192, 2, true, false},
        {"heron3", 8192, 2, true, false},
        {"osprey", 12288, 3, false, true},
    }};
    for (const Family &f : families)
        if (std::strcmp(f.model, model) == 0)
            return f;
    return families.front();
}

OpenedRead openReadFrame(const Family &family, const QByteArray &frame)
{
    OpenedRead result;
    const QByteArray key = testKey(family.model);
    for (int part = 0; part < family.parts; ++part) {
        const QByteArray scrambledPart = frame.mid(part * 4098, 4096);
        const QByteArray plain = descrambled(scrambledPart, key);
        // A frame cut short before this part's checksum counts as having sent 0, so a truncated
        // part normally reports as bad.
        const uint16_t sent = frame.size() >= (part + 1) * 4098 ? le16At(frame, part * 4098 + 4096) : 0;
        const uint16_t expected = crc16(family.plainPartChecksum ? plain : scrambledPart);
        if (sent != expected && result.badPart == 0)
            result.badPart = part + 1;
        result.image += plain;
    }
    if (family.innerChecksum)
        result.imageChecksumOk = crc32(result.image.left(4092)) == le32At(result.image, 4092);
    return result;
}

} // namespace devsimtest
