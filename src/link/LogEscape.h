#pragma once
// The printable form in which received bytes are echoed to the log pane:
// printable ASCII, CR and LF stand for themselves, every other byte becomes
// "\0xHH" with upper-case digits.
#include <QString>
#include <cstdint>

namespace aviary {

void AppendEscaped(QString &out, const uint8_t *data, int count);
QString EscapeReceived(const uint8_t *data, int count);

} // namespace aviary
