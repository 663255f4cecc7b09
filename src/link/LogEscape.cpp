/*
 * Turns received bytes into log text. AppendEscaped adds to an existing string, reserving one
 * character per byte, though escapes take five. EscapeReceived starts from an empty string.
 */
#include "LogEscape.h"

namespace aviary {

void AppendEscaped(QString &out, const uint8_t *data, int count)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.reserve(out.size() + count);
    for (int i = 0; i < count; ++i) {
        const uint8_t b = data[i];
        if ((b >= 0x20 && b <= 0x7E) || b == 0x0A || b == 0x0D) {
            out.append(QLatin1Char(char(b)));
        } else {
            // High nibble then low, so byte 0x07 becomes "\0x07".
            const char esc[5] = {'\\', '0', 'x', kHex[b >> 4], kHex[b & 0x0F]};
            out.append(QLatin1StringView(esc, 5));
        }
    }
}

QString EscapeReceived(const uint8_t *data, int count)
{
    QString out;
    AppendEscaped(out, data, count);
    return out;
}

} // namespace aviary
