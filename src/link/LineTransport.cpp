#include "LineTransport.h"

namespace aviary {

bool LineTransport::write(const uint8_t *data, int count)
{
    // The bytes may reach the line as soon as the write begins: a device can
    // have heard them all one line time after that, however long the write
    // took to return or the thread waited before it ran on.
    const uint32_t handedOverAt = clock_->now();
    QString errorText;
    if (writeRaw(data, count, errorText)) {
        occupyLine(count, handedOverAt);
        return true;
    }
    ++failures_;
    if (error_)
        error_(errorText);
    return false;
}

void LineTransport::occupyLine(int count, uint32_t now)
{
    const int64_t perByte = byteNs();
    if (perByte == 0)
        return;
    std::lock_guard lock(lineMutex_);
    // An idle line starts on the new bytes at once; a busy one after the
    // bytes still on their way.
    if (!lineUsed_ || !AtOrAfter(lineFreeAt_, now)) {
        lineFreeAt_ = now;
        lineFreeAtNs_ = 0;
        lineUsed_ = true;
    }
    const int64_t ns = lineFreeAtNs_ + count * perByte;
    lineFreeAt_ += uint32_t(ns / 1'000'000);
    lineFreeAtNs_ = ns % 1'000'000;
}

uint32_t LineTransport::sentByMs()
{
    const uint32_t now = clock_->now();
    uint32_t sentBy = now;
    {
        std::lock_guard lock(lineMutex_);
        if (lineUsed_ && AtOrAfter(lineFreeAt_, sentBy))
            sentBy = lineFreeAt_;
    }
    // A real UART may hold more than the rate alone says (its queue filled
    // before these bytes); a pseudo-terminal holds none.
    if (const int64_t perByte = byteNs(); perByte > 0) {
        const uint32_t queuedUntil = now + uint32_t(queuedBytes() * perByte / 1'000'000);
        if (AtOrAfter(queuedUntil, sentBy))
            sentBy = queuedUntil;
    }
    return sentBy;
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
