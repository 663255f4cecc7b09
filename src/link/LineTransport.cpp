#include "LineTransport.h"

namespace aviary {

bool LineTransport::write(const uint8_t *data, int count)
{
    QString errorText;
    if (writeRaw(data, count, errorText))
        return true;
    if (error_)
        error_(errorText);
    return false;
}

void LineTransport::SendByte(uint8_t byte)
{
    write(&byte, 1);
}

void LineTransport::SendBytes(const uint8_t *data, int count)
{
    int sent = 0;
    while (sent < count) {
        if (count - sent >= kBlock) {
            if (!write(data + sent, kBlock))
                return;
            sent += kBlock;
            if (progress_)
                progress_(kBlock);
        } else {
            // The tail goes out byte by byte, as SendByte sends.
            if (!write(data + sent, 1))
                return;
            sent += 1;
            if (progress_)
                progress_(1);
        }
    }
}

void LineTransport::WaitMs(int ms)
{
    aviary::WaitMs(*clock_, ms);
}

} // namespace aviary
